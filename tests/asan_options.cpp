// Sanitizer defaults for the test program when it is built with ZANDOR_ASAN: LeakSanitizer reads
// the checked-in suppressions (system libraries only), wherever the program is started from.
// In other builds this file holds nothing.
#ifdef ZANDOR_LSAN_SUPPRESSIONS
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ZANDOR_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
#endif
