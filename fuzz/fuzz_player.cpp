// Fuzz target: player files (.Plr). The input is read as a profile's text, scrambled or plain,
// the way the Players folder is read at start-up; an accepted profile must hold volumes from 0 to
// 1, best scores of 0 or more and a terminated name, and its name goes through the file-name
// rule that guards every path built from it.
//
//   scripts/fuzz player      (or: build-fuzz/fuzz/fuzz_player fuzz/corpus/player)
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "ui/player.h"

namespace {
volatile uint32_t g_sink;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    os::OS_UseBackend(os::BACKEND_FAKE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly sized with its zero, as a loaded file is.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    PlayerProfile p;
    if (!PLAYER_ReadText(text.data(), &p)) return 0;
    if (!(p.musicVolume >= 0.0f && p.musicVolume <= 1.0f && p.soundVolume >= 0.0f && p.soundVolume <= 1.0f)) abort();
    uint32_t sum = 0;
    for (int32_t b : p.best) {
        if (b < 0) abort();
        sum += (uint32_t)b;
    }
    if (std::char_traits<char16_t>::find(p.name, PLAYER_NAME_SIZE, 0) == nullptr) abort();
    // A name that becomes a path stays one file inside the Players folder.
    const std::string path = PLAYER_FilePath(p.name);
    const std::string folder = PLAYER_Folder() + "/";
    if (!path.empty() && (!PLAYER_IsFileName(p.name) || path.compare(0, folder.size(), folder) != 0 ||
                          path.find('/', folder.size()) != std::string::npos))
        abort();
    sum += (uint32_t)path.size() + p.hintTips + p.mute;
    g_sink = sum;
    return 0;
}
