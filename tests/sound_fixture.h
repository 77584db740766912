// Sound test helpers: WAV entries and small Ogg Vorbis files made in memory, and a fixture that
// runs the sound bank on the manual sound device with the window usable and a fixed frame time.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "audio/music.h"
#include "audio/sound.h"
#include "audio/stream.h"
#include "core/appflags.h"
#include "core/clock.h"
#include "core/err.h"
#include "core/settings.h"
#include "platform/snd/snd.h"
#include "render/device.h"
#include "test_support.h"

// A canonical 44-byte-header WAV. The data-size field holds the PCM size + 8, as the sound
// bank reads it.
inline std::string SNDT_Wav(int channels, int rate, int bits, const std::vector<uint8_t>& pcm)
{
    std::string w(44, '\0');
    auto put16 = [&](size_t at, uint32_t v) { w[at] = (char)v; w[at + 1] = (char)(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    std::memcpy(&w[0], "RIFF", 4);
    put32(4, (uint32_t)(36 + pcm.size()));
    std::memcpy(&w[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, (uint32_t)channels);
    put32(24, (uint32_t)rate);
    put32(28, (uint32_t)(rate * channels * bits / 8));
    put16(32, (uint32_t)(channels * bits / 8));
    put16(34, (uint32_t)bits);
    std::memcpy(&w[36], "data", 4);
    put32(40, (uint32_t)pcm.size() + 8);
    w.append((const char*)pcm.data(), pcm.size());
    return w;
}

// 16-bit mono PCM: a ramp from 0 up by step per frame.
inline std::vector<uint8_t> SNDT_Ramp16(int frames, int step)
{
    std::vector<uint8_t> pcm(2 * (size_t)frames);
    for (int i = 0; i < frames; i++) {
        int16_t v = (int16_t)(i * step);
        std::memcpy(&pcm[2 * (size_t)i], &v, 2);
    }
    return pcm;
}

// Ogg Vorbis of a stereo sine (frequency hz, amplitude 0..1) lasting frames at 44.1 kHz.
inline std::vector<uint8_t> SNDT_Ogg(int frames, double hz, double amplitude)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 2, 44100, 0.4f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    std::vector<uint8_t> out;
    auto put = [&](const ogg_page& pg) {
        out.insert(out.end(), pg.header, pg.header + pg.header_len);
        out.insert(out.end(), pg.body, pg.body + pg.body_len);
    };
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) put(pg);
    int done = 0;
    while (done <= frames) {
        int n = frames - done < 1024 ? frames - done : 1024;
        float** buf = vorbis_analysis_buffer(&vd, 1024);
        for (int i = 0; i < n; i++) {
            float v = (float)(amplitude * std::sin(2 * M_PI * hz * (done + i) / 44100.0));
            buf[0][i] = v;
            buf[1][i] = v;
        }
        vorbis_analysis_wrote(&vd, n);
        done += n == 0 ? 1 : n;
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg)) put(pg);
            }
        }
    }
    while (ogg_stream_flush(&os, &pg)) put(pg);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

class SoundTest : public LoggedTest {
protected:
    void SetUp() override
    {
        OpenLogIn("sound-test");
        ERR_ResetForTests();
        SOUND_ResetForTests();
        snd::SND_SetManualCreateResult(snd::SND_OK);
        snd::SND_SetFactory(snd::SND_ManualFactory);
        APP_Focused = APP_Active = APP_DeviceReady = 1;
        APP_Quit = 0;
        DEV_Lost = 0;
        CFG_NoSound = 0;
        CFG_Mute = 0;
        TIM_RealDelta = 0.01f;
        ASSERT_TRUE(SOUND_Init());
        dev_ = snd::SND_LastManualDevice();
        ASSERT_NE(dev_, nullptr);
    }
    void TearDown() override
    {
        SOUND_ResetForTests();
        snd::SND_SetFactory(nullptr);
        snd::SND_SetManualCreateResult(snd::SND_OK);
        APP_Quit = 0;
        LoggedTest::TearDown();
    }
    int Add(const char* name, const std::string& wav)
    {
        return SOUND_AddSample(name, (const uint8_t*)wav.data(), (int)wav.size());
    }
    // Plays frames in steps of 10 ms with a sound update after each, as the main loop would.
    void Run(int frames, int chunk = 441)
    {
        while (frames > 0) {
            int n = frames < chunk ? frames : chunk;
            dev_->Advance(n);
            SOUND_Update();
            frames -= n;
        }
    }
    snd::ManualSoundDevice* dev_ = nullptr;
};
