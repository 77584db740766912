// core/scorecode: the submission code the game sends and the score server decodes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/scorecode.h"

namespace {

// A plain text that decodes with no error: the game name, the installation number, then one entry
// line of table, score and name, each line ended by a line feed.
const std::string kValid = "Zandor\n12345\nMatch4 1200 Anna\n";

// Concatenates n copies of s; n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

TEST(ScoreCode, CheckOfASingleAIs43)
{
    EXPECT_EQ(SCORE_Check("A"), 0x43);
    // 'A' (0x41) XOR (first key byte | 0x80); check, format 02, payload, terminator.
    EXPECT_EQ(SCORE_EncodeQuery("A").substr(0, 4), "4302");
    // One payload byte takes two hex digits and the frame adds six (check, format, terminator), so
    // "A" gives 2 + 6 = 8 digits.
    EXPECT_EQ(SCORE_EncodeQuery("A").size(), 8u);
    EXPECT_EQ(SCORE_EncodeQuery("A").substr(6), "00");
}

TEST(ScoreCode, CheckOfNegativeBytesStaysAByte)
{
    // "é" is C3 A9: 2 - 61 - 87 = -146, which is 110 (6E) modulo 256, not a negative remainder.
    EXPECT_EQ(SCORE_Check("\xC3\xA9"), 0x6E);
    // The check leads the query as two upper-case hex digits, so the same 6E shows up first.
    EXPECT_EQ(SCORE_EncodeQuery("\xC3\xA9").substr(0, 2), "6E");
}

TEST(ScoreCode, RandomPlainTextsRoundTrip)
{
    // A fixed seed gives the same 500 texts on every run; lengths run from 0 to 399 and bytes take
    // any value, so empty payloads and zero bytes are covered.
    std::mt19937 rng(18);
    for (int run = 0; run < 500; ++run) {
        std::string plain(rng() % 400, '\0');
        for (char& c : plain)
            c = (char)(rng() % 256);
        std::string query = SCORE_EncodeQuery(plain);
        // Two digits per byte plus six framing digits: a 399-byte text gives 804 digits.
        ASSERT_EQ(query.size(), plain.size() * 2 + 6);
        ASSERT_EQ(query.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        std::string back;
        ASSERT_EQ(SCORE_DecodeQuery(query, &back), ScoreError::None) << run;
        ASSERT_EQ(back, plain) << run;
    }
}

TEST(ScoreCode, SubmissionsRoundTripWithNamesOfEveryScript)
{
    ScoreSubmission sub;
    // The largest 32-bit unsigned value, to show the installation number keeps its full range.
    sub.installation = 4294967295;
    // Thirty-one "Я" are 62 bytes yet pass, while 32 "b" fail below, so the name limit counts
    // characters, not bytes.
    sub.entries = {{0, 1, "---"}, {1, 99999999, "Zoë_&\"'"}, {2, 4711, "Ёжик"},
                   {0, 250, Repeat("Я", 31)}, {2, 17, Repeat("x", 31)}};
    std::string plain = SCORE_PlainText(sub);
    // Table 0 is written as Match4 (tables 0 to 2 are Match4 to Match6, Match7 is refused), and
    // each entry is "table score name".
    EXPECT_EQ(plain.substr(0, 35), "Zandor\n4294967295\nMatch4 1 ---\nMatc");
    ScoreSubmission back;
    ASSERT_EQ(SCORE_Decode(SCORE_EncodeQuery(plain), &back), ScoreError::None);
    EXPECT_EQ(back.installation, sub.installation);
    ASSERT_EQ(back.entries.size(), sub.entries.size());
    for (size_t i = 0; i < sub.entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].table, sub.entries[i].table);
        EXPECT_EQ(back.entries[i].score, sub.entries[i].score);
        EXPECT_EQ(back.entries[i].name, sub.entries[i].name);
    }
    // Lower-case digits decode as well.
    std::string lower = SCORE_EncodeQuery(plain);
    for (char& c : lower)
        c = (char)tolower(c);
    EXPECT_EQ(SCORE_Decode(lower, &back), ScoreError::None);
}

TEST(ScoreCode, SubmitNameFillsEmptyAndReplacesSpaces)
{
    EXPECT_EQ(SCORE_SubmitName(""), "---");
    // A space would split the name field of an entry line, which the decoder refuses as BadName,
    // so each space becomes '-'.
    EXPECT_EQ(SCORE_SubmitName("Anna Maria B"), "Anna-Maria-B");
    EXPECT_TRUE(SCORE_IsValidName(SCORE_SubmitName("Anna Maria B")));
}

