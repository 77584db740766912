// Sanitizer defaults for the test program when it is built with ZANDOR_ASAN: LeakSanitizer reads
// the checked-in suppressions (system libraries only), wherever the program is started from.
// In other builds this file holds nothing.
#ifdef ZANDOR_LSAN_SUPPRESSIONS
#include <dlfcn.h>

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ZANDOR_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

namespace {

// The GL loader closes the Mesa GLX library and its software driver when the display closes, so by
// the time LeakSanitizer looks at exit the driver's leftovers come from an "<unknown module>" that
// no suppression can name. Opening them once with RTLD_NODELETE keeps them mapped to the end;
// their allocations are then reported under their own names and tests/lsan.supp matches them.
// A library that is not installed is simply skipped.
[[maybe_unused]] const bool g_mesa_pinned = [] {
    const char* const libraries[] = {
        "libGLX_mesa.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
    };
    for (const char* library : libraries)
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    return true;
}();

}
#endif
