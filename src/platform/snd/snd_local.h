// platform/snd local — the software buffers and the state both backends share.
//
// SoftCore owns every buffer of one device, the primary format and the lock. Buffer calls come
// from the game thread; MixLocked comes from the backend (SDL's audio thread or a test's
// Advance) and runs the mixer over the playing buffers.
#pragma once
#include "platform/snd/snd.h"
#include "platform/snd/snd_mixer.h"

#include <memory>
#include <mutex>
#include <vector>

namespace snd {

struct PcmStore {
    std::vector<uint8_t> bytes;
};

class SoftCore;

class SoftBuffer final : public Buffer {
public:
    SoftBuffer(SoftCore* core, uint32_t flags, const Format& format, std::shared_ptr<PcmStore> store,
               bool primary);
    Result Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2,
                uint32_t flags) override;
    Result Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2) override;
    Result Play(uint32_t flags) override;
    Result Stop() override;
    Result GetStatus(uint32_t* status) override;
    Result GetCurrentPosition(uint32_t* play, uint32_t* write) override;
    Result SetCurrentPosition(uint32_t offset) override;
    Result SetVolume(int32_t hundredthsDb) override;
    Result GetVolume(int32_t* out) override;
    Result SetPan(int32_t pan) override;
    Result GetPan(int32_t* out) override;
    Result SetFrequency(uint32_t hz) override;
    Result GetFrequency(uint32_t* out) override;
    Result SetFormat(const Format& format) override;
    Result Restore() override;
    uint32_t Size() const override;
    const Format& GetFormat() const override { return format_; }
    void Release() override;

    void Lose();                        // memory gone (silence) and every call reports lost
    MixChannel channel;                 // what the mixer reads; guarded by the core's lock
    const std::shared_ptr<PcmStore>& Store() const { return store_; }
    uint32_t Flags() const { return flags_; }

private:
    ~SoftBuffer() override = default;
    void UpdateGains();
    SoftCore* core_;
    uint32_t flags_;
    Format format_;
    std::shared_ptr<PcmStore> store_;
    bool primary_;
    bool lost_ = false;
    bool locked_ = false;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    uint32_t frequency_ = 0;            // 0: the format's own rate
};

class SoftCore {
public:
    ~SoftCore();
    Result SetCooperativeLevel(void* window, uint32_t level);
    Result CreateBuffer(const BufferDesc& desc, Buffer** out);
    Result DuplicateBuffer(Buffer* original, Buffer** out);
    Format PrimaryFormat() const;
    int BufferCount() const;
    void MixLocked(int16_t* out, int frames);   // takes the lock, mixes every playing buffer
    void LoseAll();

    std::mutex mutex;
    Format primary = SND_PcmFormat(2, MIX_RATE, 16);
    std::vector<SoftBuffer*> buffers;           // secondary buffers, in creation order

private:
    std::vector<MixChannel*> playing_;
    MixMaster master_;
    std::vector<int32_t> acc_;
};

bool SND_ValidFormat(const Format& f);

} // namespace snd
