// audio/stream — Ogg Vorbis streams: the registry of Ogg entries and 9 playing streams.
//
// An Ogg entry of the archives is registered by name and decoded while it plays, half a buffer
// at a time, into a 655360-byte looping device buffer (two halves of 0x50000 bytes): while the
// device plays one half, the other is refilled. A looping stream seeks back to its first sample
// inside the same half, so the loop has no gap. Volumes, kinds and fades mean what they mean for
// voices (audio/sound). Decoding uses vorbisfile over a memory source; the entry's bytes stay
// with the registry. Depends on audio/sound, platform/snd, core (log, reports, clock, memory).
#pragma once
#include <cstdint>

namespace snd { class Device; }

constexpr int STREAM_MaxEntries = 100;
constexpr int STREAM_MaxStreams = 9;          // ids 1..9
constexpr uint32_t STREAM_BufferBytes = 655360;
constexpr uint32_t STREAM_HalfBytes = 0x50000;

void STREAM_SetDevice(snd::Device* device);   // from SOUND_Init (null at shutdown)
void STREAM_Register(const char* name, const uint8_t* data, int size);  // "Ran Out Of OGG Space" past 100
void STREAM_FromLmo(const char* cid, uint8_t* data, int size);          // archive loader for OGG (keeps the bytes)
int STREAM_Play(const char* name, bool loop, float volume);            // → id 1..9, 0 when none
void STREAM_Stop(int id);
void STREAM_StopAll();
void STREAM_SetVolume(float volume, int id);
void STREAM_SetKind(int kind, int id);
void STREAM_SetLevel(float level, int id);
void STREAM_FadeTo(float target, float seconds, int id);
void STREAM_Update();                          // refills, end detection, fades (from SOUND_Update)

// What the music player reads of a stream.
bool STREAM_IsPlaying(int id);                 // in use and its buffer plays
bool STREAM_Ended(int id);
void STREAM_ClearEnded(int id);                // ended flag and end position
const char* STREAM_Name(int id);               // "" when free
float STREAM_FadeLevel(int id);
float STREAM_Attenuation(int id);              // last applied, -1 none

// Decoding alone, for benchmarks and fuzzers: opens the entry bytes and decodes up to bytes of
// 16-bit PCM into out (looping back to the start when loop is set); → bytes written, -1 when the
// data cannot be opened.
int STREAM_DecodeForTests(const uint8_t* data, int size, uint8_t* out, int bytes, bool loop,
                          int* channels, int* rate);
int STREAM_RegisteredCount();
void STREAM_Forget();                          // every stream stopped, the registry emptied (shutdown)
void STREAM_ResetForTests();                   // STREAM_Forget and the device forgotten
int STREAM_OpenDecodersForTests();             // Ogg decoders opened and not yet cleared (0 when none plays)
