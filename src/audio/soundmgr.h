// audio/soundmgr — the sound device wrapper: one SoundManager owning the device, one CSound per
// sample holding a small set of buffers (the first created, the others duplicates sharing its
// PCM) so a sample can sound several times at once, and the WaveReader that fills them.
//
// Failures of Initialize are coded log notes (DSU01–DSU04, DSU40); every other device failure
// is a fatal report (DSU09–DSU23). Depends on platform/snd, core/err and core/log.
#pragma once
#include "platform/snd/snd.h"

#include <cstdint>
#include <vector>

// The PCM of one sample. It keeps its own copy, so a lost buffer can be refilled long after
// the archive entry it came from has been freed.
struct WaveReader {
    snd::Format format;
    std::vector<uint8_t> data;
    uint32_t position = 0;          // reads start here (always 0: every fill starts after ResetFile)

    void Open(const uint8_t* bytes, uint32_t size, const snd::Format& fmt);
    void ResetFile();
    snd::Result Read(uint8_t* dest, uint32_t bytes, uint32_t* read);  // min(bytes, what is left)
    uint32_t Size() const { return (uint32_t)data.size(); }
};

class CSound {
public:
    CSound(snd::Buffer** buffers, uint32_t count, uint32_t bufferSize, WaveReader* wave);
    virtual ~CSound();                                      // releases every buffer and the reader

    snd::Result RestoreBuffer(snd::Buffer* buffer, bool* restored);
    snd::Buffer* GetFreeBuffer();                           // first not playing; else a random one
    snd::Result FillBufferWithSound(snd::Buffer* buffer, bool repeat);
    snd::Result Prepare(snd::Buffer** out);                 // chosen, restored and refilled, at 0
    snd::Result Play(snd::Buffer* buffer, uint32_t priority, uint32_t flags);
    void Reset();                                           // every buffer's position to 0

    snd::Buffer** buffers;
    uint32_t bufferSize;
    WaveReader* wave;
    uint32_t count;
};

struct SoundManager {
    snd::Device* device = nullptr;

    ~SoundManager();
    snd::Result Initialize(void* window, uint32_t level, int channels, int rate, int bits);
    snd::Result SetPrimaryBufferFormat(int channels, int rate, int bits);
    snd::Result CreateFromMemory(CSound** out, const uint8_t* pcm, uint32_t size,
                                 const snd::Format& format, uint32_t flags, uint32_t count);
};

void SNDM_SeedForTests(uint32_t seed);   // the generator GetFreeBuffer picks a busy buffer with
