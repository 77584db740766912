// Sanitizer defaults for the test program when it is built with ZANDOR_ASAN: LeakSanitizer reads
// the checked-in suppressions (system libraries only), wherever the program is started from, and
// the runtime's dynamic-TLS hook stays off (below).
// In other builds this file holds nothing.
#ifdef ZANDOR_LSAN_SUPPRESSIONS
#include <dlfcn.h>

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ZANDOR_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

// The sanitizer runtime's __tls_get_addr hook (GCC 12's, and LLVM's up to 16) takes a dynamic TLS
// block that happens to start 16 bytes past a 4 KiB boundary for an old glibc layout and reads the
// two words before it as the block's start and size. Since glibc 2.25 those words are the
// allocator's chunk header, so LeakSanitizer later scans a made-up range ({0x20fc, 0x1800001102}
// in the GL tests, where Mesa's driver allocates TLS) and its tracer dies at exit with
// "Tracer caught signal 11" — now and then, as the block's address varies from run to run.
// Without the hook nothing is lost: glibc allocates those blocks from the dynamic linker, and
// LeakSanitizer treats the linker's allocations as live and scans them.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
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
