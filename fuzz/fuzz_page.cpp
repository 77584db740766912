// Fuzz target: the page file reader. The input is handed over as an exactly sized buffer with
// no terminator, so any read past its end is caught; it is parsed into a page set (more than the
// tables hold, unterminated quotes, missing numbers, zero bytes), the styles are applied, and
// the text widening of UTF-8 and Latin-1 bytes is run on it as well.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZANDOR_FUZZ=ON
//   cmake --build build-fuzz --target fuzz_page && build-fuzz/fuzz/fuzz_page -max_total_time=60 fuzz/corpus/page
// fuzz-seeds: PAG_
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/os/os.h"
#include "ui/page.h"
#include "ui/page_local.h"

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
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    PageSet& ps = PAGE_Sets[7];
    PAGE_Clear(7);
    std::strcpy(ps.name, "PAG_FUZZ");
    PAGE_Parse(&ps, bytes.get(), size);
    PAGE_ApplyStyles(7);
    uint32_t sum = (uint32_t)(ps.textCount + ps.pictureCount + ps.modelCount);
    for (int i = 0; i < ps.textCount; ++i) sum += ps.texts[i].text[0] + (uint32_t)ps.texts[i].name[0];
    for (int i = 0; i < ps.pictureCount; ++i) sum += (uint32_t)ps.pictures[i].texture;

    std::vector<char> text(data, data + size);
    text.push_back(0);
    char16_t wide[PAGE_TextUnits];
    PAGE_Widen(wide, PAGE_TextUnits, text.data());
    sum += wide[0];
    g_sink = sum;
    return 0;
}
