// core/utf — UTF-16 <-> UTF-8.
#include "core/utf.h"

#include <cstdint>

namespace {

// U+FFFD stands in for every unit or byte sequence that cannot be converted; the conversion then
// continues and reports false.
constexpr char32_t kReplacement = 0xFFFD;

void Put8(char32_t c, std::string* out)
{
    if (c < 0x80) {
        out->push_back((char)c);
    } else if (c < 0x800) {
        out->push_back((char)(0xC0 | (c >> 6)));
        out->push_back((char)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back((char)(0xE0 | (c >> 12)));
        out->push_back((char)(0x80 | ((c >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (c & 0x3F)));
    } else {
        out->push_back((char)(0xF0 | (c >> 18)));
        out->push_back((char)(0x80 | ((c >> 12) & 0x3F)));
        out->push_back((char)(0x80 | ((c >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (c & 0x3F)));
    }
}

void Put16(char32_t c, std::u16string* out)
{
    if (c < 0x10000) {
        out->push_back((char16_t)c);
    } else {
        // A code point above U+FFFF becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD83D then 0xDE00.
        c -= 0x10000;
        out->push_back((char16_t)(0xD800 | (c >> 10)));
        out->push_back((char16_t)(0xDC00 | (c & 0x3FF)));
    }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

} // namespace

bool UTF_ToUtf8(const char16_t* text, std::string* out)
{
    out->clear();
    // A null input gives an empty string and counts as success.
    if (!text) return true;
    bool ok = true;
    for (const char16_t* p = text; *p; ++p) {
        char32_t c = *p;
        // p[1] is read only when *p is a high surrogate, so it is at worst the terminator, which
        // IsLow rejects.
        if (IsHigh(*p) && IsLow(p[1])) {
            c = 0x10000 + (((char32_t)(*p - 0xD800)) << 10) + (char32_t)(p[1] - 0xDC00);
            ++p;
        } else if (IsHigh(*p) || IsLow(*p)) {
            c = kReplacement;
            ok = false;
        }
        Put8(c, out);
    }
    return ok;
}

bool UTF_ToUtf16(const std::string& text, std::u16string* out)
{
    out->clear();
    bool ok = true;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = (uint8_t)text[i];
        // A zero byte ends the conversion even inside a std::string, as it would for a C string.
        if (b == 0) break;
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // The whole sequence must lie inside the string; a lead byte too near the end is treated
        // as broken.
        bool good = extra >= 0 && i + extra < n;
        for (int k = 1; good && k <= extra; ++k) {
            const uint8_t cont = (uint8_t)text[i + k];
            if ((cont & 0xC0) != 0x80) good = false;
            else c = (c << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are refused like broken bytes.
        static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (good && (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))) good = false;
        // Only one byte is skipped: overlong C0 80 yields two replacements, one for C0 and one for
        // the lone 80.
        if (!good) {
            Put16(kReplacement, out);
            ok = false;
            ++i;   // resynchronise on the next byte
            continue;
        }
        Put16(c, out);
        i += (size_t)extra + 1;
    }
    return ok;
}

std::string UTF_Narrow(const char16_t* text)
{
    std::string s;
    // The success flag is dropped; replacement characters stay in the result.
    UTF_ToUtf8(text, &s);
    return s;
}
