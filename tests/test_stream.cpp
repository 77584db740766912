// Ogg streams and the music player on the manual sound device.
#include "sound_fixture.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Every PCM byte the entry decodes to, once.
std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& ogg)
{
    std::vector<uint8_t> pcm(4 << 20);
    int n = STREAM_DecodeForTests(ogg.data(), (int)ogg.size(), pcm.data(), (int)pcm.size(), false,
                                  nullptr, nullptr);
    EXPECT_GT(n, 0);
    std::vector<int16_t> out((size_t)(n > 0 ? n : 0) / 2);
    std::memcpy(out.data(), pcm.data(), out.size() * 2);
    return out;
}

class StreamTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        SOUND_SetSoundVolume(1.0f);   // kind 0 at volume 1: the device plays the PCM unchanged
        SOUND_SetMusicVolume(1.0f);
    }
    void Register(const char* name, const std::vector<uint8_t>& ogg)
    {
        STREAM_Register(name, ogg.data(), (int)ogg.size());
    }
};

} // namespace

TEST_F(StreamTest, LoopingStreamIsSeamlessAcrossHalvesAndLoops)
{
    std::vector<uint8_t> ogg = SNDT_Ogg(30000, 440.0, 0.5);   // 120000 bytes: loops inside a half
    std::vector<int16_t> once = DecodeAll(ogg);
    ASSERT_EQ(once.size(), 60000u);
    Register("OGG_LOOP", ogg);
    int id = STREAM_Play("SND_LOOP", true, 1.0f);          // found by the part after the prefix
    ASSERT_NE(id, 0);
    const int frames = 44100 * 6;                          // six seconds: many loops, both halves
    Run(frames);
    const std::vector<int16_t>& out = dev_->Output();
    ASSERT_EQ(out.size(), 2u * frames);
    int bad = -1;
    for (size_t i = 0; i < out.size() && bad < 0; i++)
        if (out[i] != once[i % once.size()]) bad = (int)i;
    EXPECT_EQ(bad, -1) << "first difference at sample " << bad;
    EXPECT_TRUE(STREAM_IsPlaying(id));
}

TEST_F(StreamTest, NonLoopingStreamStopsAfterItsEnd)
{
    std::vector<uint8_t> ogg = SNDT_Ogg(22050, 330.0, 0.5);   // half a second, in the first half
    Register("OGG_ONCE", ogg);
    int id = STREAM_Play("OGG_ONCE", false, 1.0f);
    ASSERT_NE(id, 0);
    Run(44100 / 4);
    EXPECT_TRUE(STREAM_IsPlaying(id));
    Run(44100 / 4);
    EXPECT_FALSE(STREAM_IsPlaying(id));   // stopped within 15000 bytes of its end
    EXPECT_EQ(STREAM_Play("OGG_MISSING", false, 1.0f), 0);

    // Broken data is refused, logged, and never read out of bounds.
    std::vector<uint8_t> broken(ogg.begin(), ogg.begin() + 200);
    Register("OGG_BROKEN", broken);
    EXPECT_EQ(STREAM_Play("OGG_BROKEN", true, 1.0f), 0);
    EXPECT_NE(CloseAndReadLog().find("OGG_BROKEN is malformed"), std::string::npos);
}

