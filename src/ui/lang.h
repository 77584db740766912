// ui/lang — the language module. (The string table, text variables and case tables join this
// module later.) The characters the player may type are in core/charset.
#pragma once
#include "core/charset.h"
