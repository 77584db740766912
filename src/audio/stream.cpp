// audio/stream — Ogg Vorbis streams (see stream.h).
#include "audio/stream.h"

#include "audio/sound.h"
#include "core/clock.h"
#include "core/err.h"
#include "core/log.h"
#include "core/mem.h"
#include "platform/snd/snd.h"

#include <vorbis/vorbisfile.h>

#include <cstring>
#include <strings.h>

using namespace snd;

namespace {

constexpr int kNameSize = 40;
constexpr uint32_t kEndMargin = 15000;   // bytes before the end at which a stream counts as ended

struct OggEntry {
    char name[kNameSize];
    const uint8_t* data;
    int size;
    bool owned;                          // the archive handed its bytes over
};

// The encoded bytes vorbisfile reads through the callbacks; it points into the entry, so the
// entry's data must outlive the stream.
struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// One playing stream: a looping buffer of two halves refilled one half at a time. nextHalf,
// exhausted and stopping drive the refills, and endPosition with endHalf mark where in the buffer
// the data ran out.
struct OggStream {
    char name[kNameSize];
    float fadeTarget, fadeTime, fadeLevel, volume, applied;
    int kind;
    OggVorbis_File decoder;
    MemorySource source;
    Buffer* buffer;                      // null = free slot
    int nextHalf;
    uint32_t endPosition;                // 0 unknown; else the offset after the last byte + 1
    int endHalf;
    bool ended, loop, exhausted, stopping;
};

OggEntry g_entries[STREAM_MaxEntries];
int g_entryCount = 0;
OggStream g_streams[STREAM_MaxStreams];
Device* g_device = nullptr;

// ---- The memory source behind vorbisfile ----

size_t SourceRead(void* ptr, size_t size, size_t count, void* user)
{
    // Acts like fread: returns a count of items, not bytes; a size*count that overflows is capped
    // at the bytes left.
    MemorySource* m = (MemorySource*)user;
    if (size == 0 || count == 0) return 0;
    size_t left = m->size - m->position;
    size_t want = size * count;
    if (count != 0 && want / count != size) want = left;   // overflow: what is left
    size_t n = want < left ? want : left;
    std::memcpy(ptr, m->data + m->position, n);
    m->position += n;
    return n / size;
}

int SourceSeek(void* user, ogg_int64_t offset, int whence)
{
    // Clamps the new position to 0..size instead of failing; only an unknown whence returns -1.
    MemorySource* m = (MemorySource*)user;
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = (ogg_int64_t)m->position;
    else if (whence == SEEK_END) base = (ogg_int64_t)m->size;
    else if (whence != SEEK_SET) return -1;
    ogg_int64_t p = base + offset;
    if (p < 0) p = 0;
    if (p > (ogg_int64_t)m->size) p = (ogg_int64_t)m->size;
    m->position = (size_t)p;
    return 0;
}

int SourceClose(void*)
{
    return 0;
}

long SourceTell(void* user)
{
    return (long)((MemorySource*)user)->position;
}

const ov_callbacks kCallbacks = {SourceRead, SourceSeek, SourceClose, SourceTell};

int g_openDecoders = 0;   // opened and not yet cleared: 0 whenever nothing plays (the fuzzer checks it)

void CloseDecoder(OggVorbis_File* vf)
{
    ov_clear(vf);
    --g_openDecoders;
}

bool OpenDecoder(OggVorbis_File* vf, MemorySource* src, const uint8_t* data, int size,
                 int* channels, int* rate)
{
    src->data = data;
    src->size = (size_t)(size > 0 ? size : 0);
    src->position = 0;
    if (!data || size <= 0) return false;
    if (ov_open_callbacks(src, vf, nullptr, 0, kCallbacks) != 0) return false;   // cleared by vorbisfile
    // Counted only after vorbisfile accepted the data, so each success is matched by one
    // CloseDecoder.
    ++g_openDecoders;
    vorbis_info* info = ov_info(vf, -1);
    // The device plays mono and stereo; anything else is refused rather than misread.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < (long)FREQUENCY_MIN ||
        info->rate > (long)FREQUENCY_MAX) {
        CloseDecoder(vf);
        return false;
    }
    *channels = info->channels;
    *rate = (int)info->rate;
    return true;
}

