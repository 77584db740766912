// core/scorecode — encoding and decoding of high-score submissions, and the key table.
//
// Depends on: core/charset. Limits: see scorecode.h; everything works on bytes in memory and
// checks each length before it reads.
#include "core/scorecode.h"

#include "core/charset.h"

namespace {

// The submission key. Any fixed values will do; the score server decodes with this same table,
// so changing a byte breaks every game already installed.
constexpr uint8_t kKey[SCORE_KeySize] = {
    0xB4, 0xAF, 0x2B, 0xB4, 0x0C, 0xAD, 0x4C, 0x36, 0x58, 0xEC, 0x9E, 0x79,
    0xDB, 0x9C, 0x68, 0x8A, 0x82, 0x6B, 0xF4, 0x8B, 0x6C, 0x42, 0x22, 0x87,
    0xDD, 0x15, 0xF8, 0x61, 0x5F, 0xE7, 0xDF, 0x35, 0xA0, 0x82, 0xC1, 0x22,
    0x6D, 0xD8, 0xD4, 0x5C, 0xAE, 0xF8, 0xAC, 0x75, 0xBA, 0xA8, 0x9A, 0x17,
    0xD0, 0x70, 0xDF, 0xCE, 0xC7, 0x3F, 0x27, 0x63, 0x75, 0x2F, 0xBD, 0xAC,
    0xBF, 0x77, 0xAB, 0x24, 0x42, 0x62, 0x59, 0x3E, 0x90, 0x4E, 0xE0, 0xCA,
    0x65, 0xA3, 0x0D, 0xDF, 0x29, 0xB3, 0xCF, 0x76, 0x83, 0x79, 0x0D, 0x4A,
    0x6E, 0x3E, 0x65, 0x32, 0x7E, 0x65, 0xCA, 0xB3, 0xFE, 0xE1, 0xDB, 0x9E,
    0x41, 0x00, 0x76, 0xC4,
};

// Indexed by a nibble 0..15, giving the upper-case digits that a query value is made of.
constexpr char kHex[] = "0123456789ABCDEF";

// High nibble first: 0x3C appends "3C".
void AppendHex(std::string& out, uint8_t byte)
{
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// 0..15 for a hexadecimal digit (either case), -1 otherwise.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The top bit makes every key byte 0x80 or more, so a plain byte below 0x80 never encodes to 00.
// Positions wrap every SCORE_KeySize bytes: positions 5 and 105 share a key byte.
uint8_t KeyByte(size_t position)
{
    return kKey[position % SCORE_KeySize] | 0x80;
}

// A decimal number of 1..maxDigits digits without sign or leading zeros (but "0") into *value.
bool ParseNumber(std::string_view text, int maxDigits, int64_t* value)
{
    // The length test comes first, so at most ten digits are read and v cannot overflow. "0"
    // passes; "007" and "" fail.
    if (text.empty() || (int)text.size() > maxDigits || (text.size() > 1 && text[0] == '0'))
        return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// Next UTF-8 code point of text at *pos (advanced past it); -1 for a malformed, overlong or
// surrogate sequence, or one beyond the 16-bit range the game's characters live in.
int32_t NextCodePoint(std::string_view text, size_t* pos)
{
    uint8_t lead = (uint8_t)text[*pos];
    // A four-byte lead or a stray continuation byte gets length 0 and is refused, so every result
    // fits in char16_t. Callers must keep *pos below text.size().
    int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || *pos + length > text.size())
        return -1;
    int32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
    for (int i = 1; i < length; ++i) {
        uint8_t next = (uint8_t)text[*pos + i];
        if ((next & 0xC0) != 0x80)
            return -1;
        code = (code << 6) | (next & 0x3F);
    }
    // C3 A9 gives 0xE9 and passes. C1 81 gives 0x41, which is below 0x80 for two bytes, and fails
    // as overlong. On failure *pos is not advanced.
    if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    *pos += length;
    return code;
}

// One "table score name" line into *entry.
ScoreError ParseEntry(std::string_view line, ScoreEntry* entry)
{
    // Everything after the second space, further spaces included, becomes the name, which
    // SCORE_IsValidName then refuses for holding a space.
    size_t first = line.find(' ');
    size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos)
        return ScoreError::BadLine;
    entry->table = SCORE_TableIndex(line.substr(0, first));
    if (entry->table < 0)
        return ScoreError::UnknownTable;
    int64_t score = 0;
    // The nine-digit cap only bounds what is read; zero and anything above SCORE_MaxScore, such as
    // 100000000, are refused after parsing.
    if (!ParseNumber(line.substr(first + 1, second - first - 1), 9, &score) || score < 1 ||
        score > SCORE_MaxScore)
        return ScoreError::BadScore;
    entry->score = (int32_t)score;
    entry->name = std::string(line.substr(second + 1));
    return SCORE_IsValidName(entry->name) ? ScoreError::None : ScoreError::BadName;
}

} // namespace

