// Fuzz target: the language file reader. The input is split at the first 0xFF byte (which UTF-8
// never holds) into the main file and the override file; both are read, then every entry is
// looked up, translated with variables, and its text converted in all three case modes. No read
// may pass the data, whatever the quotes, keys, comments and multi-byte sequences do.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZANDOR_FUZZ=ON
//   cmake --build build-fuzz --target fuzz_lang && build-fuzz/fuzz/fuzz_lang -max_total_time=60 fuzz/corpus/lang
// fuzz-seeds: TXT_LANGUAGE len=4096
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/os/os.h"
#include "ui/lang.h"

namespace {
volatile uint32_t g_sink;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    os::OS_UseBackend(os::BACKEND_FAKE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* split = (const uint8_t*)std::memchr(data, 0xFF, size);
    const size_t mainSize = split ? (size_t)(split - data) : size;
    // Exactly sized copies, so a read past either file is caught.
    std::vector<uint8_t> main(data, data + mainSize);
    std::vector<uint8_t> extra;
    if (split) extra.assign(split + 1, data + size);
    LANG_LoadFromBytes(main.data(), main.size(), split ? extra.data() : nullptr, extra.size());

    uint32_t sum = 0;
    LANG_SetVariable(1, "Zan Dor");
    for (int i = 0; i < LANG_EntryCount(); ++i) {
        const LanguageEntry* e = LANG_Entry(i);
        char16_t key[LANG_MaxKey + 3] = u"T_";
        std::memcpy(key + 2, e->key, sizeof e->key);
        const char16_t* t = LANG_Translate(key);
        std::vector<char16_t> copy(t, t + LANG_Length(t) + 1);
        for (int mode = 1; mode <= 3; ++mode) {
            LANG_ConvertCase(copy.data(), mode);
            sum += copy[0];
        }
        sum += LANG_Find(key) != nullptr;
    }
    std::vector<char> narrow(main.begin(), main.end());
    narrow.push_back(0);
    LANG_ConvertCase(narrow.data(), 2);
    LANG_SetVariable(2, narrow.data());
    sum += LANG_Translate(u"~2~1~~")[0];
    g_sink = sum;
    LANG_Free();
    return 0;
}
