// platform/snd SDL backend — SDL2 audio output at 44.1 kHz stereo 16-bit. The callback runs on
// SDL's audio thread: it takes the buffer lock and runs the mixer, nothing else.
#include "platform/snd/snd_local.h"

#include <SDL.h>

namespace snd {

namespace {

class SdlSoundDevice final : public Device {
public:
    ~SdlSoundDevice() override
    {
        if (device_) SDL_CloseAudioDevice(device_);   // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    Result Open()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SND_NODRIVER;
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = MIX_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = Callback;
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);   // SDL converts if it must
        if (!device_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return SND_NODRIVER;
        }
        SDL_PauseAudioDevice(device_, 0);
        return SND_OK;
    }
    Result SetCooperativeLevel(void* window, uint32_t level) override
    {
        return core_.SetCooperativeLevel(window, level);
    }
    Result CreateBuffer(const BufferDesc& desc, Buffer** out) override { return core_.CreateBuffer(desc, out); }
    Result DuplicateBuffer(Buffer* original, Buffer** out) override
    {
        return core_.DuplicateBuffer(original, out);
    }
    Format PrimaryFormat() const override { return core_.PrimaryFormat(); }
    int BufferCount() const override { return core_.BufferCount(); }

private:
    static void Callback(void* user, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlSoundDevice*>(user);
        self->core_.MixLocked(reinterpret_cast<int16_t*>(stream), len / 4);
    }
    SoftCore core_;
    SDL_AudioDeviceID device_ = 0;
};

} // namespace

Result SND_CreateSdlDevice(Device** out)
{
    if (!out) return SND_INVALIDARG;
    *out = nullptr;
    auto* d = new SdlSoundDevice();
    Result r = d->Open();
    if (SND_Failed(r)) {
        delete d;
        return r;
    }
    *out = d;
    return SND_OK;
}

} // namespace snd
