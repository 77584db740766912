// app/links — the web and mail addresses the game shows or opens, kept in one place so that a
// change of host touches one file. Header only; no dependencies.
//
// The report page appends its own path ("/Support/Report.htm") to its host; nothing here ends
// with a slash.
#pragma once

inline constexpr const char* LNK_SupportSite = "https://zandor.example.org";        // report page host
inline constexpr const char* LNK_SupportEmail = "support@zandor.example.org";       // shown in reports
inline constexpr const char* LNK_WebSite = "https://zandor.example.org/download";   // "download the latest version"
// The high-score server's address lives with its key table in core/scorecode (SCORE_Site).