// ScoreEntry::table indexes this array. The plain text carries the names, which SCORE_TableIndex
// maps back to slots.
const char* const SCORE_Tables[SCORE_TableCount] = {"Match4", "Match5", "Match6"};

const char* SCORE_ErrorText(ScoreError error)
{
    switch (error) {
    case ScoreError::None: return "The submission is valid.";
    case ScoreError::Empty: return "The submission is empty.";
    case ScoreError::TooLong: return "The submission is longer than 4 KB.";
    case ScoreError::OddLength: return "The submission has an odd number of digits.";
    case ScoreError::NotHex: return "The submission holds a character that is not a hexadecimal digit.";
    case ScoreError::NoTerminator: return "The submission does not end with 00.";
    case ScoreError::BadCheck: return "The submission's check does not match its contents.";
    case ScoreError::UnknownFormat: return "The submission's format is unknown.";
    case ScoreError::NotText: return "The submission does not decode to text lines.";
    case ScoreError::WrongGame: return "The submission is for another game.";
    case ScoreError::BadInstallation: return "The submission's installation number is not valid.";
    case ScoreError::BadLine: return "A score line is not \"table score name\".";
    case ScoreError::UnknownTable: return "A score names an unknown table.";
    case ScoreError::BadScore: return "A score is negative, zero or too large.";
    case ScoreError::BadName: return "A name is empty, over 31 characters or holds a character the game does not allow.";
    case ScoreError::NoEntries: return "The submission holds no scores.";
    case ScoreError::TooManyEntries: return "The submission holds more than 10 scores.";
    }
    // Reached only for a value outside the listed enumerators.
    return "The submission is not valid.";
}

int SCORE_TableIndex(std::string_view table)
{
    for (int i = 0; i < SCORE_TableCount; ++i)
        if (table == SCORE_Tables[i])
            return i;
    return -1;
}

std::string SCORE_SubmitName(std::string_view playerName)
{
    // No other character is changed or checked; spaces go because one would split the "table score
    // name" line.
    if (playerName.empty())
        return SCORE_NoName;
    std::string name(playerName);
    for (char& c : name)
        if (c == ' ')
            c = '-';
    return name;
}

std::string SCORE_PageUrl(std::string_view site, std::string_view query)
{
    while (!site.empty() && site.back() == '/')
        site.remove_suffix(1);
    std::string url(site);
    url += SCORE_PagePath;
    if (!query.empty()) {
        url += "?submit=";
        url += query;
    }
    return url;
}

uint8_t SCORE_Check(std::string_view plain)
{
    // Summed in unsigned arithmetic: the same value modulo 256 as the signed sum, and never a
    // negative remainder (a name with accented letters has bytes that are negative as int8).
    uint8_t check = (uint8_t)SCORE_Format;
    for (char c : plain)
        check = (uint8_t)(check + (uint8_t)c);
    return check;
}

std::string SCORE_PlainText(const ScoreSubmission& sub)
{
    std::string plain = std::string(SCORE_GameName) + "\n" + std::to_string(sub.installation) + "\n";
    for (const ScoreEntry& e : sub.entries) {
        // A table outside 0..2 is written as an empty word, which decoding refuses as
        // UnknownTable.
        const char* table = e.table >= 0 && e.table < SCORE_TableCount ? SCORE_Tables[e.table] : "";
        plain += std::string(table) + " " + std::to_string(e.score) + " " + e.name + "\n";
    }
    return plain;
}

std::string SCORE_EncodeQuery(std::string_view plain)
{
    std::string query;
    // Two digits per plain byte, plus six for the check, format and terminator: 40 plain bytes
    // give 86 characters.
    query.reserve(plain.size() * 2 + 6);
    AppendHex(query, SCORE_Check(plain));
    AppendHex(query, (uint8_t)SCORE_Format);
    for (size_t i = 0; i < plain.size(); ++i)
        AppendHex(query, (uint8_t)((uint8_t)plain[i] ^ KeyByte(i)));
    query += "00";
    return query;
}

