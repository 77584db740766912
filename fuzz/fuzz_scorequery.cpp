// Fuzz target: the high-score submission decoder the score server runs on every query. The first
// byte picks what the rest is: a "submit" query value as it arrives, or a plain text that is
// encoded first (so that the line parser is reached past the check). Whatever decodes must hold
// only valid entries and survive a round trip through the encoder.
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc fuzz/fuzz_scorequery.cpp \
//       src/core/scorecode.cpp src/core/charset.cpp -o fuzz_scorequery
//   ./fuzz_scorequery -max_total_time=60 fuzz/corpus/scorequery
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/scorecode.h"

namespace {

void Require(bool ok)
{
    if (!ok)
        abort();
}

void CheckDecoded(const ScoreSubmission& sub)
{
    Require(!sub.entries.empty() && sub.entries.size() <= (size_t)SCORE_MaxEntries);
    Require(sub.installation >= 0 && sub.installation <= SCORE_MaxInstallation);
    for (const ScoreEntry& e : sub.entries) {
        Require(e.table >= 0 && e.table < SCORE_TableCount);
        Require(e.score >= 1 && e.score <= SCORE_MaxScore);
        Require(SCORE_IsValidName(e.name) && e.name.find_first_of(" \n<>#") == std::string::npos);
    }
    // What the server accepted, the game's encoder writes again in the same form.
    ScoreSubmission again;
    Require(SCORE_Decode(SCORE_EncodeQuery(SCORE_PlainText(sub)), &again) == ScoreError::None);
    Require(SCORE_PlainText(again) == SCORE_PlainText(sub));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string_view rest((const char*)data + 1, size - 1);
    ScoreSubmission sub;
    if (data[0] & 1) {
        std::string query = SCORE_EncodeQuery(rest);
        std::string plain;
        Require(query.size() > SCORE_MaxQueryBytes || (SCORE_DecodeQuery(query, &plain) == ScoreError::None && plain == rest));
        if (SCORE_Decode(query, &sub) == ScoreError::None)
            CheckDecoded(sub);
        return 0;
    }
    std::string plain;
    if (SCORE_DecodeQuery(rest, &plain) == ScoreError::None)
        Require(rest.size() == plain.size() * 2 + 6);
    if (SCORE_Decode(rest, &sub) == ScoreError::None)
        CheckDecoded(sub);
    return 0;
}
