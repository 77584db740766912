// Fuzz target: Ogg entries through the stream reader. The input is decoded once to its end and
// once looping (the memory source behind vorbisfile must never read or seek outside the entry),
// then played as a looping stream on the manual sound device: the first update refills the
// second half, a lost buffer refills both halves again, and a short stretch is mixed. (Only a
// short stretch: mixing seconds of sound per input made this fuzzer crawl, and the mixer is the
// WAV fuzzer's subject.)
//
//   cmake --build build-fuzz --target fuzz_ogg && build-fuzz/fuzz/fuzz_ogg fuzz/corpus/ogg
// fuzz-seeds: OGG_ cut=16384
#include <cstdint>
#include <vector>

#include "audio/sound.h"
#include "audio/stream.h"
#include "core/appflags.h"
#include "platform/os/os.h"
#include "platform/snd/snd.h"

// vorbisfile leaks when it refuses some damaged streams (its list of serial numbers, and on some
// chained streams a whole stream's header and code books: about one input in 140 over an hour).
// Those allocations happen inside libvorbis, whose frames the fast unwinder cannot get past, so
// they are suppressed by library. Our own share is checked directly instead: every decoder the
// reader opened is cleared again by the end of each input.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\nleak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        os::OS_UseBackend(os::BACKEND_FAKE);
        snd::SND_SetFactory(snd::SND_ManualFactory);
        APP_Focused = APP_Active = APP_DeviceReady = 1;
        return true;
    }();
    (void)ready;
    std::vector<uint8_t> entry(data, data + size);
    static std::vector<uint8_t> out(1 << 16);
    STREAM_DecodeForTests(entry.data(), (int)entry.size(), out.data(), (int)out.size(), false, nullptr, nullptr);
    STREAM_DecodeForTests(entry.data(), (int)entry.size(), out.data(), (int)out.size(), true, nullptr, nullptr);

    SOUND_ResetForTests();
    if (!SOUND_Init()) return 0;
    STREAM_Register("OGG_FUZZ", entry.data(), (int)entry.size());
    if (STREAM_Play("SND_FUZZ", true, 1.0f)) {
        snd::ManualSoundDevice* device = snd::SND_LastManualDevice();
        device->SetKeepOutput(false);
        SOUND_Update();
        device->LoseBuffers();
        SOUND_Update();
        device->Advance(4096);
        SOUND_Update();
    }
    SOUND_ResetForTests();
    if (STREAM_OpenDecodersForTests() != 0) __builtin_trap();   // a decoder was never cleared
    return 0;
}
