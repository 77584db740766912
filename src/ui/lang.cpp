// ui/lang — the language module. (The string table, text variables and case tables join this
// module later.)
#include "ui/lang.h"
