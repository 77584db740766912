// Fuzz target: the registry file and the wide-string text form kept in it. The first byte picks
// what the rest is: the registry file's text (read as at start-up, in memory: the key is opened
// once on an empty scratch file, then every input replaces its values; every value the game
// reads is then read into buffers of exactly their limit), or the text of a stored wide string
// ("3 65 98 99"), placed in a well-formed file and read back into a small buffer. Damaged lines
// are skipped; nothing is read or written outside the file's bytes or the caller's buffers.
//
//   scripts/fuzz registry      (or: build-fuzz/fuzz/fuzz_registry fuzz/corpus/registry)
#include <stdlib.h>
#include <cstdint>
#include <string>
#include <vector>

#include "data/config.h"
#include "platform/os/os.h"

namespace {

volatile uint32_t g_sink;

const char* const kNames[] = {"CurrentPlayer", "Number", "Flag", "Text", "A", ""};

// A well-formed file holding `text` as the expandable string "CurrentPlayer" (with its zero).
std::string FileWithWideText(const uint8_t* text, size_t size)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "expand_sz\tCurrentPlayer\t";
    for (size_t i = 0; i < size; i++) {
        out += hex[text[i] >> 4];
        out += hex[text[i] & 15];
    }
    return out + "00\n";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    os::OS_UseBackend(os::BACKEND_FAKE);
    char tmpl[] = "/tmp/zandor-fuzz-registry-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    setenv("XDG_CONFIG_HOME", tmpl, 1);
    if (!REG_Create(REG_KEY_PATH)) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    std::string file = (data[0] & 1) ? FileWithWideText(data + 1, size - 1)
                                     : std::string((const char*)data + 1, size - 1);
    const std::vector<char> bytes(file.begin(), file.end());   // exactly sized: a read past it is caught
    if (!os::OS_RegReadText(bytes.data(), bytes.size())) abort();
    uint32_t sum = 0;
    for (const char* name : kNames) {
        int v = 0;
        uint8_t flag = 0;
        if (REG_ReadInt(name, &v)) sum += (uint32_t)v;
        if (REG_ReadBool(name, &flag)) sum += flag;
        // Buffers of exactly the limit given: a write past it is caught.
        std::vector<char16_t> wide(16);
        if (REG_ReadWideString(name, wide.data(), (uint32_t)(wide.size() * sizeof(char16_t)))) sum += wide[0];
        std::vector<uint8_t> raw(64);
        if (REG_ReadData(name, raw.data(), (uint32_t)raw.size())) sum += raw[0];
    }
    g_sink = sum;
    return 0;
}
