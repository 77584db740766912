// ui/hiscore — the high-score screen: pending scores, the address that carries them, and the
// options, confirm and restore pages.
#include "ui/hiscore.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "core/err.h"
#include "core/input.h"
#include "core/log.h"
#include "core/scorecode.h"
#include "core/settings.h"
#include "data/config.h"
#include "render/device.h"
#include "render/fx.h"
#include "ui/lang.h"
#include "ui/page.h"
#include "ui/player.h"
#include "ui/widget.h"

PendingScore HISCORE_Pending[HISCORE_MaxPending];
int HISCORE_PendingCount = 0;
uint8_t HISCORE_ConfirmPending = 0;
uint8_t HISCORE_RestorePending = 0;
uint8_t HISCORE_SubmitMode = 0;

namespace {

constexpr const char* kInstallationValue = "Installation";   // registry value
constexpr float kDarkening = 0.2f;     // behind the confirm and restore pages
constexpr float kDarkDepth = 0.01f;
constexpr int kDialogSet = 1;          // the confirm and restore pages

// Copies text into a fixed field, cut at a UTF-8 character boundary.
void CopyField(char* dst, size_t size, const std::string& text)
{
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    while (n > 0 && n < text.size() && ((unsigned char)text[n] & 0xC0) == 0x80) --n;
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}

// The pending scores as the server will read them. Entries it would refuse are left out (an
// unknown table or a score out of range) or sent without a name (a name it would not accept),
// so one bad entry never loses the others.
ScoreSubmission Submission()
{
    ScoreSubmission sub;
    sub.installation = HISCORE_Installation();
    for (int i = 0; i < HISCORE_PendingCount; ++i) {
        const PendingScore& p = HISCORE_Pending[i];
        const int table = SCORE_TableIndex(p.table);
        if (table < 0 || p.score <= 0 || p.score > SCORE_MaxScore) {
            LOG_Write("HISCORE : %s %d left out (not a table or score the server takes)", p.table, (int)p.score);
            continue;
        }
        std::string name = p.name;
        if (!SCORE_IsValidName(name)) {
            LOG_Write("HISCORE : the name of %s %d cannot be sent; sent as %s", p.table, (int)p.score, SCORE_NoName);
            name = SCORE_NoName;
        }
        sub.entries.push_back({table, p.score, name});
    }
    return sub;
}

void SetInfo(const char* control, const char* key, int set)
{
    if (PageText* t = PAGE_FindText(control, set)) PAGE_SetText(t, key);
}

// The options page's own lines: the player's name and the three bests ("-" when none).
void FillOptionsPage()
{
    SetInfo("info1", "T_HS_03", 0);
    SetInfo("info2", "T_HS_04", 0);
    static const char* const kScores[3] = {"score1", "score2", "score3"};
    for (int i = 0; i < 3; ++i) {
        PageText* t = PAGE_FindText(kScores[i], 0);
        if (!t) continue;
        const int best = PLAYER_Best(i + 1);
        char text[16];
        std::snprintf(text, sizeof text, best > 0 ? "%d" : "-", best);
        PAGE_SetText(t, text);
    }
}

// Runs the confirm or restore page over a darkened screen; its result.
int RunDialog(const char* page, const char* info, bool dim)
{
    if (dim) FX_DrawLevel(kDarkening, kDarkDepth);
    WID_Disable(false);
    if (PAGE_Load(page, kDialogSet, true, false, false)) SetInfo("info1", info, kDialogSet);
    return PAGE_Run(kDialogSet);
}

void CloseDialog()
{
    WID_Reset();
    PAGE_Clear(kDialogSet);
}

void Confirm(bool dim)
{
    const int result = RunDialog("PAG_HSCONFIRM", "T_HS_07", dim);
    if (result == 1) {
        CloseDialog();
        HISCORE_ConfirmPending = 0;
        // The browser takes the screen: a full-screen game goes to a window and offers to come back.
        HISCORE_RestorePending = CFG_Windowed ? 0 : 1;
        if (!HISCORE_SubmitMode) HISCORE_Clear();
        HISCORE_Open();
    } else if (result == 2) {
        CloseDialog();
        HISCORE_ConfirmPending = 0;
    }
}

void Restore(bool dim)
{
    const int result = RunDialog("PAG_HSRESTORE", "T_HS_08", dim);
    if (result == 1) {
        CloseDialog();
        HISCORE_RestorePending = 0;
        CFG_Windowed = 0;
        LOG_Write("HISCORE : back to full screen");
        DEV_Reset("HighScores");
    } else if (result == 2) {
        CloseDialog();
        HISCORE_RestorePending = 0;
    }
}

// Escape, consumed: closes the restore page, else the confirm page, else leaves the screen.
bool Escape()
{
    if (!KEY_Pressed[INP_KEY_ESCAPE]) return false;
    KEY_Pressed[INP_KEY_ESCAPE] = 0;
    if (HISCORE_RestorePending) {
        HISCORE_RestorePending = 0;
        CloseDialog();
        return false;
    }
    if (!HISCORE_ConfirmPending) return true;
    HISCORE_ConfirmPending = 0;
    CloseDialog();
    return false;
}

} // namespace

