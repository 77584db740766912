// audio/soundmgr — the sound device wrapper (see soundmgr.h).
//
// GetFreeBuffer picks a busy buffer with a generator of its own: the game's generator must not
// move because a sound played, or a run with sound would differ from one without.
#include "audio/soundmgr.h"

#include "core/err.h"
#include "core/log.h"
#include "platform/os/os.h"

#include <cstring>

using namespace snd;

namespace {

// Starts at 12345; only SNDM_SeedForTests changes it.
uint32_t g_pick = 12345;

// Linear congruential step; returns bits 16..30 of the new state, a value in 0..32767.
uint32_t NextPick()
{
    g_pick = g_pick * 1103515245u + 12345u;
    return (g_pick >> 16) & 0x7FFF;
}

const char* Name(Result r)
{
    return SND_ResultName(r);
}

} // namespace

void SNDM_SeedForTests(uint32_t seed)
{
    g_pick = seed;
}

// ---- WaveReader ----

void WaveReader::Open(const uint8_t* bytes, uint32_t size, const Format& fmt)
{
    format = fmt;
    data.assign(bytes, bytes + size);
    position = 0;
}

void WaveReader::ResetFile()
{
    position = 0;
}

// Copies min(bytes, Size() - position) bytes from position without moving it, so each call starts
// at the same place; null arguments give SND_INVALIDARG.
Result WaveReader::Read(uint8_t* dest, uint32_t bytes, uint32_t* read)
{
    if (!dest || !read) return SND_INVALIDARG;
    uint32_t left = Size() - position;
    uint32_t n = bytes < left ? bytes : left;
    if (n) std::memcpy(dest, data.data() + position, n);
    *read = n;
    return SND_OK;
}

// ---- CSound ----

CSound::CSound(Buffer** b, uint32_t n, uint32_t size, WaveReader* w)
    : buffers(b), bufferSize(size), wave(w), count(n)
{
}

// The CSound owns the buffers, the array and the reader: each non-null buffer is released before
// the array and the reader are deleted.
CSound::~CSound()
{
    for (uint32_t i = 0; i < count; i++)
        if (buffers[i]) buffers[i]->Release();
    delete[] buffers;
    delete wave;
}

// restored is set true only when the buffer was lost and Restore then succeeded; a failed status
// query is a fatal report.
Result CSound::RestoreBuffer(Buffer* buffer, bool* restored)
{
    if (restored) *restored = false;
    if (!buffer) return SND_INVALIDARG;
    uint32_t status = 0;
    Result r = buffer->GetStatus(&status);
    if (SND_Failed(r)) {
        ERR_Fatal("DSU20 : GetStatus : %s", Name(r));
        return r;
    }
    if (!(status & STATUS_LOST)) return SND_OK;
    // The device may refuse while the game is in the background; it comes back within a few
    // tries. A device that never does is a failure, not a hang.
    for (int tries = 0; tries < 200; tries++) {
        // Each try that still reports a lost buffer waits 10 ms; after 200 tries, about two
        // seconds, the last result is returned as a failure.
        r = buffer->Restore();
        if (r != SND_BUFFERLOST) break;
        os::OS_Sleep(10);
    }
    if (SND_Failed(r)) return r;
    if (restored) *restored = true;
    return SND_OK;
}

// Example: with four buffers all playing and a pick of 9, buffers[9 % 4], which is buffers[1], is
// reused.
Buffer* CSound::GetFreeBuffer()
{
    if (!buffers || count == 0) return nullptr;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t status = 0;
        if (buffers[i] && !SND_Failed(buffers[i]->GetStatus(&status)) && !(status & STATUS_PLAYING))
            return buffers[i];
    }
    return buffers[NextPick() % count];
}

