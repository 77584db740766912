// core/scorecode — the high-score submission code: the plain text of a submission ("Zandor", the
// installation number, then "table score name" lines), its encoding into the "submit" query
// value of the score page, and the checks the score server applies when it decodes one. The game
// encodes, the server (server/) decodes; both use this one module and its one key table.
//
// Query value: <check><format><payload>00, all upper-case hexadecimal pairs. The payload is every
// plain byte c at position i XOR (key[i mod 100] | 0x80); the check is 2 + the sum of the plain
// bytes read as signed 8-bit values, modulo 256; the format is 2.
// The key hides the text from a casual look; it is no secret (the game carries it), so the
// server trusts nothing it decodes and checks every field.
// Depends on: core/charset (which characters a name may hold). Limits: at most 10 entries, names
// of at most 31 characters, query values of at most 4 KB. Thread-safe (no state).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int SCORE_KeySize = 100;                  // bytes in the key table
inline constexpr int SCORE_Format = 2;                     // the only format there is
inline constexpr int SCORE_TableCount = 3;                 // "Match4", "Match5", "Match6"
inline constexpr int SCORE_MaxEntries = 10;                // lines per submission
inline constexpr int SCORE_MaxNameChars = 31;              // characters (not bytes) in a name
inline constexpr int32_t SCORE_MaxScore = 99'999'999;      // above this a score is not believed
inline constexpr int64_t SCORE_MaxInstallation = 4'294'967'295;  // installation numbers are 32-bit
inline constexpr size_t SCORE_MaxQueryBytes = 4096;        // longest query value accepted
inline constexpr const char* SCORE_GameName = "Zandor";    // first line of every plain text
inline constexpr const char* SCORE_NoName = "---";         // the name sent when none is given
inline constexpr const char* SCORE_Site = "https://zandor.example.org";  // the score server (Config.txt #HISCOREURL overrides it)
inline constexpr const char* SCORE_PagePath = "/HighScores/Zandor.htm";  // the table page on that server

extern const char* const SCORE_Tables[SCORE_TableCount];   // "Match4", "Match5", "Match6"

struct ScoreEntry {
    int table = 0;           // 0..2: index into SCORE_Tables
    int32_t score = 0;       // 1..SCORE_MaxScore
    std::string name;        // UTF-8, no spaces
};

struct ScoreSubmission {
    int64_t installation = 0;          // 0..SCORE_MaxInstallation
    std::vector<ScoreEntry> entries;   // 1..SCORE_MaxEntries when decoded
};

// Why a query value or plain text was refused (ScoreError::None: it was not).
enum class ScoreError {
    None, Empty, TooLong, OddLength, NotHex, NoTerminator, BadCheck, UnknownFormat, NotText,
    WrongGame, BadInstallation, BadLine, UnknownTable, BadScore, BadName, NoEntries, TooManyEntries,
};

const char* SCORE_ErrorText(ScoreError error);             // one short English sentence
int SCORE_TableIndex(std::string_view table);              // 0..2, or -1 for any other name
std::string SCORE_SubmitName(std::string_view playerName); // "---" when empty; spaces become "-"

// ---- Encoding (the game) ----
uint8_t SCORE_Check(std::string_view plain);               // 2 + Σ (int8) bytes, mod 256
std::string SCORE_PlainText(const ScoreSubmission& sub);   // "Zandor\n<inst>\n" + "<table> <score> <name>\n"…
std::string SCORE_EncodeQuery(std::string_view plain);     // "<check><format><payload>00"
// The page's address on site (no trailing slash): the tables alone when query is empty, else
// "<site>/HighScores/Zandor.htm?submit=<query>".
std::string SCORE_PageUrl(std::string_view site, std::string_view query);

// ---- Decoding (the server) ----
// The query value back to the plain text; checks length, digits, terminator, format and check.
ScoreError SCORE_DecodeQuery(std::string_view query, std::string* plain);
// The plain text to a submission; checks the game, the installation and every entry line.
ScoreError SCORE_ParsePlain(std::string_view plain, ScoreSubmission* out);
// Both steps at once.
ScoreError SCORE_Decode(std::string_view query, ScoreSubmission* out);
// True when the name is non-empty, valid UTF-8 of at most 31 characters, each one the player
// may type in a file name, none a space.
bool SCORE_IsValidName(std::string_view name);
