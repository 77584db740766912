// server/page — the HTML the score server answers with: the three tables (with the entries of a
// submission marked) and the short pages for refused requests. Every text from a player is
// escaped here.
//
// Depends on: server/store (rows, places), core/scorecode (tables). Limits: none of its own.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/store.h"

// What one table of the page shows.
struct PageTable {
    std::vector<StoreRow> rows;   // best first
    int64_t total = 0;            // rows in the table, shown or not
};

// A submitted entry and where it stands, for the "your scores" panel and the row marks.
struct PageMark {
    ScoreEntry entry;
    StorePlace place;
};

std::string PAGE_Escape(std::string_view text);      // & < > " ' as character references
std::string PAGE_Date(int64_t time);                  // "2026-12-13" (UTC)
std::string PAGE_Number(int64_t value);               // 1234567 -> "1,234,567"
// The table page: one section per table (SCORE_TableCount of them), marks listed on top.
std::string PAGE_Tables(const PageTable* tables, const std::vector<PageMark>& marks);
// A short page for a refused request: a heading, the reason, a link to the tables.
std::string PAGE_Message(std::string_view heading, std::string_view reason);