TEST(ScoreCode, RefusesBrokenQueries)
{
    std::string good = SCORE_EncodeQuery(kValid);
    std::string badCheck = good;
    // The first check digit is changed to E if it was F and to F otherwise, so it always differs
    // from the real check.
    badCheck[0] = badCheck[0] == 'F' ? 'E' : 'F';
    std::string badFormat = good;
    // Digits 2 and 3 are the format; setting digit 3 to '3' turns format 02 into 03.
    badFormat[3] = '3';
    std::string payloadFlip = good;
    // Digit 8 is the high digit of the third payload byte.
    payloadFlip[8] = payloadFlip[8] == '0' ? '1' : '0';   // a changed byte no longer matches the check
    // Each query breaks one rule; the expected error shows which test catches it first, e.g. 4098
    // hex digits report TooLong before any check is made.
    struct Case { const char* what; std::string query; ScoreError error; } cases[] = {
        {"empty", "", ScoreError::Empty},
        {"odd length", good.substr(1), ScoreError::OddLength},
        {"non-hex digit", "G" + good.substr(1), ScoreError::NotHex},
        {"space", good.substr(0, 10) + " " + good.substr(11), ScoreError::NotHex},
        {"no terminator", good.substr(0, good.size() - 2) + "01", ScoreError::NoTerminator},
        {"too short", "4302", ScoreError::NoTerminator},
        {"wrong check", badCheck, ScoreError::BadCheck},
        {"changed payload", payloadFlip, ScoreError::BadCheck},
        {"unknown format", badFormat, ScoreError::UnknownFormat},
        {"over 4 KB", std::string(4098, 'A'), ScoreError::TooLong},
    };
    for (const Case& c : cases) {
        ScoreSubmission sub;
        EXPECT_EQ(SCORE_Decode(c.query, &sub), c.error) << c.what;
        // A refused query leaves the entries unfilled, never a partial list.
        EXPECT_TRUE(sub.entries.empty()) << c.what;
    }
}

TEST(ScoreCode, RefusesBadPlainTexts)
{
    // Game name and installation 7, shared by every case below.
    const std::string head = "Zandor\n7\n";
    struct Case { const char* what; std::string plain; ScoreError error; } cases[] = {
        {"valid", kValid, ScoreError::None},
        {"ten entries", head + Repeat("Match5 10 a\n", 10), ScoreError::None},
        {"31-character name", head + "Match6 10 " + Repeat("ä", 31) + "\n", ScoreError::None},
        {"other game", "Zandar\n7\nMatch4 10 a\n", ScoreError::WrongGame},
        {"no installation", "Zandor\n", ScoreError::BadInstallation},
        {"installation not a number", "Zandor\nx7\nMatch4 10 a\n", ScoreError::BadInstallation},
        {"installation too big", "Zandor\n4294967296\nMatch4 10 a\n", ScoreError::BadInstallation},
        {"no entries", head, ScoreError::NoEntries},
        {"eleven entries", head + Repeat("Match5 10 a\n", 11), ScoreError::TooManyEntries},
        {"unknown table", head + "Match7 10 a\n", ScoreError::UnknownTable},
        {"negative score", head + "Match4 -10 a\n", ScoreError::BadScore},
        {"zero score", head + "Match4 0 a\n", ScoreError::BadScore},
        {"absurd score", head + "Match4 100000000 a\n", ScoreError::BadScore},
        {"leading zero", head + "Match4 010 a\n", ScoreError::BadScore},
        {"score with sign", head + "Match4 +10 a\n", ScoreError::BadScore},
        {"32-character name", head + "Match4 10 " + Repeat("b", 32) + "\n", ScoreError::BadName},
        {"name with a space", head + "Match4 10 a b\n", ScoreError::BadName},
        {"name with markup", head + "Match4 10 <b>\n", ScoreError::BadName},
        {"name with a hash", head + "Match4 10 a#b\n", ScoreError::BadName},
        {"typeable punctuation", head + "Match4 10 a/b\"c'd@e.f!\n", ScoreError::None},
        {"name with a tilde", head + "Match4 10 a~\n", ScoreError::BadName},
        {"name in broken UTF-8", head + "Match4 10 a\xC3\n", ScoreError::BadName},
        {"overlong UTF-8", head + "Match4 10 \xC0\xA1\n", ScoreError::BadName},
        {"empty name", head + "Match4 10 \n", ScoreError::BadName},
        {"missing name", head + "Match4 10\n", ScoreError::BadLine},
        {"empty line", head + "\nMatch4 10 a\n", ScoreError::BadLine},
        {"carriage return", head + "Match4 10 a\r\n", ScoreError::NotText},
        {"no final line feed", head + "Match4 10 a", ScoreError::NotText},
        {"zero byte", head + std::string("Match4 10 a\0\n", 13), ScoreError::NotText},
    };
    for (const Case& c : cases) {
        ScoreSubmission sub;
        // The texts go through the real encoder, so the frame and check are right and only the
        // plain-text rules can fail; entries are filled exactly when the result is None.
        EXPECT_EQ(SCORE_Decode(SCORE_EncodeQuery(c.plain), &sub), c.error) << c.what;
        EXPECT_EQ(sub.entries.empty(), c.error != ScoreError::None) << c.what;
    }
}