void HISCORE_Clear() { HISCORE_PendingCount = 0; }

void HISCORE_Add(const char* table, int32_t score, const char* name)
{
    if (HISCORE_PendingCount >= HISCORE_MaxPending) return;
    PendingScore& p = HISCORE_Pending[HISCORE_PendingCount++];
    CopyField(p.table, sizeof p.table, table ? table : "");
    CopyField(p.name, sizeof p.name, SCORE_SubmitName(name ? name : ""));
    p.score = score;
}

void HISCORE_Enter()
{
    HISCORE_ConfirmPending = HISCORE_RestorePending = HISCORE_SubmitMode = 0;
    HISCORE_Clear();
    const char* name = PLAYER_CurrentNameUtf8();
    for (int i = 0; i < SCORE_TableCount; ++i) {
        const int best = PLAYER_Best(i + 1);
        if (best > 0) HISCORE_Add(SCORE_Tables[i], best, name);
    }
    PAGE_Clear(0);
    PAGE_Clear(kDialogSet);
}

std::string HISCORE_Site() { return CFG_HiScoreSite[0] ? CFG_HiScoreSite : SCORE_Site; }

int32_t HISCORE_Installation()
{
    int number = 0;
    if (REG_ReadInt(kInstallationValue, &number) && number > 0) return number;
    // Drawn from the system's entropy, not the game's generator: that one starts from the same
    // seed on every machine (every installation would send the same number), and a draw from
    // it would shift the sequence the first run plays with.
    std::random_device entropy;
    std::uniform_int_distribution<int32_t> pick(1, 0x7FFFFFFF);
    number = pick(entropy);
    if (!REG_WriteInt(kInstallationValue, number)) LOG_Write("HISCORE : the installation number could not be stored");
    LOG_Write("HISCORE : installation number %d", number);
    return number;
}

std::string HISCORE_Url()
{
    if (HISCORE_PendingCount == 0) return SCORE_PageUrl(HISCORE_Site(), "");
    const ScoreSubmission sub = Submission();
    if (sub.entries.empty()) return SCORE_PageUrl(HISCORE_Site(), "");
    return SCORE_PageUrl(HISCORE_Site(), SCORE_EncodeQuery(SCORE_PlainText(sub)));
}

void HISCORE_Open()
{
    const std::string url = HISCORE_Url();
    LOG_Write("HISCORE_Open : %d scores", HISCORE_PendingCount);
    HISCORE_Clear();
    APP_OpenURL("%s", url.c_str());
}

bool HISCORE_Screen(bool dimBackground)
{
    const bool dialog = HISCORE_ConfirmPending || HISCORE_RestorePending;
    WID_Disable(dialog);
    LANG_SetVariable(1, "Zan Dor");
    LANG_SetVariable(0, PLAYER_CurrentNameUtf8());
    if (PAGE_Load("PAG_HSOPTIONS", 0, true, false, false)) {
        WID_Reset();
        FillOptionsPage();
    }
    if (PageText* submit = PAGE_FindText("submit", 0)) submit->greyed = HISCORE_PendingCount == 0;

    // The confirm and restore pages stand alone over the darkened background: the options page
    // (loaded, its widgets asleep) comes back when they close.
    const int result = dialog ? 0 : PAGE_Run(0);
    if (!dialog) {
        if (result == 1 && HISCORE_PendingCount > 0) {
            HISCORE_ConfirmPending = 1;
            HISCORE_SubmitMode = 1;
        } else if (result == 2) {
            HISCORE_ConfirmPending = 1;
            HISCORE_SubmitMode = 0;
        } else if (result == 3) {
            WID_Reset();
            PAGE_Clear(0);
            return true;
        }
    }
    if (HISCORE_RestorePending) Restore(dimBackground);
    else if (HISCORE_ConfirmPending && dialog) Confirm(dimBackground);
    WID_Disable(false);

    if (Escape()) {
        WID_Reset();
        PAGE_Clear(0);
        return true;
    }
    return false;
}
