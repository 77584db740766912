// Sound device, mixer and sound bank on the manual sound device.
#include "sound_fixture.h"

#include "app/app.h"
#include "audio/soundmgr.h"
#include "game/sfx.h"
#include "platform/snd/snd_mixer.h"

#include <algorithm>

using namespace snd;

namespace {

// The mixer's output is interleaved stereo, so frame f keeps its left sample at index 2f and its
// right sample at 2f + 1.
int16_t Left(const std::vector<int16_t>& out, int frame) { return out[2 * (size_t)frame]; }
int16_t Right(const std::vector<int16_t>& out, int frame) { return out[2 * (size_t)frame + 1]; }

} // namespace

// ---- The mixer ----

TEST(SoundMixer, ResamplesLinearlyPansAndClipsOnce)
{
    // A 22050 Hz ramp plays at half speed: every second output frame is a midpoint.
    std::vector<uint8_t> ramp = SNDT_Ramp16(64, 100);
    // The ramp holds 64 frames and rises by 100 per frame. MIX_Step(22050) advances half a source
    // frame per output frame, because MIX_Step(44100) is the one-to-one step: the four-frame
    // one-shot below fills exactly output frames 0 to 3.
    MixChannel slow;
    slow.pcm = ramp.data();
    slow.frames = 64;
    slow.step = MIX_Step(22050);
    slow.playing = true;
    // The list has room for the two voices used later. Here the second slot stays null because
    // MIX_Run is told the count is 1.
    MixChannel* list[2] = {&slow};
    std::vector<int16_t> out(2 * 16);
    // The 32-bit accumulator holds two slots per frame, so the voices can sum past 16 bits before
    // the single clip to int16.
    std::vector<int32_t> acc(2 * 16);
    MIX_Run(list, 1, out.data(), 16, acc.data());
    // Output frame i reads source position i/2. Frame 4 hits source frame 2, which is 200. Frame 5
    // lies halfway between 200 and 300 and comes out as 250, so every frame equals i × 50.
    for (int i = 0; i < 16; i++) EXPECT_EQ(Left(out, i), i * 50) << i;

    // Two loud voices sum past full scale: clipped once, not wrapped. Pan right silences left.
    std::vector<uint8_t> loud = SNDT_Ramp16(4, 0);
    // The low byte is 0x00 and the high byte is 0x60, so each little-endian sample is 0x6000,
    // which is 24576.
    for (size_t i = 0; i < loud.size(); i += 2) { loud[i] = 0x00; loud[i + 1] = 0x60; }   // 24576
    MixChannel a, b;
    for (MixChannel* c : {&a, &b}) {
        c->pcm = loud.data();
        c->frames = 4;
        c->step = MIX_Step(44100);
        c->playing = true;
        c->looping = true;
    }
    // Volume 0 with PAN_RIGHT silences b's left side. Snapping applies the gains at once, so frame
    // 0 already shows them instead of the start of a MIX_RAMP glide.
    MIX_SetGains(b, 0, PAN_RIGHT);
    MIX_SnapGains(b);
    list[0] = &a;
    list[1] = &b;
    // Left is 24576 from a plus nothing from b. Right is 24576 + 24576 = 49152, which is clipped
    // to 32767 once rather than wrapped.
    MIX_Run(list, 2, out.data(), 8, acc.data());
    EXPECT_EQ(Left(out, 0), 24576);        // b's left side is 100 dB down
    EXPECT_EQ(Right(out, 0), 32767);       // 49152 clipped
    // a has 4 frames and is looping across 8 output frames, so it wraps twice and keeps playing.
    EXPECT_TRUE(a.playing);                // looping voices wrap

    // With the master limiter the same sum stays under the ceiling, and the gain comes back.
    MixMaster master;
    // To fit 49152 under MIX_CEILING, the limiter has to pull its gain below 0.7. The master state
    // carries that gain from one call to the next.
    MIX_Run(list, 2, out.data(), 8, acc.data(), &master);
    for (int16_t v : out) EXPECT_LE(std::abs(v), MIX_CEILING);
    EXPECT_LT(master.gain, 0.7f);
    // With a alone at 24576 the limiter no longer needs to pull down, so its gain must stay above
    // 0.65.
    MIX_Run(list, 1, out.data(), 8, acc.data(), &master);   // a alone fits again
    EXPECT_GT(master.gain, 0.65f);

    // A volume step glides over MIX_RAMP frames, across calls, instead of jumping.
    MIX_SetGains(a, VOLUME_MIN, 0);
    std::vector<int16_t> glide(2 * MIX_RAMP), rest(2 * 8);
    acc.resize(2 * MIX_RAMP);
    MIX_Run(list, 1, glide.data(), MIX_RAMP / 2, acc.data());
    // The second half is written at int16 offset MIX_RAMP, which is frame MIX_RAMP/2, so both
    // calls together make one continuous glide.
    MIX_Run(list, 1, glide.data() + MIX_RAMP, MIX_RAMP / 2, acc.data());
    EXPECT_NEAR(Left(glide, 0), 24576 * (MIX_RAMP - 1) / MIX_RAMP, 2);
    EXPECT_NEAR(Left(glide, MIX_RAMP / 2 - 1), 12288, 2);
    EXPECT_NEAR(Left(glide, MIX_RAMP - 1), 0, 2);
    // The glide must fall at every frame, never rise.
    for (int i = 1; i < MIX_RAMP; i++) EXPECT_LE(Left(glide, i), Left(glide, i - 1)) << i;
    // Once the ramp is done, a stays at its target gain, which silences it.
    MIX_Run(list, 1, rest.data(), 8, acc.data());
    EXPECT_EQ(Left(rest, 0), 0);

    // A stop glides to silence too, then the channel is off.
    MIX_SetGains(b, 0, 0);
    MIX_SnapGains(b);
    MIX_Stop(b);
    list[0] = &b;
    // The stop fades b from 24576 to half at the ramp's midpoint, then clears playing.
    MIX_Run(list, 1, glide.data(), MIX_RAMP, acc.data());
    EXPECT_NEAR(Left(glide, MIX_RAMP / 2 - 1), 12288, 2);
    EXPECT_FALSE(b.playing);

    // A one-shot stops at its end and says so.
    MixChannel once;
    once.pcm = loud.data();
    once.frames = 4;
    once.step = MIX_Step(44100);
    once.playing = true;
    list[0] = &once;
    acc.resize(2 * 16);
    MIX_Run(list, 1, out.data(), 8, acc.data());
    EXPECT_FALSE(once.playing);
    EXPECT_EQ(Left(out, 3), 24576);
    EXPECT_EQ(Left(out, 4), 0);
    // MIX_DbToGain takes hundredths of a decibel. -10000 maps to zero gain, and -600 is -6 dB,
    // which is about 0.5 of MIX_GAIN_ONE.
    EXPECT_EQ(MIX_DbToGain(-10000), 0);
    EXPECT_NEAR(MIX_DbToGain(-600), MIX_GAIN_ONE / 2, 200);   // -6 dB is about half
}