// Decodes into dest until bytes are written or the data ends. → bytes written.
uint32_t DecodeSome(OggVorbis_File* vf, uint8_t* dest, uint32_t bytes)
{
    uint32_t got = 0;
    int holes = 0;
    while (got < bytes) {
        int section = 0;
        // Asks for little-endian, 16-bit, signed samples, matching the 16-bit buffer format
        // STREAM_Play creates.
        long n = ov_read(vf, (char*)dest + got, (int)(bytes - got), 0, 2, 1, &section);
        // Up to 63 holes are skipped in one call; the 64th ends decoding as damage would.
        if (n == OV_HOLE && ++holes < 64) continue;   // a gap in the data: go on after it
        if (n <= 0) break;                            // the end, or damage: treat as the end
        got += (uint32_t)n;
    }
    return got;
}

// Fills bytes at dest: decodes, and on the end of the data loops back (loop) or pads with
// silence. Records the end the first time. → true when the data ran out in this fill.
bool FillRegion(OggStream& s, uint8_t* dest, uint32_t bytes, uint32_t regionOffset, int half)
{
    uint32_t got = DecodeSome(&s.decoder, dest, bytes);
    bool ranOut = false;
    while (got < bytes) {
        ranOut = true;
        if (s.endPosition == 0) {
            // The +1 keeps 0 free to mean unknown. Example: in half 1 at offset STREAM_HalfBytes,
            // data ending after 1000 bytes gives endPosition = STREAM_HalfBytes + 1001 and endHalf
            // 1. Only the first end is kept until STREAM_ClearEnded.
            s.endPosition = regionOffset + got + 1;
            s.endHalf = half;
        }
        // A looping stream seeks back to the first sample and goes on filling; otherwise the rest
        // becomes silence.
        if (!s.loop || ov_pcm_seek(&s.decoder, 0) != 0) break;
        uint32_t more = DecodeSome(&s.decoder, dest + got, bytes - got);
        if (more == 0) break;   // nothing decodes from the start either: no endless loop
        got += more;
    }
    // Silence fills whatever is left, and exhausted tells Refill the data is used up.
    if (got < bytes) {
        std::memset(dest + got, 0, bytes - got);
        s.exhausted = true;
    }
    return ranOut;
}

OggStream* StreamOf(int id)
{
    if (id < 1 || id > STREAM_MaxStreams) return nullptr;
    OggStream* s = &g_streams[id - 1];
    return s->buffer ? s : nullptr;
}

const OggEntry* FindEntry(const char* name)
{
    // Both names skip their first four characters and the rest is compared without case, so names
    // differing only there match; names under four characters match nothing.
    if (!name || std::strlen(name) < 4) return nullptr;
    for (int i = 0; i < g_entryCount; i++)
        if (std::strlen(g_entries[i].name) >= 4 && strcasecmp(g_entries[i].name + 4, name + 4) == 0)
            return &g_entries[i];
    return nullptr;
}

void ApplyVolume(OggStream& s)
{
    float a = SOUND_Attenuation(s.volume, s.fadeLevel, s.kind);
    if (a == s.applied) return;
    s.applied = a;
    s.buffer->SetVolume((int32_t)(a * -10000.0f));
}

bool FillHalf(OggStream& s, int half)
{
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    uint32_t offset = (uint32_t)half * STREAM_HalfBytes;
    if (SND_Failed(s.buffer->Lock(offset, STREAM_HalfBytes, &p1, &n1, &p2, &n2, 0))) return false;
    FillRegion(s, (uint8_t*)p1, n1, offset, half);
    s.buffer->Unlock(p1, n1, p2, n2);
    return true;
}

void Refill(OggStream& s, int id)
{
    uint32_t play = 0;
    if (SND_Failed(s.buffer->GetCurrentPosition(&play, nullptr))) {
        // A lost buffer: get its memory back and start the halves over from where decoding is.
        if (SND_Failed(s.buffer->Restore())) return;
        FillHalf(s, 0);
        FillHalf(s, 1);
        s.buffer->SetCurrentPosition(0);
        // nextHalf 0 matches the cursor at 0, so the next refill comes when the cursor enters half
        // 1.
        s.buffer->Play(PLAY_LOOPING);
        s.nextHalf = 0;
        return;
    }
    // A cursor at STREAM_HalfBytes or beyond is in half 1.
    int cursorHalf = play > STREAM_HalfBytes - 1 ? 1 : 0;
    // nextHalf holds the half the cursor was in at the last fill; nothing happens until the cursor
    // moves to the other half, and then the half it left is refilled. STREAM_Play sets 1 while
    // half 0 plays, so the first update fills half 1.
    if (cursorHalf == s.nextHalf) return;
    // A non-looping stream that ran out plays on through one more half change with silence
    // padding, and is stopped at the change after that.
    if (!s.loop) {
        if (s.stopping) {
            STREAM_Stop(id);
            return;
        }
        if (s.exhausted) s.stopping = true;
    }
    FillHalf(s, s.nextHalf);
    s.nextHalf = cursorHalf;
}

