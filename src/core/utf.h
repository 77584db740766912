// core/utf — the one conversion pair between the game's UTF-16 texts (player names, the
// language table) and the UTF-8 the file system and the log use.
// Limits: a lone surrogate or a bad UTF-8 sequence becomes U+FFFD and the call reports false;
// the output is always complete and zero-free (conversion stops at the first zero unit).
#pragma once
#include <string>

bool UTF_ToUtf8(const char16_t* text, std::string* out);        // false when text held a lone surrogate
bool UTF_ToUtf16(const std::string& text, std::u16string* out);  // false when text was not valid UTF-8
std::string UTF_Narrow(const char16_t* text);                    // UTF_ToUtf8 for the log ("" for null)
