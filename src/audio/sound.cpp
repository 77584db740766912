// audio/sound — the sound bank and its voices (see sound.h).
#include "audio/sound.h"

#include "audio/music.h"
#include "audio/soundmgr.h"
#include "audio/stream.h"
#include "core/appflags.h"
#include "core/clock.h"
#include "core/err.h"
#include "core/log.h"
#include "core/settings.h"
#include "render/device.h"

#include <cmath>
#include <cstring>

using namespace snd;

// Multiplied into every kind-0 and kind-1 voice and stream by SOUND_Attenuation;
// SOUND_SetSoundVolume also marks volumes changed, so the next update re-sends them.
float SOUND_SoundVolume = 0.8f;
float SOUND_MusicVolume = 0.6f;
uint8_t SOUND_Mute = 0;
uint8_t SOUND_NoSound = 0;
float SOUND_FocusGate = 1.0f;
// Taken by the next SOUND_Play with frequency -1, which then puts it back to 22050, so a pitch set
// by SOUND_SetNextPitch affects exactly one play.
int SOUND_NextPitch = 22050;

namespace {

constexpr int kNameSize = 32;
constexpr int kDefaultPitch = 22050;
// Largest serial; it stays below 2^24, so it never reaches the slot bits of a handle. Example:
// slot 2 and serial 5 give (2 << 24) + 5 = 33554437, and VoiceOf gets slot 2 back by shifting
// right 24.
constexpr int kMaxSerial = 16777214;
// Bytes before the PCM in the one fixed WAV layout that SOUND_AddSample accepts.
constexpr int kWavHeader = 44;

// A slot of the sample bank: a non-null sound marks it in use, and its index plus SOUND_FirstId is
// the sample id; rate is what SOUND_SetFrequency scales and size the PCM byte count.
struct SoundSample {
    char name[kNameSize];
    CSound* sound;
    int rate;
    int size;
};

// One playing sound. A handle whose full value no longer matches its slot's is ignored; fadeTime
// above 0 means a fade toward fadeTarget is running; age counts real seconds since the play.
struct SoundVoice {
    int handle;             // 0 = free
    int kind;
    SoundSample* sample;
    Buffer* buffer;
    float volume;
    float fadeLevel, fadeTarget, fadeTime;
    float age;
    float applied;          // last attenuation sent; -1 none
};

// Streams own the buffer counts of music parts; every other sample gets four.
struct BufferCount {
    const char* name;
    uint32_t count;
};
constexpr BufferCount kBufferCounts[] = {{"SND_LEVEL01", 1}, {"SND_TITLE", 1}};
constexpr uint32_t kDefaultBuffers = 4;

SoundSample g_samples[SOUND_MaxSamples];
SoundVoice g_voices[SOUND_MaxVoices];
SoundManager* g_manager = nullptr;
int g_serial = 0;
int g_recent = 0;           // handle of the last SOUND_Play in this frame step
// Set by any change of user volume, mute or focus gate and cleared at the end of SOUND_Update,
// which meanwhile re-sends the volumes of non-fading voices; streams read it through
// SOUND_VolumesChanged. It starts true so the first update sends every volume.
bool g_volumesChanged = true;

// Names listed in kBufferCounts get their listed count, here a single buffer; every other name
// gets kDefaultBuffers, so up to four copies of such a sample can sound at once.
uint32_t BuffersFor(const char* name)
{
    for (const BufferCount& b : kBufferCounts)
        if (std::strcmp(b.name, name) == 0) return b.count;
    return kDefaultBuffers;
}

// Handle 0 stands for the last voice SOUND_Play started in this frame step. The slot comes from
// the top bits, but the whole handle must still match, so once a voice is freed or its slot
// reused, old handles find nothing.
SoundVoice* VoiceOf(int handle)
{
    if (handle == 0) handle = g_recent;
    if (handle <= 0) return nullptr;
    int slot = handle >> 24;
    if (slot < 0 || slot >= SOUND_MaxVoices) return nullptr;
    SoundVoice* v = &g_voices[slot];
    return v->handle == handle ? v : nullptr;
}

// Valid ids run from SOUND_FirstId to SOUND_FirstId + SOUND_MaxSamples - 1; out-of-range ids and
// empty slots give null.
SoundSample* SampleOf(int id)
{
    if (id < SOUND_FirstId || id >= SOUND_FirstId + SOUND_MaxSamples) return nullptr;
    SoundSample* s = &g_samples[id - SOUND_FirstId];
    return s->sound ? s : nullptr;
}

// applied starts at -1, so the first call always sends; later calls send only when the attenuation
// changed. Attenuation 0..1 goes to the buffer as 0..-10000.
void ApplyVolume(SoundVoice& v)
{
    float a = SOUND_Attenuation(v.volume, v.fadeLevel, v.kind);
    if (a == v.applied) return;
    v.applied = a;
    if (v.buffer) v.buffer->SetVolume((int32_t)(a * -10000.0f));
}

// Stops the buffer and zeroes the whole record, handle included, which frees the slot and
// invalidates every handle to it.
void FreeVoice(SoundVoice& v)
{
    if (v.buffer) v.buffer->Stop();
    v = SoundVoice{};
}

// Little-endian readers for the WAV header fields.
uint32_t Get16(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

} // namespace

// Scales volume by fade level, the user volume of the kind and the focus gate, clamps to 0..1, and
// maps that on a sine curve to attenuation 0 (full) up to 0.5. Example: volume 1, fade 1, sound
// volume 0.8 and gate 1 give v = 0.8, sin(0.4π) ≈ 0.951, attenuation ≈ 0.0245, sent as -245.
float SOUND_Attenuation(float volume, float fadeLevel, int kind)
{
    float v = volume * fadeLevel;
    v *= kind == 2 ? SOUND_MusicVolume : SOUND_SoundVolume;
    v *= SOUND_FocusGate;
    if (v < 0.0f) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    float a = (1.0f - std::sin(v * 3.14159265f / 2.0f)) / 2.0f;
    // a reaches 0.49 only when sin(v·π/2) is at most 0.02, about v ≤ 0.013, so near-silent levels
    // become full silence; mute does the same for every level.
    if (a >= 0.49f) a = 1.0f;
    if (SOUND_Mute) a = 1.0f;
    return a;
}

bool SOUND_VolumesChanged()
{
    return g_volumesChanged;
}

snd::Device* SOUND_Device()
{
    return (g_manager && !SOUND_NoSound) ? g_manager->device : nullptr;
}

// Copies the configured no-sound and mute flags; #NOSOUND returns false with no device. A failed
// device start leaves SOUND_NoSound set, so every later call does nothing until the next
// SOUND_Init.
bool SOUND_Init()
{
    if (g_manager) SOUND_Shutdown();   // a second start-up lets go of the first device's samples
    SOUND_NoSound = CFG_NoSound;
    SOUND_Mute = CFG_Mute;
    if (SOUND_NoSound) return false;
    for (SoundVoice& v : g_voices) v = SoundVoice{};
    g_recent = 0;
    LOG_Write("SND : Creating Sound Manager");
    g_manager = new SoundManager();
    LOG_Write("SND : Initalising Sound Manager");
    Result r = g_manager->Initialize(nullptr, COOP_PRIORITY, 2, 44100, 16);
    if (SND_Failed(r)) {
        ERR_Note("SND01", "SND01 : Failed to Initialise SoundManager : %s", SND_ResultName(r));
        delete g_manager;
        g_manager = nullptr;
        SOUND_NoSound = 1;
        return false;
    }
    // Streams create their buffers on this device; the music player starts with no track.
    STREAM_SetDevice(g_manager->device);
    MUSIC_Reset();
    g_volumesChanged = true;
    return true;
}

void SOUND_Shutdown()
{
    if (!g_manager) return;
    // Streams go first: they hold buffers of the device and free the archive bytes handed to them.
    STREAM_Forget();
    LOG_Write("SND : Destroy : StopAll");
    // Voices hold buffers of the samples' CSounds, so they are stopped before the samples are
    // deleted.
    SOUND_StopAll();
    LOG_Write("SND : Destroy : Buffers");
    for (SoundSample& s : g_samples) {
        delete s.sound;
        s = SoundSample{};
    }
    LOG_Write("SND : Destroy : Manager");
    // The device is deleted last, after every buffer made from it is gone.
    STREAM_SetDevice(nullptr);
    MUSIC_Reset();
    delete g_manager;
    g_manager = nullptr;
}

// A name already in the bank returns its id without reading the bytes; otherwise the first empty
// slot takes it. Returns 0 without sound, for a null or empty name, a full bank or malformed
// bytes.
int SOUND_AddSample(const char* name, const uint8_t* bytes, int length)
{
    if (SOUND_NoSound || !g_manager || !name || !name[0]) return 0;
    int existing = SOUND_Find(name);
    if (existing) return existing;
    int slot = -1;
    for (int i = 0; i < SOUND_MaxSamples && slot < 0; i++)
        if (!g_samples[i].sound) slot = i;
    if (slot < 0) return 0;

    // A canonical WAV: channels at 22, rate at 24, bits at 34, the data size at 40 (the PCM
    // follows the 44-byte header). Every field is checked before the bytes are trusted.
    bool ok = bytes && length >= kWavHeader;
    uint32_t channels = 0, rate = 0, bits = 0, field = 0, pcm = 0;
    if (ok) {
        channels = bytes[22];
        rate = Get16(bytes + 24);
        bits = bytes[34];
        field = Get32(bytes + 40);
        ok = channels >= 1 && channels <= 2 && rate >= FREQUENCY_MIN && (bits == 8 || bits == 16) &&
             field >= 8;
    }
    if (ok) {
        pcm = field - 8;
        // The PCM must hold at least one frame and fit in the bytes after the header. Example:
        // stereo 16-bit needs at least 4 bytes; a 1044-byte entry whose field is 1008 gives pcm
        // 1000, exactly the bytes after the header.
        ok = pcm >= channels * (bits / 8) && pcm <= (uint32_t)(length - kWavHeader);
    }
    if (!ok) {
        LOG_Write("%s is malformed", name);
        return 0;
    }
    Format format = SND_PcmFormat((int)channels, (int)rate, (int)bits);
    CSound* sound = nullptr;
    Result r = g_manager->CreateFromMemory(&sound, bytes + kWavHeader, pcm, format, CAPS_SAMPLE,
                                           BuffersFor(name));
    // A device failure here is a fatal report, while a malformed entry is only logged.
    if (SND_Failed(r) || !sound) {
        ERR_Fatal("Failed to CreateFromMemory : %s", SND_ResultName(r));
        return 0;
    }
    SoundSample& s = g_samples[slot];
    // Names are cut to 31 characters; SOUND_Find compares the first 31 and only accepts names
    // shorter than 32.
    std::strncpy(s.name, name, kNameSize - 1);
    s.name[kNameSize - 1] = 0;
    s.sound = sound;
    s.rate = (int)rate;
    s.size = (int)pcm;
    return slot + SOUND_FirstId;
}

void SOUND_FromLmo(const char* cid, uint8_t* data, int size)
{
    SOUND_AddSample(cid, data, size);
}

// Compares at most 31 characters, the stored length, and refuses names of 32 or more characters.
int SOUND_Find(const char* name)
{
    if (!name || !name[0]) return 0;
    for (int i = 0; i < SOUND_MaxSamples; i++)
        if (g_samples[i].sound && std::strncmp(g_samples[i].name, name, kNameSize - 1) == 0 &&
            std::strlen(name) < (size_t)kNameSize)
            return i + SOUND_FirstId;
    return 0;
}

// frequency -1 takes SOUND_NextPitch once. The record and g_recent are set before the buffer is
// prepared so the handle setters below find the voice; on a failed prepare or play the record is
// wiped, so the returned 0 and the stale g_recent both find nothing.
int SOUND_Play(int id, bool loop, int frequency, float volume, float pan)
{
    if (SOUND_NoSound || !g_manager) return 0;
    if (frequency == -1) {
        frequency = SOUND_NextPitch;
        SOUND_NextPitch = kDefaultPitch;
    }
    SoundSample* sample = SampleOf(id);
    if (!sample) return 0;
    int slot = -1;
    for (int i = 0; i < SOUND_MaxVoices && slot < 0; i++)
        if (!g_voices[i].handle) slot = i;
    if (slot < 0) return 0;

    // Serials run 1..kMaxSerial and wrap to 1, never 0, so no handle is ever 0.
    g_serial = g_serial >= kMaxSerial ? 1 : g_serial + 1;
    SoundVoice& v = g_voices[slot];
    v = SoundVoice{};
    v.handle = (slot << 24) + g_serial;
    v.kind = 0;
    v.volume = 1.0f;
    v.fadeLevel = 1.0f;
    v.applied = -1.0f;
    v.sample = sample;
    g_recent = v.handle;

    Buffer* buffer = nullptr;
    Result r = sample->sound->Prepare(&buffer);
    if (SND_Failed(r) || !buffer) {
        LOG_Write("SND : Failed to pre-play sample %s (%s)", sample->name, SND_ResultName(r));
        v = SoundVoice{};
        return 0;
    }
    v.buffer = buffer;
    // Frequency, volume and pan are set before Play so the first audible sample already has them.
    SOUND_SetFrequency(frequency, v.handle);
    SOUND_SetVolume(volume, v.handle);
    SOUND_SetPan(pan, v.handle);
    r = sample->sound->Play(buffer, 0, loop ? PLAY_LOOPING : 0);
    if (SND_Failed(r)) {
        LOG_Write("SND : Failed to post-play sample %s (%s)", sample->name, SND_ResultName(r));
        v = SoundVoice{};
        return 0;
    }
    return v.handle;
}

void SOUND_Stop(int handle)
{
    if (handle == 0) return;   // a stop names its voice
    SoundVoice* v = VoiceOf(handle);
    if (v) FreeVoice(*v);
}

void SOUND_StopAll()
{
    for (SoundVoice& v : g_voices)
        if (v.handle) FreeVoice(v);
    g_recent = 0;
}

// Interface (kind 1) and music (kind 2) voices keep playing.
void SOUND_StopGameSounds()
{
    for (SoundVoice& v : g_voices)
        if (v.handle && v.kind == 0) FreeVoice(v);
    if (SOUND_FocusGate != 1.0f) g_volumesChanged = true;
    SOUND_FocusGate = 1.0f;
}

void SOUND_SetVolume(float volume, int handle)
{
    SoundVoice* v = VoiceOf(handle);
    if (!v) return;
    v->volume = volume;
    ApplyVolume(*v);
}

void SOUND_SetPan(float pan, int handle)
{
    SoundVoice* v = VoiceOf(handle);
    if (!v || !v->buffer) return;
    if (pan < -1.0f) pan = -1.0f;
    if (pan > 1.0f) pan = 1.0f;
    // Maps -1..1 linearly onto -10000..10000: pan 0 gives 0 and pan 0.5 gives 5000.
    v->buffer->SetPan((int32_t)((pan + 1.0f) / 2.0f * 20000.0f - 10000.0f));
}

void SOUND_SetFrequency(int factor, int handle)
{
    SoundVoice* v = VoiceOf(handle);
    if (!v || !v->buffer) return;
    // Scales the sample's own rate by factor/22050 in 64 bits so large factors cannot overflow.
    // Example: an 11025 Hz sample at factor 44100 plays at 22050 Hz.
    int64_t hz = (int64_t)v->sample->rate * factor / kDefaultPitch;
    // Callers compute pitches from random ranges and block types; keep them playable.
    if (hz < (int64_t)FREQUENCY_MIN) hz = FREQUENCY_MIN;
    if (hz > (int64_t)FREQUENCY_MAX) hz = FREQUENCY_MAX;
    v->buffer->SetFrequency((uint32_t)hz);
}

void SOUND_SetKind(int kind, int handle)
{
    SoundVoice* v = VoiceOf(handle);
    if (!v) return;
    v->kind = kind;
    ApplyVolume(*v);
}

void SOUND_SetLevel(float level, int handle)
{
    SoundVoice* v = VoiceOf(handle);
    if (!v) return;
    v->fadeLevel = level;
    ApplyVolume(*v);
}

void SOUND_FadeTo(float target, float seconds, int handle)
{
    SoundVoice* v = VoiceOf(handle);
    if (!v) return;
    v->fadeTarget = target;
    // Only sets the target; SOUND_Update moves the level by dt/seconds per pass, so seconds is the
    // time for a full 0..1 change, not for the distance to the target. Times under 1 ms are raised
    // to 1 ms.
    v->fadeTime = seconds > 0.001f ? seconds : 0.001f;
}

void SOUND_SetNextPitch(int x)
{
    // Example: x = 44100 makes the next default play use factor 22050, the sample's own pitch.
    SOUND_NextPitch = x / 2;
}

void SOUND_SetSoundVolume(float v)
{
    SOUND_SoundVolume = v;
    g_volumesChanged = true;
}

void SOUND_SetMusicVolume(float v)
{
    SOUND_MusicVolume = v;
    g_volumesChanged = true;
}

void SOUND_SetMute(bool mute)
{
    SOUND_Mute = mute ? 1 : 0;
    g_volumesChanged = true;
}

void SOUND_Update()
{
    if (SOUND_NoSound || !g_manager) return;
    // The gate drops to 0 while the window lacks focus, the app is inactive, the device is not
    // ready or lost, or the app is quitting; it silences through SOUND_Attenuation without
    // stopping anything.
    float gate = (APP_Focused && APP_Active && APP_DeviceReady && !DEV_Lost && !APP_Quit) ? 1.0f : 0.0f;
    if (gate != SOUND_FocusGate) {
        SOUND_FocusGate = gate;
        g_volumesChanged = true;
    }
    float dt = TIM_RealDelta;
    for (SoundVoice& v : g_voices) {
        if (!v.handle) continue;
        v.age += dt;
        // A voice that is not fading is re-sent only when a user volume, mute or the gate changed.
        if (v.fadeTime <= 0.0f) {
            if (g_volumesChanged) ApplyVolume(v);
        } else {
            // Example: fadeTime 2 and dt 0.5 give a step of 0.25, so a fade from 1 to 0 takes four
            // passes.
            float step = dt / v.fadeTime;
            if (v.fadeLevel < v.fadeTarget) {
                v.fadeLevel += step;
                if (v.fadeLevel >= v.fadeTarget) {
                    v.fadeLevel = v.fadeTarget;
                    v.fadeTime = 0.0f;
                }
            } else {
                v.fadeLevel -= step;
                if (v.fadeLevel <= v.fadeTarget) {
                    v.fadeLevel = v.fadeTarget;
                    v.fadeTime = 0.0f;
                }
            }
            // A voice faded to 0 or below is stopped and freed.
            if (v.fadeLevel <= 0.0f) {
                FreeVoice(v);
                continue;
            }
            ApplyVolume(v);
        }
        uint32_t status = 0;
        // A voice whose buffer is missing, fails its status query or has stopped playing is freed
        // without a Stop; non-looping sounds end this way.
        if (!v.buffer || SND_Failed(v.buffer->GetStatus(&status)) || !(status & STATUS_PLAYING))
            v = SoundVoice{};
    }
    // Streams and music run after the voices and before the flag is cleared, so they see the same
    // SOUND_VolumesChanged value.
    STREAM_Update();
    MUSIC_Update();
    g_volumesChanged = false;
    // Handle 0 refers only to plays of the current frame step.
    g_recent = 0;
}

bool SOUND_VoiceInUse(int handle)
{
    return handle != 0 && VoiceOf(handle) != nullptr;
}

float SOUND_VoiceAttenuation(int handle)
{
    SoundVoice* v = VoiceOf(handle);
    return v ? v->applied : -1.0f;
}

uint32_t SOUND_VoiceFrequency(int handle)
{
    SoundVoice* v = VoiceOf(handle);
    uint32_t hz = 0;
    if (v && v->buffer) v->buffer->GetFrequency(&hz);
    return hz;
}

snd::Buffer* SOUND_VoiceBuffer(int handle)
{
    SoundVoice* v = VoiceOf(handle);
    return v ? v->buffer : nullptr;
}

int SOUND_SampleRate(int id)
{
    SoundSample* s = SampleOf(id);
    return s ? s->rate : 0;
}

int SOUND_VoicesInUse()
{
    int n = 0;
    for (const SoundVoice& v : g_voices) n += v.handle ? 1 : 0;
    return n;
}

// Shuts down and puts every setting and counter back to its start value, so each test starts from
// the same state.
void SOUND_ResetForTests()
{
    SOUND_Shutdown();
    STREAM_ResetForTests();
    for (SoundVoice& v : g_voices) v = SoundVoice{};
    SOUND_SoundVolume = 0.8f;
    SOUND_MusicVolume = 0.6f;
    SOUND_Mute = 0;
    SOUND_NoSound = 0;
    SOUND_FocusGate = 1.0f;
    SOUND_NextPitch = kDefaultPitch;
    g_serial = 0;
    g_recent = 0;
    g_volumesChanged = true;
}