// Fills only the first locked region from the start of the PCM; a shorter sample is repeated
// (repeat) or padded with silence, 128 for unsigned 8-bit and 0 for 16-bit.
Result CSound::FillBufferWithSound(Buffer* buffer, bool repeat)
{
    if (!buffer) return SND_INVALIDARG;
    Result r = RestoreBuffer(buffer, nullptr);
    if (SND_Failed(r)) {
        ERR_Fatal("DSU15 : RestoreBuffer : %s", Name(r));
        return r;
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    r = buffer->Lock(0, bufferSize, &p1, &n1, &p2, &n2, 0);
    if (SND_Failed(r)) {
        ERR_Fatal("DSU16 : Lock : %s", Name(r));
        return r;
    }
    uint8_t* dest = (uint8_t*)p1;
    uint8_t silence = wave->format.bits == 8 ? 128 : 0;
    wave->ResetFile();
    uint32_t got = 0;
    r = wave->Read(dest, n1, &got);
    if (SND_Failed(r)) {
        buffer->Unlock(p1, n1, p2, n2);
        ERR_Fatal("DSU17 : Read : %s", Name(r));
        return r;
    }
    if (got == 0) {
        std::memset(dest, silence, n1);
    } else if (got < n1) {
        if (repeat) {
            // Each pass rewinds and copies again; a pass that copies nothing stops the loop
            // instead of spinning.
            while (got < n1) {
                uint32_t more = 0;
                wave->ResetFile();
                wave->Read(dest + got, n1 - got, &more);
                if (more == 0) break;
                got += more;
            }
        }
        if (got < n1) std::memset(dest + got, silence, n1 - got);
    }
    buffer->Unlock(p1, n1, p2, n2);
    return SND_OK;
}

// Picks a buffer and, if its memory was lost, refills it; the duplicates share that memory, so the
// others are restored too and all are rewound. The chosen buffer is then stopped and set to 0, so
// a busy one restarts from the beginning.
Result CSound::Prepare(Buffer** out)
{
    if (!out) return SND_INVALIDARG;
    *out = nullptr;
    Buffer* buffer = GetFreeBuffer();
    if (!buffer) {
        ERR_Fatal("DSU21 : GetFreeBuffer : E_FAIL");
        return SND_FAIL;
    }
    bool restored = false;
    Result r = RestoreBuffer(buffer, &restored);
    if (SND_Failed(r)) {
        ERR_Fatal("DSU22 : RestoreBuffer : %s", Name(r));
        return r;
    }
    if (restored) {
        // The memory went with the loss: every buffer shares it, so refill once and rewind all.
        r = FillBufferWithSound(buffer, false);
        if (SND_Failed(r)) {
            ERR_Fatal("DSU23 : FillBufferWithSound : %s", Name(r));
            return r;
        }
        for (uint32_t i = 0; i < count; i++) RestoreBuffer(buffers[i], nullptr);
        Reset();
    }
    buffer->Stop();
    buffer->SetCurrentPosition(0);
    *out = buffer;
    return SND_OK;
}

// priority is not used; flags go to the buffer as given.
Result CSound::Play(Buffer* buffer, uint32_t priority, uint32_t flags)
{
    if (!buffer) return SND_INVALIDARG;
    return buffer->Play(flags);
}

void CSound::Reset()
{
    for (uint32_t i = 0; i < count; i++)
        if (buffers[i]) buffers[i]->SetCurrentPosition(0);
}

// ---- SoundManager ----

SoundManager::~SoundManager()
{
    delete device;
    device = nullptr;
}

// Deletes any earlier device first. A failure to create the device or set the cooperative level is
// returned; a primary format that cannot be set is only noted, and the call still succeeds.
Result SoundManager::Initialize(void* window, uint32_t level, int channels, int rate, int bits)
{
    delete device;
    device = nullptr;
    Result r = SND_CreateDevice(&device);
    if (SND_Failed(r)) {
        ERR_Note("DSU01", "DSU01 : DirectSoundCreate8 : %s", Name(r));
        device = nullptr;
        return r;
    }
    r = device->SetCooperativeLevel(window, level);
    if (SND_Failed(r)) {
        ERR_Note("DSU02", "DSU02 : SetCooperativeLevel : %s", Name(r));
        return r;
    }
    if (SND_Failed(SetPrimaryBufferFormat(channels, rate, bits)))
        ERR_Note("DSU40", "DSU40 : Failed to set Primary Buffer Format");
    return r;
}

// Opens the primary buffer only to set the output format, then releases it.
Result SoundManager::SetPrimaryBufferFormat(int channels, int rate, int bits)
{
    if (!device) return SND_NOTINITIALIZED;
    BufferDesc desc;
    desc.flags = CAPS_PRIMARY;
    Buffer* primary = nullptr;
    Result r = device->CreateBuffer(desc, &primary);
    if (SND_Failed(r)) {
        ERR_Note("DSU03", "DSU03 : CreateSoundBuffer : %s", Name(r));
        return r;
    }
    r = primary->SetFormat(SND_PcmFormat(channels, rate, bits));
    if (SND_Failed(r)) ERR_Note("DSU04", "DSU04 : SetFormat : %s", Name(r));
    primary->Release();
    return r;
}

// The reader copies the PCM, so the caller may free it. The first buffer is created and the rest
// duplicated from it; any failure releases what was made and returns with *out null. On success
// the CSound owns the reader, the array and the buffers.
Result SoundManager::CreateFromMemory(CSound** out, const uint8_t* pcm, uint32_t size,
                                      const Format& format, uint32_t flags, uint32_t count)
{
    if (!device) return SND_NOTINITIALIZED;
    if (!pcm || !out || count == 0) return SND_INVALIDARG;
    *out = nullptr;
    WaveReader* wave = new WaveReader();
    wave->Open(pcm, size, format);

    BufferDesc desc;
    desc.flags = flags;
    desc.bytes = size;
    desc.format = &wave->format;
    // Value-initialized, so entries never created are null for the CSound destructor.
    Buffer** buffers = new Buffer*[count]();
    Result r = device->CreateBuffer(desc, &buffers[0]);
    if (SND_Failed(r)) {
        ERR_Fatal("DSU09 : CreateSoundBuffer : %s", Name(r));
        delete[] buffers;
        delete wave;
        return r;
    }
    for (uint32_t i = 1; i < count; i++) {
        r = device->DuplicateBuffer(buffers[0], &buffers[i]);
        if (SND_Failed(r)) {
            ERR_Fatal("DSU10 : DuplicateSoundBuffer : %s", Name(r));
            for (uint32_t k = 0; k < i; k++) buffers[k]->Release();
            delete[] buffers;
            delete wave;
            return r;
        }
    }
    CSound* sound = new CSound(buffers, count, buffers[0]->Size(), wave);
    // Only the first buffer is filled: the duplicates share its memory.
    sound->FillBufferWithSound(buffers[0], false);
    sound->Reset();
    *out = sound;
    return SND_OK;
}
