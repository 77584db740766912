// audio/music — the built-in music tracks and the player that walks their sequences.
//
// A track names its parts (stream names), the order they play in, its volume and fade-in; the
// screens select a track by name and the update starts, continues, crossfades and ends parts
// on the streams. Depends on audio/stream, audio/sound and core/clock.
#pragma once

void MUSIC_Select(const char* name, bool crossfade);  // null fades the music out; unknown names change nothing
void MUSIC_Reset();                                    // no track, no stream, no delay
void MUSIC_Update();                                   // from SOUND_Update, after STREAM_Update

const char* MUSIC_CurrentTrack();                      // "" when none
int MUSIC_CurrentStream();                             // stream id, 0 when none
float MUSIC_Delay();
