// audio/music — the music tracks and their player (see music.h).
//
// Sequence codes: a part index, or -1 back to the start, -2 end of the track, -3 repeat the
// previous entry, -4 jump (the next entry is the index of a part naming another track).
#include "audio/music.h"

#include "audio/sound.h"
#include "audio/stream.h"
#include "core/clock.h"

#include <cstring>

namespace {

constexpr int kMaxParts = 10;
constexpr int kMaxSequence = 16;
constexpr int kGoStart = -1;
constexpr int kEnd = -2;
constexpr int kRepeat = -3;
constexpr int kJump = -4;

// A track names up to kMaxParts parts and a sequence of part indices and codes. Sequence slots
// left unset are zero, which is part 0.
struct MusicTrack {
    const char* name;
    float fadeIn;
    float volume;
    // StartPart passes partTime being non-zero as the looping flag to STREAM_Play.
    float partTime;            // non-zero: parts loop by themselves
    const char* parts[kMaxParts];
    int sequence[kMaxSequence];
};

// The entry with a null name ends the table; FindTrack stops there.
const MusicTrack kTracks[] = {
    {"MUS_TITLE", 0.2f, 1.0f, 0.5f, {"SND_TITLE"}, {0, kGoStart}},
    {"MUS_ARCADE", 0.2f, 1.0f, 0.5f, {"SND_LEVEL01"}, {0, kGoStart}},
    {nullptr, 0, 0, 0, {}, {}},
};

// The playing track, its position in the sequence, the stream of the current part (0 when none),
// the seconds to wait before acting again, and whether the track's first part is still to start
// with its fade-in.
const MusicTrack* g_track = nullptr;
int g_position = 0;
int g_stream = 0;
float g_delay = 0.0f;
bool g_start = false;

const MusicTrack* FindTrack(const char* name)
{
    for (const MusicTrack* t = kTracks; t->name; t++)
        if (std::strcmp(t->name, name) == 0) return t;
    return nullptr;
}

// Moves to the next sequence entry, wrapping at kMaxSequence. kRepeat steps back one entry, except
// at the start; kEnd clears the track; kGoStart returns to 0. With {0, kGoStart}, position 1 reads
// -1 and goes back to 0, so part 0 repeats. kJump is left to MUSIC_Update.
void Advance()
{
    if (!g_track) return;
    g_position++;
    if (g_position >= kMaxSequence) g_position = 0;
    int code = g_track->sequence[g_position];
    if (code == kRepeat && g_position > 0) g_position--;
    else if (code == kEnd) g_track = nullptr;
    else if (code == kGoStart) g_position = 0;
}

bool ValidPart(int index)
{
    // Rejects codes, out-of-range indices and empty part slots.
    return g_track && index >= 0 && index < kMaxParts && g_track->parts[index];
}

int StartPart(int index, float volume)
{
    if (!ValidPart(index)) return 0;
    int id = STREAM_Play(g_track->parts[index], g_track->partTime != 0.0f, volume);
    if (id) STREAM_SetKind(2, id);
    return id;
}

} // namespace

void MUSIC_Select(const char* name, bool crossfade)
{
    if (SOUND_NoSound) return;
    // A null name fades the current part out over 0.5 s and forgets both the track and its stream.
    if (!name) {
        if (g_stream) STREAM_FadeTo(0.0f, 0.5f, g_stream);
        g_track = nullptr;
        g_stream = 0;
        return;
    }
    const MusicTrack* t = FindTrack(name);
    // Selecting the playing track again is ignored, so it does not restart.
    if (!t || t == g_track) return;
    g_delay = 0.0f;
    if (g_stream) {
        if (crossfade) {
            STREAM_FadeTo(0.0f, 0.5f, g_stream);
            // The new track starts only after the 0.5 s fade-out has ended.
            g_delay = 0.5f;
        } else {
            STREAM_Stop(g_stream);
        }
    }
    g_stream = 0;
    g_track = t;
    g_position = 0;
    g_start = true;
}

void MUSIC_Reset()
{
    g_track = nullptr;
    g_position = 0;
    g_stream = 0;
    g_delay = 0.0f;
    g_start = false;
}

void MUSIC_Update()
{
    // While a delay runs, only real time counts down.
    if (g_delay > 0.0f) {
        g_delay -= TIM_RealDelta;
        return;
    }
    if (g_stream) {
        if (!STREAM_IsPlaying(g_stream)) {
            g_stream = 0;
        } else if (STREAM_Ended(g_stream)) {
            int entry = g_track ? g_track->sequence[g_position] : -1;
            // A looping part that the sequence names again keeps playing. The next check waits two
            // part times, 1 s with partTime 0.5.
            if (g_track && g_track->partTime != 0.0f && ValidPart(entry) &&
                std::strcmp(g_track->parts[entry], STREAM_Name(g_stream)) == 0) {
                // The part loops by itself: let it go on.
                g_delay = 2.0f * g_track->partTime;
                Advance();
                STREAM_ClearEnded(g_stream);
            } else {
                if (g_track && g_track->partTime != 0.0f) STREAM_FadeTo(0.0f, g_track->partTime, g_stream);
                else STREAM_Stop(g_stream);
                g_stream = 0;
            }
        }
    }
    // Nothing starts while a part still plays or when there is no track.
    if (!g_track || g_stream) return;
    if (g_start) {
        g_start = false;
        // The first part starts at volume 0, then its level fades in while the track volume
        // applies on top.
        g_stream = StartPart(g_track->sequence[g_position], 0.0f);
        if (!g_stream) {
            // A missing or broken part: the track stays silent instead of retrying every frame.
            g_track = nullptr;
            return;
        }
        {
            if (g_track->fadeIn > 0.0f) {
                STREAM_SetLevel(0.0f, g_stream);
                STREAM_FadeTo(1.0f, g_track->fadeIn, g_stream);
            }
            STREAM_SetVolume(g_track->volume, g_stream);
        }
        Advance();
        return;
    }
    int entry = g_track->sequence[g_position];
    // The next entry names a part whose name is another track's name. Its stream is already
    // stopped and cleared here, so MUSIC_Select sees no stream and switches without a fade or
    // delay.
    if (entry == kJump) {
        int next = g_track->sequence[(g_position + 1) % kMaxSequence];
        const char* target = ValidPart(next) ? g_track->parts[next] : nullptr;
        if (g_stream) STREAM_Stop(g_stream);
        g_stream = 0;
        Advance();
        if (target) MUSIC_Select(target, true);
        return;
    }
    // Later parts start at full track volume with no fade-in.
    g_stream = StartPart(entry, g_track->volume);
    if (!g_stream) {
        g_track = nullptr;
        return;
    }
    Advance();
}

const char* MUSIC_CurrentTrack()
{
    return g_track ? g_track->name : "";
}

int MUSIC_CurrentStream()
{
    return g_stream;
}

float MUSIC_Delay()
{
    return g_delay;
}
