// platform/snd — the sound device the audio modules play through.
//
// One device interface shaped after the calls the sound bank and the streams make: a device
// with a cooperative level and a primary format; secondary buffers created from a description
// (bytes, PCM format 8/16-bit, mono/stereo, any rate; control flags for volume, pan and
// frequency); duplicates sharing one PCM store; lock/unlock with two regions across the wrap;
// play once or looping, stop, status, play and write cursors, set position, volume in
// hundredths of a decibel, pan, frequency, restore. Two backends sit behind it:
//   SdlSoundDevice    — SDL2 audio; its callback locks the buffer state and runs the mixer.
//   ManualSoundDevice — mixes only when a test advances it by a number of frames, keeps what it
//                       mixed, and can report buffers lost or the device missing.
// Both mix with the portable mixer (snd_mixer.h) into 44.1 kHz stereo 16-bit. The lock that
// guards buffer state lives in this layer only; callers stay single-threaded.
// Limits: a buffer holds at most 64 MiB; frequencies 100..200000 Hz.
#pragma once
#include <cstdint>
#include <vector>

namespace snd {

// ---- Result codes (our own numbering; SND_ResultName gives their names) ----
using Result = int32_t;
enum : Result {
    SND_OK = 0,
    SND_FAIL = -101,            // any other failure
    SND_INVALIDARG = -102,      // bad arguments
    SND_NODRIVER = -103,        // no audio device could be opened
    SND_BUFFERLOST = -104,      // the buffer's memory was lost; Restore, then refill
    SND_OUTOFMEMORY = -105,
    SND_NOTINITIALIZED = -106,  // no device yet
    SND_BADFORMAT = -107,       // the PCM format is not supported
    SND_CONTROLUNAVAIL = -108,  // the buffer was made without that control flag
    SND_INVALIDCALL = -109,     // a call in the wrong state (e.g. Unlock without Lock)
};
inline bool SND_Failed(Result r) { return r < 0; }
const char* SND_ResultName(Result r);   // "SND_OK", "SND_NODRIVER", …; "SND_UNKNOWN" otherwise

// ---- Values ----
constexpr uint32_t COOP_NORMAL = 1;
constexpr uint32_t COOP_PRIORITY = 2;

constexpr uint16_t FORMAT_PCM = 1;
struct Format {
    uint16_t tag = FORMAT_PCM;
    uint16_t channels = 0;      // 1 or 2
    uint32_t rate = 0;          // frames per second
    uint32_t bytesPerSecond = 0;  // rate × blockAlign
    uint16_t blockAlign = 0;    // channels × bits / 8
    uint16_t bits = 0;          // 8 (unsigned) or 16 (signed, little-endian)
};
Format SND_PcmFormat(int channels, int rate, int bits);  // block align and bytes per second filled in

// Buffer description flags.
constexpr uint32_t CAPS_PRIMARY = 1u << 0;        // the primary buffer (format only, no PCM)
constexpr uint32_t CAPS_SOFTWARE = 1u << 1;       // mixed in software (always true here)
constexpr uint32_t CAPS_CTRLFREQUENCY = 1u << 2;
constexpr uint32_t CAPS_CTRLPAN = 1u << 3;
constexpr uint32_t CAPS_CTRLVOLUME = 1u << 4;
constexpr uint32_t CAPS_GLOBALFOCUS = 1u << 5;    // keeps sounding without the window's focus
constexpr uint32_t CAPS_SAMPLE = CAPS_SOFTWARE | CAPS_CTRLFREQUENCY | CAPS_CTRLPAN |
                                 CAPS_CTRLVOLUME | CAPS_GLOBALFOCUS;  // what the sound bank asks for

struct BufferDesc {
    uint32_t flags = 0;
    uint32_t bytes = 0;               // 0 for the primary buffer
    const Format* format = nullptr;   // null for the primary buffer
};

constexpr uint32_t PLAY_LOOPING = 1;            // Play flag
constexpr uint32_t LOCK_ENTIREBUFFER = 1;       // Lock flag: offset and bytes are ignored

constexpr uint32_t STATUS_PLAYING = 1;
constexpr uint32_t STATUS_LOOPING = 2;
constexpr uint32_t STATUS_LOST = 4;

constexpr int32_t VOLUME_MAX = 0;               // hundredths of a decibel
constexpr int32_t VOLUME_MIN = -10000;          // silence
constexpr int32_t PAN_LEFT = -10000;            // the right side attenuated by 100 dB
constexpr int32_t PAN_CENTER = 0;
constexpr int32_t PAN_RIGHT = 10000;
constexpr uint32_t FREQUENCY_MIN = 100;
constexpr uint32_t FREQUENCY_MAX = 200000;
constexpr uint32_t MAX_BUFFER_BYTES = 64u << 20;

constexpr int MIX_RATE = 44100;                 // what every backend plays: stereo, 16-bit

// A secondary buffer (or the primary one, which only carries the format).
class Buffer {
public:
    // Two regions: [offset, end) and the part that wraps to the start. Writes land in the PCM.
    virtual Result Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2,
                        uint32_t* n2, uint32_t flags) = 0;
    virtual Result Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2) = 0;
    virtual Result Play(uint32_t flags) = 0;            // from the current position; PLAY_LOOPING
    virtual Result Stop() = 0;                          // keeps the position
    virtual Result GetStatus(uint32_t* status) = 0;     // STATUS_* bits
    virtual Result GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;  // bytes; either may be null
    virtual Result SetCurrentPosition(uint32_t offset) = 0;  // bytes, rounded down to a frame
    virtual Result SetVolume(int32_t hundredthsDb) = 0;      // VOLUME_MIN..VOLUME_MAX
    virtual Result GetVolume(int32_t* out) = 0;
    virtual Result SetPan(int32_t pan) = 0;                  // PAN_LEFT..PAN_RIGHT
    virtual Result GetPan(int32_t* out) = 0;
    virtual Result SetFrequency(uint32_t hz) = 0;            // 0 = the buffer's own rate
    virtual Result GetFrequency(uint32_t* out) = 0;
    virtual Result SetFormat(const Format& format) = 0;      // primary buffer only
    virtual Result Restore() = 0;                            // a lost buffer gets (silent) memory back
    virtual uint32_t Size() const = 0;                       // bytes
    virtual const Format& GetFormat() const = 0;
    virtual void Release() = 0;                              // the pointer is invalid afterwards
