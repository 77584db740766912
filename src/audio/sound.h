// audio/sound — the sound bank and its voices.
//
// WAV entries of the archives become samples (ids 3–99); game code finds a sample by name,
// plays it on one of 50 voices and gets a handle ((slot << 24) + serial) to stop, fade, pan or
// re-pitch it. A voice's kind picks the user volume that applies: 0 game and 1 interface sounds
// follow the sound volume, 2 music the music volume. Loudness goes through one attenuation
// curve shared with the streams; the focus gate silences everything (without stopping it)
// while the window is unusable. With #NOSOUND, or when no device opens, every call does
// nothing and returns 0. Depends on audio/soundmgr, audio/stream, audio/music, core (log,
// reports, flags, clock, settings) and render/device (the lost flag).
#pragma once
#include <cstdint>

namespace snd { class Device; class Buffer; }

constexpr int SOUND_FirstId = 3;
constexpr int SOUND_MaxSamples = 97;    // ids 3..99
constexpr int SOUND_MaxVoices = 50;

extern float SOUND_SoundVolume;         // kinds 0 and 1 [0.8]
extern float SOUND_MusicVolume;         // kind 2 [0.6]
extern uint8_t SOUND_Mute;
extern uint8_t SOUND_NoSound;           // set by #NOSOUND or a failed start: all calls do nothing
extern float SOUND_FocusGate;           // 1 while the window is usable
extern int SOUND_NextPitch;             // frequency factor of the next default play [22050]

bool SOUND_Init();                      // the device; false (and no sound) when none opens
void SOUND_Shutdown();
int SOUND_AddSample(const char* name, const uint8_t* bytes, int length);  // → id, 0 when refused
void SOUND_FromLmo(const char* cid, uint8_t* data, int size);             // archive loader for SND
int SOUND_Find(const char* name);       // exact name → id, 0 when none
int SOUND_Play(int id, bool loop, int frequency, float volume, float pan);  // → handle, 0 when none
                                        // frequency: factor over 22050 (22050 = own pitch), -1 next pitch
void SOUND_Stop(int handle);
void SOUND_StopAll();
void SOUND_StopGameSounds();            // every kind-0 voice; focus gate back to 1
void SOUND_SetVolume(float volume, int handle);   // handle 0: the last voice played
void SOUND_SetPan(float pan, int handle);         // -1 left .. 1 right
void SOUND_SetFrequency(int factor, int handle);  // over 22050
void SOUND_SetKind(int kind, int handle);
void SOUND_SetLevel(float level, int handle);     // the fade level
void SOUND_FadeTo(float target, float seconds, int handle);
void SOUND_SetNextPitch(int x);         // next pitch = x / 2
void SOUND_SetSoundVolume(float v);
void SOUND_SetMusicVolume(float v);
void SOUND_SetMute(bool mute);
void SOUND_Update();                    // once per main-loop pass (and while reports wait)

// Shared with the streams.
float SOUND_Attenuation(float volume, float fadeLevel, int kind);  // 0 full .. 1 silent
bool SOUND_VolumesChanged();
snd::Device* SOUND_Device();            // null without sound

// Inspection for tests.
bool SOUND_VoiceInUse(int handle);
float SOUND_VoiceAttenuation(int handle);   // last applied (−1 none yet)
int SOUND_SampleRate(int id);
uint32_t SOUND_VoiceFrequency(int handle);  // Hz its buffer plays at; 0 when none
snd::Buffer* SOUND_VoiceBuffer(int handle);
int SOUND_VoicesInUse();
void SOUND_ResetForTests();             // shut down, settings back to their defaults
