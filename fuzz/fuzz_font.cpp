// Fuzz target: the font definition reader and text layout. The input is read as a glyph
// definition for a 512 × 256 texture; then the input itself, read as UTF-16 text with all its
// markup, is measured and drawn (no device: only the layout and the quad set-up run) in a box and
// at sizes taken from its first bytes. Codes past the lookup, negative or huge sizes, cut markup
// codes and zero-width boxes must neither crash nor read outside the glyph tables.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZANDOR_FUZZ=ON
//   cmake --build build-fuzz --target fuzz_font && build-fuzz/fuzz/fuzz_font -max_total_time=60 fuzz/corpus/font
// fuzz-seeds: TXT_FONT_ len=4096
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/os/os.h"
#include "ui/font.h"

namespace {
volatile float g_sink;

float Byte(const uint8_t* data, size_t size, size_t i) { return i < size ? data[i] / 128.0f - 0.5f : 0.5f; }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    os::OS_UseBackend(os::BACKEND_FAKE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> definition(data, data + size);   // exactly sized: no terminator to lean on
    FONT_LoadSlot(0, 0, 512.0f, 256.0f, definition.data(), (int)definition.size(), 1.0f, -0.01f, 0.1f);
    FONT_Select(0);

    std::vector<char16_t> text(size / 2 + 1, 0);
    for (size_t i = 0; i + 1 < size; i += 2) text[i / 2] = (char16_t)(data[i] | data[i + 1] << 8);
    const float left = Byte(data, size, 0), top = Byte(data, size, 1);
    FONT_SetBox(left, top, left + Byte(data, size, 2) + 0.5f, top + Byte(data, size, 3) + 0.5f);
    const char aligns[] = "lcrjLCRJx";
    const char align = aligns[size ? data[0] % 9 : 0];

    float width = 0, height = 0, carets[FONT_CaretCapacity];
    int lines = 0;
    FONT_MeasureText(text.data(), 1.0f, 1.0f, &width, &height, carets, &lines);
    FONT_SetCharLimit(size ? data[size - 1] - 1 : -1);
    FONT_SetEffect(size ? data[0] % 4 : 0, 1.5f);
    FONT_SetRotation(size > 4 ? data[4] / 40.0f : 0.0f, -1.0f, -1.0f);
    FONT_DrawText(text.data(), 1.0f, Byte(data, size, 5) * 4.0f, 1.0f, align);
    FONT_DrawText((const char*)nullptr, 1.0f, 1.0f, 1.0f, align);
    g_sink = width + height + (float)lines + FONT_LastLineX;
    FONT_FreeAll();
    return 0;
}