void RunFade(OggStream& s, int id)
{
    float dt = TIM_RealDelta;
    // The same fade as voices in SOUND_Update: the level moves dt/fadeTime per pass, and a stream
    // faded to 0 or below is stopped.
    if (s.fadeTime <= 0.0f) {
        if (SOUND_VolumesChanged()) ApplyVolume(s);
        return;
    }
    float step = dt / s.fadeTime;
    if (s.fadeLevel < s.fadeTarget) {
        s.fadeLevel += step;
        if (s.fadeLevel >= s.fadeTarget) {
            s.fadeLevel = s.fadeTarget;
            s.fadeTime = 0.0f;
        }
    } else {
        s.fadeLevel -= step;
        if (s.fadeLevel <= s.fadeTarget) {
            s.fadeLevel = s.fadeTarget;
            s.fadeTime = 0.0f;
        }
    }
    if (s.fadeLevel <= 0.0f) {
        STREAM_Stop(id);
        return;
    }
    ApplyVolume(s);
}

} // namespace

void STREAM_SetDevice(Device* device)
{
    // Stream buffers come from the device, so they are stopped before it goes away.
    if (!device) STREAM_StopAll();
    g_device = device;
}

// The entry keeps the pointer, not a copy; owned is set only by STREAM_FromLmo for bytes handed
// over. Entries stay until STREAM_Forget.
void STREAM_Register(const char* name, const uint8_t* data, int size)
{
    if (!name) return;
    if (g_entryCount >= STREAM_MaxEntries) {
        ERR_Fatal("Ran Out Of OGG Space");
        return;
    }
    OggEntry& e = g_entries[g_entryCount++];
    std::strncpy(e.name, name, kNameSize - 1);
    e.name[kNameSize - 1] = 0;
    e.data = data;
    e.size = size;
    e.owned = false;
}

void STREAM_FromLmo(const char* cid, uint8_t* data, int size)
{
    // Without sound the bytes are freed at once. Otherwise the entry owns them until
    // STREAM_Forget; if the table is full, they are freed here.
    if (SOUND_NoSound) {
        MEM_Free(data, cid);
        return;
    }
    int before = g_entryCount;
    STREAM_Register(cid, data, size);
    if (g_entryCount > before) g_entries[before].owned = true;
    else MEM_Free(data, cid);
}

// Returns the stream id slot + 1; 0 without sound or device, when all streams are busy, for an
// unknown name or refused data, or when the buffer cannot be made.
int STREAM_Play(const char* name, bool loop, float volume)
{
    if (SOUND_NoSound || !g_device) return 0;
    int slot = -1;
    for (int i = 0; i < STREAM_MaxStreams && slot < 0; i++)
        if (!g_streams[i].buffer) slot = i;
    if (slot < 0) return 0;
    const OggEntry* entry = FindEntry(name);
    if (!entry) return 0;

    OggStream& s = g_streams[slot];
    // The slot is zeroed first, so the name copied below stays terminated and the end starts
    // unknown.
    s = OggStream{};
    int channels = 0, rate = 0;
    if (!OpenDecoder(&s.decoder, &s.source, entry->data, entry->size, &channels, &rate)) {
        LOG_Write("%s is malformed", entry->name);
        return 0;
    }
    Format format = SND_PcmFormat(channels, rate, 16);
    BufferDesc desc;
    desc.flags = CAPS_CTRLVOLUME;
    desc.bytes = STREAM_BufferBytes;
    desc.format = &format;
    if (SND_Failed(g_device->CreateBuffer(desc, &s.buffer))) {
        CloseDecoder(&s.decoder);
        s.buffer = nullptr;
        return 0;
    }
    s.loop = loop;
    // Only half 0 is filled before Play; the first STREAM_Update fills half 1.
    FillHalf(s, 0);
    s.nextHalf = 1;
    std::strncpy(s.name, name, kNameSize - 1);
    s.fadeLevel = 1.0f;
    s.kind = 0;
    s.applied = -1.0f;
    s.volume = volume;
    // applied at -1 makes this first ApplyVolume always send.
    ApplyVolume(s);
    s.buffer->Play(PLAY_LOOPING);
    s.exhausted = false;
    s.stopping = false;
    return slot + 1;
}

void STREAM_Stop(int id)
{
    OggStream* s = StreamOf(id);
    if (!s) return;
    // The buffer is stopped and released and its pointer cleared, which frees the slot; the
    // decoder is closed once per opened stream.
    s->buffer->Stop();
    s->buffer->Release();
    s->buffer = nullptr;
    CloseDecoder(&s->decoder);
    s->name[0] = 0;
}