ScoreError SCORE_DecodeQuery(std::string_view query, std::string* plain)
{
    plain->clear();
    if (query.empty())
        return ScoreError::Empty;
    if (query.size() > SCORE_MaxQueryBytes)
        return ScoreError::TooLong;
    if (query.size() % 2 != 0)
        return ScoreError::OddLength;
    for (char c : query)
        if (HexValue(c) < 0)
            return ScoreError::NotHex;
    // Check, format and the terminator are three pairs; the payload is what lies between.
    if (query.size() < 6 || query.substr(query.size() - 2) != "00")
        return ScoreError::NoTerminator;
    // Every character has already passed HexValue, so neither call here returns -1. The argument
    // counts characters, two per byte.
    auto pair = [&](size_t at) { return (uint8_t)(HexValue(query[at]) * 16 + HexValue(query[at + 1])); };
    if (pair(2) != SCORE_Format)
        return ScoreError::UnknownFormat;
    // A 10-character value holds a 2-byte payload. The six-character "020200" decodes to an empty
    // text, which SCORE_ParsePlain then refuses as NotText.
    size_t length = (query.size() - 6) / 2;
    plain->resize(length);
    for (size_t i = 0; i < length; ++i)
        (*plain)[i] = (char)(pair(4 + 2 * i) ^ KeyByte(i));
    // The check is compared only after decoding, so any altered payload byte gives BadCheck and
    // leaves *plain empty. For "AB" the check is 2 + 65 + 66 = 133, pair 85.
    if (pair(0) != SCORE_Check(*plain)) {
        plain->clear();
        return ScoreError::BadCheck;
    }
    return ScoreError::None;
}

bool SCORE_IsValidName(std::string_view name)
{
    if (name.empty())
        return false;
    size_t pos = 0;
    int count = 0;
    while (pos < name.size()) {
        int32_t code = NextCodePoint(name, &pos);
        // Characters, not bytes, are counted, and only those that passed the other tests. 31
        // two-byte letters (62 bytes) pass, and a 32nd fails.
        if (code < 0 || code == ' ' || !LANG_IsAllowedChar((char16_t)code, true) ||
            ++count > SCORE_MaxNameChars)
            return false;
    }
    return true;
}

ScoreError SCORE_ParsePlain(std::string_view plain, ScoreSubmission* out)
{
    *out = ScoreSubmission{};
    // Lines end with a line feed, the last one too; no other control character is allowed.
    if (plain.empty() || plain.back() != '\n')
        return ScoreError::NotText;
    for (char c : plain)
        if ((uint8_t)c < 0x20 && c != '\n')
            return ScoreError::NotText;
    std::vector<std::string_view> lines;
    // The text ends with a line feed, so find never returns npos here and no empty last line
    // appears: "Zandor\n7\n" gives "Zandor" and "7".
    for (size_t start = 0; start < plain.size();) {
        size_t end = plain.find('\n', start);
        lines.push_back(plain.substr(start, end - start));
        start = end + 1;
    }
    // An empty line among the entries is kept and later refused by ParseEntry as BadLine.
    if (lines[0] != SCORE_GameName)
        return ScoreError::WrongGame;
    // Ten digits admit every 32-bit value; 9999999999 parses but fails the comparison.
    if (lines.size() < 2 || !ParseNumber(lines[1], 10, &out->installation) ||
        out->installation > SCORE_MaxInstallation)
        return ScoreError::BadInstallation;
    // The first two lines are the game and the installation; each further line is one entry.
    size_t count = lines.size() - 2;
    if (count == 0)
        return ScoreError::NoEntries;
    if (count > (size_t)SCORE_MaxEntries)
        return ScoreError::TooManyEntries;
    out->entries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        ScoreError error = ParseEntry(lines[i + 2], &out->entries[i]);
        if (error != ScoreError::None) {
            *out = ScoreSubmission{};
            return error;
        }
    }
    return ScoreError::None;
}

ScoreError SCORE_Decode(std::string_view query, ScoreSubmission* out)
{
    *out = ScoreSubmission{};
    std::string plain;
    ScoreError error = SCORE_DecodeQuery(query, &plain);
    // Parsing runs only after a clean decode; on any failure *out stays empty.
    return error != ScoreError::None ? error : SCORE_ParsePlain(plain, out);
}