protected:
    virtual ~Buffer() = default;
};

class Device {
public:
    virtual ~Device() = default;
    virtual Result SetCooperativeLevel(void* window, uint32_t level) = 0;
    virtual Result CreateBuffer(const BufferDesc& desc, Buffer** out) = 0;
    virtual Result DuplicateBuffer(Buffer* original, Buffer** out) = 0;  // shares the PCM store
    virtual Format PrimaryFormat() const = 0;                             // the last format set
    virtual int BufferCount() const = 0;                                  // live secondary buffers
};

// Which device SND_CreateDevice makes: the SDL one unless a test installs another.
using Factory = Result (*)(Device** out);
void SND_SetFactory(Factory factory);        // null restores the SDL factory
Result SND_CreateDevice(Device** out);       // SND_NODRIVER when no audio output can be opened
Result SND_CreateSdlDevice(Device** out);

// The manual backend, for tests and benchmarks.
class ManualSoundDevice : public Device {
public:
    virtual void Advance(int frames) = 0;                 // mixes frames (44.1 kHz stereo) into Output
    virtual std::vector<int16_t>& Output() = 0;           // interleaved left/right since the last clear
    virtual void LoseBuffers() = 0;                       // every buffer reports lost until restored
    virtual void SetKeepOutput(bool keep) = 0;            // false: mix and throw away (benchmarks)
};
ManualSoundDevice* SND_CreateManualDevice();
void SND_SetManualCreateResult(Result r);     // the next manual devices made by SND_ManualFactory fail
                                              // with r (SND_OK: succeed)
Result SND_ManualFactory(Device** out);       // a factory making manual devices
ManualSoundDevice* SND_LastManualDevice();    // the last one SND_ManualFactory made (null after its release)

} // namespace snd
