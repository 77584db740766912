// ui/page_local — what the page module's own files share.
#pragma once
#include "ui/page.h"

void PAGE_DefaultText(PageText* t);               // the defaults a TXT line starts from
void PAGE_DefaultPicture(PagePicture* p);
void PAGE_DefaultModel(PageModel* m);
// 8-bit file text into UTF-16: UTF-8 sequences are decoded, any other byte is taken as Latin-1.
// False when the text had to be cut to fit cap units (terminator included).
bool PAGE_Widen(char16_t* dst, int cap, const char* src);
void PAGE_RunResetForTests();                     // bindings, run state and breeze emptied
// A label's colour and alpha under a fade: the colour is tinted only when it has a blend.
void PAGE_LabelColour(const PageText& t, float fade, float out[4]);
int PAGE_SelectSet(int set);                      // makes set current (-1 keeps it); → the current set