TEST(SoundDevice, LockGivesTwoRegionsAcrossTheWrapAndCursorsMove)
{
    ManualSoundDevice* dev = SND_CreateManualDevice();
    Format f = SND_PcmFormat(2, 44100, 16);
    BufferDesc desc;
    desc.flags = CAPS_CTRLVOLUME;
    // At two channels of 16 bits each frame is 4 bytes, so 4000 bytes hold 1000 frames.
    desc.bytes = 4000;
    desc.format = &f;
    Buffer* b = nullptr;
    ASSERT_EQ(dev->CreateBuffer(desc, &b), SND_OK);
    void *p1, *p2;
    uint32_t n1, n2;
    // A 2000-byte lock starting at offset 3000 crosses the end at 4000. It splits into 1000 bytes
    // at offset 3000 and 1000 bytes at the start, so p1 − p2 = 3000.
    ASSERT_EQ(b->Lock(3000, 2000, &p1, &n1, &p2, &n2, 0), SND_OK);
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(n2, 1000u);
    EXPECT_EQ((uint8_t*)p1 - (uint8_t*)p2, 3000);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), SND_OK);
    // Offset 4000 is one past the last byte, so the lock is rejected.
    EXPECT_EQ(b->Lock(4000, 4, &p1, &n1, &p2, &n2, 0), SND_INVALIDARG);
    // Only CAPS_CTRLVOLUME was requested, so the buffer has no pan control.
    EXPECT_EQ(b->SetPan(0), SND_CONTROLUNAVAIL);

    ASSERT_EQ(b->Play(PLAY_LOOPING), SND_OK);
    // Advance counts frames. 900 frames × 4 bytes puts the play cursor at byte 3600.
    dev->Advance(900);                      // 900 frames of a 1000-frame loop
    uint32_t play = 0, write = 0, status = 0;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 3600u);
    // That makes 1100 frames in all, which wraps to frame 100 of the 1000-frame loop, or byte 400.
    dev->Advance(200);
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 400u);                  // wrapped
    b->GetStatus(&status);
    EXPECT_EQ(status, STATUS_PLAYING | STATUS_LOOPING);
    // A lost buffer reports only STATUS_LOST, and Lock fails with SND_BUFFERLOST until Restore.
    dev->LoseBuffers();
    b->GetStatus(&status);
    EXPECT_EQ(status, STATUS_LOST);
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), SND_BUFFERLOST);
    EXPECT_EQ(b->Restore(), SND_OK);
    // Releasing the only buffer leaves the device with none.
    b->Release();
    EXPECT_EQ(dev->BufferCount(), 0);
    delete dev;
}