TEST_F(StreamTest, TitleToArcadeCrossfades)
{
    std::vector<uint8_t> title = SNDT_Ogg(44100, 220.0, 0.3);
    std::vector<uint8_t> level = SNDT_Ogg(44100, 330.0, 0.3);
    Register("OGG_TITLE", title);
    Register("OGG_LEVEL01", level);
    TIM_RealDelta = 0.05f;
    MUSIC_Select("MUS_TITLE", true);
    SOUND_Update();
    int titleId = MUSIC_CurrentStream();
    ASSERT_NE(titleId, 0);
    EXPECT_STREQ(STREAM_Name(titleId), "SND_TITLE");
    for (int i = 0; i < 5; i++) SOUND_Update();           // 0.25 s: the 0.2 s fade-in is done
    EXPECT_EQ(STREAM_FadeLevel(titleId), 1.0f);
    MUSIC_Select("MUS_TITLE", true);                       // the track already playing: nothing
    MUSIC_Select("MUS_PUZZLE", true);                      // not a track: nothing
    EXPECT_STREQ(MUSIC_CurrentTrack(), "MUS_TITLE");
    EXPECT_EQ(MUSIC_CurrentStream(), titleId);

    MUSIC_Select("MUS_ARCADE", true);
    EXPECT_EQ(MUSIC_Delay(), 0.5f);
    SOUND_Update();
    SOUND_Update();
    EXPECT_NEAR(STREAM_FadeLevel(titleId), 0.8f, 1e-4);    // 0.1 s of a 0.5 s fade out
    int arcade = 0;
    float waited = 0.1f;
    while (!(arcade = MUSIC_CurrentStream()) && waited < 2.0f) {
        SOUND_Update();
        waited += 0.05f;
    }
    EXPECT_NEAR(waited, 0.55f, 0.051f);                    // 0.5 s of delay, then the next update
    EXPECT_STREQ(STREAM_Name(arcade), "SND_LEVEL01");
    EXPECT_EQ(STREAM_FadeLevel(arcade), 0.0f);
    EXPECT_FALSE(STREAM_IsPlaying(titleId) && std::string(STREAM_Name(titleId)) == "SND_TITLE");
    for (int i = 0; i < 4; i++) SOUND_Update();
    EXPECT_NEAR(STREAM_FadeLevel(arcade), 1.0f, 1e-4);     // in over 0.2 s
    EXPECT_EQ(STREAM_Attenuation(arcade), 0.0f);           // track volume 1.0 at music volume 1

    MUSIC_Select(nullptr, true);                           // fades out and stops
    for (int i = 0; i < 12; i++) SOUND_Update();
    EXPECT_FALSE(STREAM_IsPlaying(arcade));
    EXPECT_EQ(STREAM_OpenDecodersForTests(), 0);           // both tracks' decoders cleared
}

TEST_F(StreamTest, MusicFollowsTheMusicVolumeAndKeepsLooping)
{
    std::vector<uint8_t> title = SNDT_Ogg(44100, 220.0, 0.5);
    Register("OGG_TITLE", title);
    SOUND_SetSoundVolume(0.0f);
    SOUND_SetMusicVolume(0.5f);
    MUSIC_Select("MUS_TITLE", false);
    Run(44100 * 4);                                        // four loops of the one-second part
    int id = MUSIC_CurrentStream();
    ASSERT_NE(id, 0);
    EXPECT_TRUE(STREAM_IsPlaying(id));
    EXPECT_NEAR(STREAM_Attenuation(id), (1 - std::sin(0.5 * M_PI / 2)) / 2, 1e-4);
    SOUND_SetMusicVolume(0.0f);
    Run(441);
    EXPECT_EQ(STREAM_Attenuation(id), 1.0f);
    EXPECT_TRUE(STREAM_IsPlaying(id));
}

TEST_F(StreamTest, LostStreamBufferIsRestoredAndRefilled)
{
    std::vector<uint8_t> ogg = SNDT_Ogg(44100, 440.0, 0.5);
    Register("OGG_LOOP", ogg);
    int id = STREAM_Play("SND_LOOP", true, 1.0f);
    ASSERT_NE(id, 0);
    Run(44100);
    dev_->LoseBuffers();
    dev_->Output().clear();
    Run(441);                                  // the update restores, refills and restarts it
    EXPECT_TRUE(STREAM_IsPlaying(id));
    dev_->Output().clear();
    Run(44100);
    int16_t peak = 0;
    for (int16_t v : dev_->Output()) peak = std::max<int16_t>(peak, (int16_t)std::abs(v));
    EXPECT_GT(peak, 8000);                     // the tone again, not the lost (silent) memory
}
