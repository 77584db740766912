// Fuzz target: WAV entries through the sound bank. The input is added as a sample, played at a
// few pitches on the manual sound device and mixed. No read may reach outside the entry and no
// write outside the device buffers, whatever the header claims.
//
//   cmake --build build-fuzz --target fuzz_wav && build-fuzz/fuzz/fuzz_wav fuzz/corpus/wav
// fuzz-seeds: SND_ max=20000
#include <cstdint>
#include <vector>

#include "audio/sound.h"
#include "core/appflags.h"
#include "core/settings.h"
#include "platform/os/os.h"
#include "platform/snd/snd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        os::OS_UseBackend(os::BACKEND_FAKE);
        snd::SND_SetFactory(snd::SND_ManualFactory);
        APP_Focused = APP_Active = APP_DeviceReady = 1;
        return true;
    }();
    (void)ready;
    SOUND_ResetForTests();
    if (!SOUND_Init()) return 0;
    // The entry in a buffer of its own size, so a read past it is caught.
    std::vector<uint8_t> entry(data, data + size);
    int id = SOUND_AddSample("SND_FUZZ", entry.data(), (int)entry.size());
    if (id) {
        SOUND_Play(id, false, -1, 1.0f, -0.5f);
        SOUND_Play(id, true, 44100, 0.5f, 0.5f);
        SOUND_Play(id, false, 5000, 0.8f, 0.0f);
        snd::SND_LastManualDevice()->Advance(2048);
        SOUND_Update();
    }
    SOUND_ResetForTests();
    return 0;
}
