// ui/hiscore — the high-score screen. The tables live on the score server, not in the game: the
// screen offers to send the current player's best scores there, or only to look at the tables,
// by opening the table page in the player's browser with the scores encoded in its address
// (core/scorecode). Three pages: the options (submit, view, back), the confirm before the browser
// opens, and the restore that brings a full-screen game back after the browser took over.
//
// Escape cancels the restore page, else the confirm page, else leaves the screen. The server's
// address is core/scorecode's unless Config.txt names another (#HISCOREURL, for tests). Each
// installation sends a number of its own, drawn once and kept in the registry ("Installation").
// Depends on core/scorecode, core/err (the URL opener), core/settings, core/input, core/log,
// data/config (registry), render/device (back to full screen), render/fx (darkening), ui/page,
// ui/widget, ui/lang and ui/player (the current player's bests and name).
// Limits: 10 pending scores; names and table names of 63 bytes.
#pragma once
#include <cstdint>
#include <string>

constexpr int HISCORE_MaxPending = 10;

struct PendingScore {
    char table[64];   // "Match4", "Match5" or "Match6"
    char name[64];    // as sent: "---" for no name, spaces as "-"
    int32_t score;
};

extern PendingScore HISCORE_Pending[HISCORE_MaxPending];
extern int HISCORE_PendingCount;
extern uint8_t HISCORE_ConfirmPending;   // the confirm page is up
extern uint8_t HISCORE_RestorePending;   // the restore page is up
extern uint8_t HISCORE_SubmitMode;       // the confirm was for submit (1) or view only (0)

void HISCORE_Clear();                                          // no pending scores
void HISCORE_Add(const char* table, int32_t score, const char* name);  // ignored when 10 are pending; null name: "---"
void HISCORE_Enter();                                          // screen entry: flags reset, the current player's non-zero bests pending
std::string HISCORE_Site();                                    // #HISCOREURL when given, else the real server
int32_t HISCORE_Installation();                                // the registry's number; drawn and stored when missing
std::string HISCORE_Url();                                     // the address HISCORE_Open would open now
void HISCORE_Open();                                           // opens it in the browser; the pending list is emptied
bool HISCORE_Screen(bool dimBackground);                       // one frame of the pages; true when the player leaves