void STREAM_StopAll()
{
    for (int id = 1; id <= STREAM_MaxStreams; id++) STREAM_Stop(id);
}

void STREAM_SetVolume(float volume, int id)
{
    if (OggStream* s = StreamOf(id)) {
        s->volume = volume;
        ApplyVolume(*s);
    }
}

void STREAM_SetKind(int kind, int id)
{
    if (OggStream* s = StreamOf(id)) {
        s->kind = kind;
        ApplyVolume(*s);
    }
}

void STREAM_SetLevel(float level, int id)
{
    if (OggStream* s = StreamOf(id)) {
        s->fadeLevel = level;
        ApplyVolume(*s);
    }
}

void STREAM_FadeTo(float target, float seconds, int id)
{
    if (OggStream* s = StreamOf(id)) {
        s->fadeTarget = target;
        // As for voices, seconds is the time for a full 0..1 change, and at least 1 ms.
        s->fadeTime = seconds > 0.001f ? seconds : 0.001f;
    }
}

void STREAM_Update()
{
    for (int id = 1; id <= STREAM_MaxStreams; id++) {
        OggStream* s = StreamOf(id);
        if (!s) continue;
        Refill(*s, id);
        // Refill can stop the stream, so the slot is checked again.
        if (!StreamOf(id)) continue;
        uint32_t play = 0;
        if (s->endPosition != 0 && !SND_Failed(s->buffer->GetCurrentPosition(&play, nullptr))) {
            int half = play > STREAM_HalfBytes - 1 ? 1 : 0;
            // Ended once the cursor is in the half holding the end and within 15000 bytes of it.
            // Example: endPosition 20001 in half 0 counts from a cursor of 5002 on. A looping
            // stream stays ended until STREAM_ClearEnded.
            if (half == s->endHalf && (int64_t)play > (int64_t)s->endPosition - kEndMargin) {
                s->ended = true;
                if (!s->loop) {
                    STREAM_Stop(id);
                    continue;
                }
            }
        }
        RunFade(*s, id);
    }
}

bool STREAM_IsPlaying(int id)
{
    OggStream* s = StreamOf(id);
    uint32_t status = 0;
    return s && !SND_Failed(s->buffer->GetStatus(&status)) && (status & STATUS_PLAYING);
}

bool STREAM_Ended(int id)
{
    OggStream* s = StreamOf(id);
    return s && s->ended;
}

void STREAM_ClearEnded(int id)
{
    if (OggStream* s = StreamOf(id)) {
        // Clearing endPosition lets the next pass through the end be recorded again.
        s->ended = false;
        s->endPosition = 0;
    }
}

const char* STREAM_Name(int id)
{
    OggStream* s = StreamOf(id);
    return s ? s->name : "";
}

float STREAM_FadeLevel(int id)
{
    OggStream* s = StreamOf(id);
    return s ? s->fadeLevel : 0.0f;
}

float STREAM_Attenuation(int id)
{
    OggStream* s = StreamOf(id);
    return s ? s->applied : -1.0f;
}

int STREAM_DecodeForTests(const uint8_t* data, int size, uint8_t* out, int bytes, bool loop,
                          int* channels, int* rate)
{
    // Decodes into out with a local stream and no device. Returns the bytes before the end for a
    // non-looping decode that reached it, otherwise all bytes asked for, and -1 when refused.
    // Example: asking for 8000 bytes of data that decodes to 3000 returns 3000.
    OggStream s{};
    int ch = 0, r = 0;
    if (!OpenDecoder(&s.decoder, &s.source, data, size, &ch, &r)) return -1;
    s.loop = loop;
    uint32_t n = bytes > 0 ? (uint32_t)bytes : 0;
    uint32_t got = n;
    if (n) {
        FillRegion(s, out, n, 0, 0);
        if (!loop && s.endPosition) got = s.endPosition - 1;
    }
    CloseDecoder(&s.decoder);
    if (channels) *channels = ch;
    if (rate) *rate = r;
    return (int)got;
}

int STREAM_RegisteredCount()
{
    return g_entryCount;
}

void STREAM_Forget()
{
    // Streams stop first, since their decoders read the entries' bytes; then handed-over bytes are
    // freed and the table emptied.
    STREAM_StopAll();
    for (int i = 0; i < g_entryCount; i++)
        if (g_entries[i].owned) MEM_Free((void*)g_entries[i].data, g_entries[i].name);
    g_entryCount = 0;
}

void STREAM_ResetForTests()
{
    STREAM_Forget();
    // Unlike STREAM_Forget, this also drops the device.
    g_device = nullptr;
}

int STREAM_OpenDecodersForTests() { return g_openDecoders; }