// An 8-byte buffer gets 4 bytes of PCM. Without repeat, the rest is filled with silence: 128 for
// unsigned 8-bit and 0 for 16-bit. With repeat, the data is copied again.
TEST(SoundDevice, ShortPcmIsPaddedWithSilenceOrRepeated)
{
    ManualSoundDevice* dev = SND_CreateManualDevice();
    struct Case {
        int bits;
        bool repeat;
        std::vector<uint8_t> want;
    } cases[] = {
        {8, false, {10, 20, 30, 40, 128, 128, 128, 128}},
        {16, false, {10, 20, 30, 40, 0, 0, 0, 0}},
        {8, true, {10, 20, 30, 40, 10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        Format f = SND_PcmFormat(1, 22050, c.bits);
        BufferDesc desc;
        desc.flags = CAPS_SAMPLE;
        desc.bytes = 8;
        desc.format = &f;
        Buffer** buffers = new Buffer*[1];
        ASSERT_EQ(dev->CreateBuffer(desc, &buffers[0]), SND_OK);
        WaveReader* wave = new WaveReader();
        const uint8_t pcm[4] = {10, 20, 30, 40};
        wave->Open(pcm, 4, f);
        CSound sound(buffers, 1, 8, wave);
        ASSERT_EQ(sound.FillBufferWithSound(buffers[0], c.repeat), SND_OK);
        void *p1, *p2;
        uint32_t n1, n2;
        // The whole buffer is locked so its 8 bytes can be read back.
        buffers[0]->Lock(0, 8, &p1, &n1, &p2, &n2, 0);
        EXPECT_EQ(std::vector<uint8_t>((uint8_t*)p1, (uint8_t*)p1 + 8), c.want) << c.bits << c.repeat;
        buffers[0]->Unlock(p1, n1, p2, n2);
    }
    delete dev;
}

// ---- The sound bank ----

TEST_F(SoundTest, WavEntriesAreValidatedAndNamesAreExact)
{
    // This is a canonical 44-byte WAV header followed by 100 mono 16-bit frames, which is 200 data
    // bytes. The channel count sits at offset 22, the rate at 24, the bits at 34 and the data size
    // at 40.
    std::string good = SNDT_Wav(1, 22050, 16, SNDT_Ramp16(100, 10));
    auto with = [&](size_t at, uint8_t v) { std::string w = good; w[at] = (char)v; return w; };
    std::string sizeBeyond = good;
    // Setting byte 41 to 0x10 makes the claimed data size at least 0x1000, which is 4096, while
    // only 200 bytes follow.
    sizeBeyond[41] = 0x10;                 // 4096 + … bytes claimed, 200 present
    std::string sizeBelow8 = good;
    // This changes the data size from 200 (0xC8) to 7, below the 8-byte minimum being tested.
    sizeBelow8[40] = 7;
    sizeBelow8[41] = 0;
    struct Case {
        const char* name;
        std::string wav;
    } bad[] = {
        {"SND_SHORT", good.substr(0, 43)},   {"SND_BEYOND", sizeBeyond},
        {"SND_BELOW8", sizeBelow8},          {"SND_NOCHAN", with(22, 0)},
        {"SND_NORATE", [&] { std::string w = with(24, 0); w[25] = 0; return w; }()},
        {"SND_BITS12", with(34, 12)},
    };
    // Each bad entry is refused, and the refusal returns id 0.
    for (const Case& c : bad) EXPECT_EQ(Add(c.name, c.wav), 0) << c.name;

    // The first accepted sample gets SOUND_FirstId. Adding the same name again returns the same
    // id. Lookup is case-sensitive, so "snd_good" gets a new id.
    int id = Add("SND_GOOD", good);
    EXPECT_EQ(id, SOUND_FirstId);
    EXPECT_EQ(Add("SND_GOOD", good), id);
    EXPECT_EQ(SOUND_Find("SND_GOOD"), id);
    EXPECT_EQ(SOUND_Find("snd_good"), 0);
    EXPECT_EQ(Add("snd_good", good), id + 1);
    EXPECT_EQ(SOUND_SampleRate(id), 22050);
    // A refused name finds id 0, and playing id 0 yields handle 0.
    EXPECT_EQ(SOUND_Play(SOUND_Find("SND_SHORT"), false, -1, 1.0f, 0.0f), 0);

    // A second start-up lets go of the first device's samples instead of leaving them dangling.
    EXPECT_TRUE(SOUND_Init());
    EXPECT_EQ(SOUND_Find("SND_GOOD"), 0);
    EXPECT_EQ(Add("SND_GOOD", good), SOUND_FirstId);

    // Each malformed entry is logged by name, and APP_Quit stays clear, so a bad entry is not
    // fatal.
    std::string log = CloseAndReadLog();
    for (const Case& c : bad) EXPECT_NE(log.find(std::string(c.name) + " is malformed"), std::string::npos) << c.name;
    EXPECT_FALSE(APP_Quit);
}

TEST_F(SoundTest, NextPitchPlaysOnceThenTheDefaultReturns)
{
    int id = Add("SND_TONE", SNDT_Wav(1, 22050, 16, SNDT_Ramp16(4000, 1)));
    // The pitch applies to the next play made with frequency -1 and no other. As traced, 66150
    // comes out as 33075.
    SOUND_SetNextPitch(3 * 22050);
    int h1 = SOUND_Play(id, false, -1, 1.0f, 0.0f);
    EXPECT_EQ(SOUND_VoiceFrequency(h1), 33075u);   // 1.5 × 22050
    int h2 = SOUND_Play(id, false, -1, 1.0f, 0.0f);
    EXPECT_EQ(SOUND_VoiceFrequency(h2), 22050u);
    int h3 = SOUND_Play(id, false, 44100, 1.0f, 0.0f);
    EXPECT_EQ(SOUND_VoiceFrequency(h3), 44100u);
    // A negative frequency is clamped up to FREQUENCY_MIN.
    SOUND_SetFrequency(-420000, h3);               // nonsense pitches stay playable
    EXPECT_EQ(SOUND_VoiceFrequency(h3), FREQUENCY_MIN);
}

TEST_F(SoundTest, AttenuationFollowsKindsVolumesMuteAndFocus)
{
    int id = Add("SND_TONE", SNDT_Wav(1, 44100, 16, SNDT_Ramp16(44100, 0)));
    struct Case {
        float volume, soundVolume, musicVolume;
        int kind;
        float want;      // attenuation, 0 full .. 1 silent
    } cases[] = {
        {0.5f, 0.8f, 0.6f, 0, 0.2061f},    // v = 0.4
        {1.0f, 1.0f, 0.0f, 1, 0.0f},
        {1.0f / 80, 1.0f, 1.0f, 0, 1.0f},  // about one eightieth is silence
        {1.0f, 0.0f, 0.5f, 2, 0.1464f},    // music follows the music volume only
        {1.0f, 1.0f, 0.0f, 2, 1.0f},
    };
    for (const Case& c : cases) {
        SOUND_SetSoundVolume(c.soundVolume);
        SOUND_SetMusicVolume(c.musicVolume);
        int h = SOUND_Play(id, true, -1, 1.0f, 0.0f);
        SOUND_SetKind(c.kind, h);
        SOUND_SetVolume(c.volume, h);
        EXPECT_NEAR(SOUND_VoiceAttenuation(h), c.want, 0.001f) << c.volume << " kind " << c.kind;
        int32_t sent = 0;
        SOUND_VoiceBuffer(h)->GetVolume(&sent);
        // The buffer's volume is the attenuation × −10000 in hundredths of a dB, so 0.2061 is sent
        // as about −2061.
        EXPECT_NEAR(sent, c.want * -10000.0f, 1.5f) << c.volume;
        SOUND_Stop(h);
    }
    SOUND_SetSoundVolume(0.8f);
    int h = SOUND_Play(id, true, -1, 1.0f, 0.0f);
    SOUND_SetMute(true);
    SOUND_Update();
    EXPECT_EQ(SOUND_VoiceAttenuation(h), 1.0f);
    SOUND_SetMute(false);
    SOUND_Update();
    // After unmuting, the voice returns to the sound-volume curve at v = 0.8.
    EXPECT_NEAR(SOUND_VoiceAttenuation(h), (1 - std::sin(0.8 * M_PI / 2)) / 2, 1e-4);
}

TEST_F(SoundTest, FocusLossSilencesWithoutStopping)
{
    std::vector<uint8_t> pcm(2 * 44100);
    // Each sample's high byte is 0x20, which gives 0x2000, or 8192.
    for (size_t i = 0; i < pcm.size(); i += 2) pcm[i + 1] = 0x20;   // a constant 8192
    int id = Add("SND_HUM", SNDT_Wav(1, 44100, 16, pcm));
    SOUND_SetSoundVolume(1.0f);
    int h = SOUND_Play(id, true, -1, 1.0f, 0.0f);
    // 441 frames are 10 ms at 44100 Hz.
    Run(441);
    EXPECT_EQ(dev_->Output().back(), 8192);

    // Clearing any one of the three flags silences the output but leaves the voice allocated.
    for (uint8_t* flag : {&APP_Focused, &APP_Active, &APP_DeviceReady}) {
        *flag = 0;
        dev_->Output().clear();
        Run(882);
        EXPECT_TRUE(SOUND_VoiceInUse(h));
        EXPECT_EQ(dev_->Output().back(), 0);
        *flag = 1;
        Run(882);                          // the update after the next 10 ms restores it
        EXPECT_EQ(dev_->Output().back(), 8192);
    }
    SOUND_StopGameSounds();
    EXPECT_FALSE(SOUND_VoiceInUse(h));
}

TEST_F(SoundTest, FourBusyBuffersMakeTheFifthPlayRestartOne)
{
    int id = Add("SND_LOOP", SNDT_Wav(1, 44100, 16, SNDT_Ramp16(1000, 3)));
    std::vector<Buffer*> seen;
    for (int i = 0; i < 4; i++) {
        int h = SOUND_Play(id, true, -1, 1.0f, 0.0f);
        ASSERT_NE(h, 0);
        seen.push_back(SOUND_VoiceBuffer(h));
        Run(100);
    }
    for (int i = 0; i < 4; i++)
        for (int k = i + 1; k < 4; k++) EXPECT_NE(seen[i], seen[k]);
    // Four busy looping buffers are all in use, so the fifth play takes one of them and rewinds it
    // to 0. The fifth voice still counts separately, which makes 5 voices in use.
    int h5 = SOUND_Play(id, true, -1, 1.0f, 0.0f);
    Buffer* fifth = SOUND_VoiceBuffer(h5);
    EXPECT_NE(std::find(seen.begin(), seen.end(), fifth), seen.end());
    uint32_t play = 1;
    fifth->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(SOUND_VoicesInUse(), 5);

    // A stale handle is ignored; the 51st voice is dropped.
    SOUND_Stop(h5);
    SOUND_Stop(h5);
    SOUND_SetVolume(0.1f, h5);
    EXPECT_EQ(SOUND_VoicesInUse(), 4);
    // Filling up to SOUND_MaxVoices succeeds, and the next play returns 0.
    for (int i = 0; i < SOUND_MaxVoices - 4; i++) EXPECT_NE(SOUND_Play(id, true, -1, 1.0f, 0.0f), 0);
    EXPECT_EQ(SOUND_Play(id, true, -1, 1.0f, 0.0f), 0);
}

TEST_F(SoundTest, LostBufferIsRestoredAndRefilledOnPlay)
{
    std::vector<uint8_t> pcm = SNDT_Ramp16(2000, 7);
    int id = Add("SND_RAMP", SNDT_Wav(1, 44100, 16, pcm));
    SOUND_SetSoundVolume(1.0f);
    SOUND_Play(id, false, -1, 1.0f, 0.0f);
    Run(441);
    dev_->LoseBuffers();
    // The update that sees the lost buffer frees its voice.
    Run(441);                                  // the lost voice is freed
    EXPECT_EQ(SOUND_VoicesInUse(), 0);
    dev_->Output().clear();
    // The play restores the buffer and refills it. The check below samples every 97th frame
    // against the ramp's i × 7.
    int h = SOUND_Play(id, false, -1, 1.0f, 0.0f);
    ASSERT_NE(h, 0);
    dev_->Advance(1996);                       // the last 4 frames are the WAV's 8-byte tail
    for (int i = 0; i < 1996; i += 97) EXPECT_EQ(Left(dev_->Output(), i), (int16_t)(i * 7)) << i;
}

TEST_F(SoundTest, OneShotsFreeTheirVoiceAndFadesStopAtZero)
{
    int id = Add("SND_SHORT", SNDT_Wav(1, 44100, 16, SNDT_Ramp16(300, 1)));
    int once = SOUND_Play(id, false, -1, 1.0f, 0.0f);
    int loop = SOUND_Play(id, true, -1, 1.0f, 0.0f);
    // The fade to zero lasts 0.05 s, which is 2205 frames.
    SOUND_FadeTo(0.0f, 0.05f, loop);
    // After 441 frames, the 300-frame one-shot has ended and freed its voice, while the fading
    // loop is still running.
    Run(441);
    EXPECT_FALSE(SOUND_VoiceInUse(once));
    EXPECT_TRUE(SOUND_VoiceInUse(loop));
    // The extra 2205 frames cover the whole fade, so the loop stops when it reaches zero.
    Run(441 * 5);
    EXPECT_FALSE(SOUND_VoiceInUse(loop));
}

TEST_F(SoundTest, NoDeviceOrNoSoundMakesEveryCallInert)
{
    SOUND_ResetForTests();
    // The device creation fails, which leaves SOUND_NoSound set and makes each of the calls that
    // follow return 0 or do nothing.
    SND_SetManualCreateResult(SND_NODRIVER);
    EXPECT_FALSE(SOUND_Init());
    EXPECT_TRUE(SOUND_NoSound);
    std::string wav = SNDT_Wav(1, 22050, 16, SNDT_Ramp16(10, 1));
    EXPECT_EQ(Add("SND_X", wav), 0);
    EXPECT_EQ(SOUND_Play(3, false, -1, 1.0f, 0.0f), 0);
    SOUND_Update();
    MUSIC_Select("MUS_TITLE", true);
    SOUND_Shutdown();
    EXPECT_FALSE(APP_Quit);
    EXPECT_STREQ(ERR_Context(), "DSU01");

    SOUND_ResetForTests();
    SND_SetManualCreateResult(SND_OK);
    // Even with a working device, CFG_NoSound keeps sound off.
    CFG_NoSound = 1;
    EXPECT_FALSE(SOUND_Init());
    EXPECT_EQ(Add("SND_X", wav), 0);
    CFG_NoSound = 0;

    std::string log = CloseAndReadLog();
    // Both the device error and the manager error are logged under their own codes.
    EXPECT_NE(log.find("DSU01 : DirectSoundCreate8 : SND_NODRIVER"), std::string::npos);
    EXPECT_NE(log.find("SND01 : Failed to Initialise SoundManager : SND_NODRIVER"), std::string::npos);
}

TEST_F(SoundTest, MinimisingSilencesBeforeThePumpWaits)
{
    int id = Add("SND_HUM", SNDT_Wav(1, 44100, 16, SNDT_Ramp16(44100, 0)));
    int h = SOUND_Play(id, true, -1, 1.0f, 0.0f);
    SOUND_Update();
    ASSERT_LT(SOUND_VoiceAttenuation(h), 1.0f);
    ASSERT_TRUE(APP_CreateWindow());
    os::Message m{};
    m.msg = os::MSG_SIZE;
    m.wParam = os::SIZE_MINIMIZED;
    // A minimise message is queued, and APP_PumpMessages handles it.
    os::FAKE_PushMessage(m);
    APP_PumpMessages();                       // handles the minimise, then would wait
    // Sound is silenced by the time the pump returns, but the voice is kept.
    EXPECT_EQ(SOUND_VoiceAttenuation(h), 1.0f);
    EXPECT_TRUE(SOUND_VoiceInUse(h));
    // APP_Active is set back to 1 so later tests start with it on.
    APP_Active = 1;
}

TEST_F(SoundTest, GameSoundsPlayByNameAndLeavingPlayKeepsInterfaceSounds)
{
    std::string wav = SNDT_Wav(1, 44100, 16, SNDT_Ramp16(44100, 0));
    Add("SND_B_LAND", wav);
    Add("SND_UI_CLICK", wav);
    SFX_ResetCounts();
    SFX_Play("SND_B_LAND");
    SFX_Play("SND_UI_CLICK");
    // A name missing from the bank still counts in SFX_Total but starts no voice, so three calls
    // give two voices.
    SFX_Play("SND_NOT_THERE");              // counted, silent
    EXPECT_EQ(SOUND_VoicesInUse(), 2);
    EXPECT_EQ(SFX_Total(), 3);
    // Stopping game sounds ends SND_B_LAND and leaves SND_UI_CLICK playing.
    SOUND_StopGameSounds();
    EXPECT_EQ(SOUND_VoicesInUse(), 1);      // the click plays on
}
