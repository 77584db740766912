// platform/os — where the platform layers' messages go: the sink a higher layer installed (the
// log), else standard error. Lines are cut at 1 KiB; a trailing newline is dropped so the sink
// gets one clean line.
// Depends on: the C library only.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/os/os.h"

namespace os {
namespace {

LogSink g_sink = nullptr;

} // namespace

void OS_SetLogSink(LogSink sink) { g_sink = sink; }

void OS_Log(const char* fmt, ...)
{
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    size_t len = strlen(line);
    while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = 0;
    if (g_sink) g_sink(line);
    else fprintf(stderr, "%s\n", line);
}

} // namespace os
