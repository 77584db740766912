// core/charset — the characters the player may type (text fields, profile names) and those a
// file name may not hold. Part of the language's rules, kept low so that input and the file
// name checks can use it without the string table.
#pragma once

// True when the UTF-16 code unit is one the player may type and, unless fileNameChars is true,
// is not one that a file name may not hold (\ / : * ? " < > | and the typographic quotes).
bool LANG_IsAllowedChar(char16_t code, bool fileNameChars);
