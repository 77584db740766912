// platform/snd — software buffers, result names, the factory and the manual backend.
#include "platform/snd/snd_local.h"

#include <algorithm>
#include <cstring>

namespace snd {

// ---- Names and formats ----

const char* SND_ResultName(Result r)
{
    switch (r) {
    case SND_OK: return "SND_OK";
    case SND_FAIL: return "SND_FAIL";
    case SND_INVALIDARG: return "SND_INVALIDARG";
    case SND_NODRIVER: return "SND_NODRIVER";
    case SND_BUFFERLOST: return "SND_BUFFERLOST";
    case SND_OUTOFMEMORY: return "SND_OUTOFMEMORY";
    case SND_NOTINITIALIZED: return "SND_NOTINITIALIZED";
    case SND_BADFORMAT: return "SND_BADFORMAT";
    case SND_CONTROLUNAVAIL: return "SND_CONTROLUNAVAIL";
    case SND_INVALIDCALL: return "SND_INVALIDCALL";
    default: return "SND_UNKNOWN";
    }
}

// Nothing is checked here. Example: stereo, 22050 Hz, 16 bits gives blockAlign 4 and
// bytesPerSecond 88200.
Format SND_PcmFormat(int channels, int rate, int bits)
{
    Format f;
    f.tag = FORMAT_PCM;
    f.channels = (uint16_t)channels;
    f.rate = (uint32_t)rate;
    f.bits = (uint16_t)bits;
    f.blockAlign = (uint16_t)(channels * bits / 8);
    f.bytesPerSecond = f.rate * f.blockAlign;
    return f;
}

// blockAlign must agree with channels and bits, while bytesPerSecond is not looked at.
bool SND_ValidFormat(const Format& f)
{
    return f.tag == FORMAT_PCM && (f.channels == 1 || f.channels == 2) &&
           (f.bits == 8 || f.bits == 16) && f.rate >= FREQUENCY_MIN && f.rate <= FREQUENCY_MAX &&
           f.blockAlign == f.channels * f.bits / 8;
}

// ---- SoftBuffer ----

SoftBuffer::SoftBuffer(SoftCore* core, uint32_t flags, const Format& format,
                       std::shared_ptr<PcmStore> store, bool primary)
    : core_(core), flags_(flags), format_(format), store_(std::move(store)), primary_(primary)
{
    // A primary buffer has no PCM, so its channel stays empty and never plays. A secondary
    // buffer's channel points straight into the shared store, which depends on the store keeping
    // its size.
    if (!primary_) {
        channel.pcm = store_->bytes.data();
        channel.frames = (uint32_t)(store_->bytes.size() / format_.blockAlign);
        channel.channels = format_.channels;
        channel.bits = format_.bits;
        channel.step = MIX_Step(format_.rate);
    }
}

uint32_t SoftBuffer::Size() const
{
    // The 0 for a primary buffer is what makes DuplicateBuffer refuse it.
    return primary_ ? 0 : (uint32_t)store_->bytes.size();
}

void SoftBuffer::UpdateGains()
{
    // Only the targets change. The mixer glides from the current gains to them, so a volume or pan
    // change never jumps.
    MIX_SetGains(channel, volume_, pan_);
}

Result SoftBuffer::Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2,
                        uint32_t* n2, uint32_t flags)
{
    // These checks need no lock, because flags, the pointers and the primary mark never change
    // under the mixer.
    if (primary_ || !p1 || !n1) return SND_INVALIDARG;
    std::lock_guard<std::mutex> g(core_->mutex);
    if (lost_) return SND_BUFFERLOST;
    uint32_t size = (uint32_t)store_->bytes.size();
    if (flags & LOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    // Example: size 1000, offset 900, bytes 300 gives a first region of 100 bytes at 900 and a
    // second of 200 bytes at the start.
    if (offset >= size || bytes == 0 || bytes > size) return SND_INVALIDARG;
    uint8_t* base = store_->bytes.data();
    uint32_t first = std::min(bytes, size - offset);
    *p1 = base + offset;
    *n1 = first;
    if (p2) *p2 = bytes > first ? base : nullptr;
    if (n2) *n2 = bytes > first ? bytes - first : 0;
    // A region that wraps needs both second outputs to report its second part.
    if (bytes > first && (!p2 || !n2)) return SND_INVALIDARG;
    // The regions point into the live store, which the mixer reads, and no copy is made. locked_
    // only pairs this call with Unlock.
    locked_ = true;
    return SND_OK;
}

Result SoftBuffer::Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2)
{
    std::lock_guard<std::mutex> g(core_->mutex);
    // An Unlock without a Lock fails. The pointers and sizes passed in are not used.
    if (!locked_) return SND_INVALIDCALL;
    locked_ = false;
    return SND_OK;
}

Result SoftBuffer::Play(uint32_t flags)
{
    if (primary_) return SND_INVALIDCALL;
    std::lock_guard<std::mutex> g(core_->mutex);
    if (lost_) return SND_BUFFERLOST;
    channel.looping = (flags & PLAY_LOOPING) != 0;
    uint64_t end = (uint64_t)channel.frames << 32;
    // A one-shot that ran to its end starts again from the top.
    if (channel.pos >= end) channel.pos = 0;   // a finished one-shot starts again from the top
    // A buffer that was stopped, or is gliding out, takes its volume and pan at once. One still
    // playing keeps its current glide.
    if (!channel.playing || channel.stopping) {
        // A new sound starts at its own volume (a stop's glide left the targets at silence).
        UpdateGains();
        MIX_SnapGains(channel);
        channel.stopping = false;
    }
    // A buffer of zero frames never counts as playing.
    channel.playing = channel.frames > 0;
    return SND_OK;
}

Result SoftBuffer::Stop()
{
    std::lock_guard<std::mutex> g(core_->mutex);
    MIX_Stop(channel);   // a few milliseconds of glide to silence: a stop never clicks
    return SND_OK;
}

Result SoftBuffer::GetStatus(uint32_t* status)
{
    if (!status) return SND_INVALIDARG;
    std::lock_guard<std::mutex> g(core_->mutex);
    uint32_t s = 0;
    // A buffer gliding out after Stop already reports itself stopped, though it still sounds for a
    // few milliseconds.
    if (channel.playing && !channel.stopping) s |= STATUS_PLAYING | (channel.looping ? STATUS_LOOPING : 0);
    if (lost_) s |= STATUS_LOST;
    *status = s;
    return SND_OK;
}

Result SoftBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write)
{
    if (primary_) return SND_INVALIDCALL;
    std::lock_guard<std::mutex> g(core_->mutex);
    if (lost_) return SND_BUFFERLOST;
    uint32_t size = (uint32_t)store_->bytes.size();
    // The play cursor is the whole frame under the position. At the end it is 0 for a loop and the
    // size for a one-shot.
    uint32_t frame = (uint32_t)(channel.pos >> 32);
    if (frame >= channel.frames) frame = channel.looping ? 0 : channel.frames;
    uint32_t p = frame * format_.blockAlign;
    if (p >= size) p = channel.looping ? 0 : size;
    if (play) *play = p;
    // Example: at 22050 Hz, mono, 16-bit the lead is 220 × 2 = 440 bytes. With size 1000 and play
    // at 800, write is 240. A stopped buffer reports write equal to play.
    if (write) {
        // The mixer reads ahead by at most one callback: about 10 ms of the buffer's own frames.
        uint32_t lead = (format_.rate / 100) * format_.blockAlign;
        *write = size ? (uint32_t)(((uint64_t)p + (channel.playing ? lead : 0)) % size) : 0;
    }
    return SND_OK;
}

Result SoftBuffer::SetCurrentPosition(uint32_t offset)
{
    if (primary_) return SND_INVALIDCALL;
    std::lock_guard<std::mutex> g(core_->mutex);
    if (lost_) return SND_BUFFERLOST;
    // An offset equal to the size is allowed and puts the position at the end. It is rounded down
    // to a frame: 7 with blockAlign 4 gives byte 4, and the fraction is cleared.
    if (offset > store_->bytes.size()) return SND_INVALIDARG;
    channel.pos = (uint64_t)(offset / format_.blockAlign) << 32;
    return SND_OK;
}

Result SoftBuffer::SetVolume(int32_t v)
{
    // A missing control flag is reported before a value out of range.
    if (!(flags_ & CAPS_CTRLVOLUME)) return SND_CONTROLUNAVAIL;
    if (v < VOLUME_MIN || v > VOLUME_MAX) return SND_INVALIDARG;
    std::lock_guard<std::mutex> g(core_->mutex);
    volume_ = v;
    UpdateGains();
    return SND_OK;
}

Result SoftBuffer::GetVolume(int32_t* out)
{
    if (!out) return SND_INVALIDARG;
    if (!(flags_ & CAPS_CTRLVOLUME)) return SND_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> g(core_->mutex);
    *out = volume_;
    return SND_OK;
}

Result SoftBuffer::SetPan(int32_t pan)
{
    if (!(flags_ & CAPS_CTRLPAN)) return SND_CONTROLUNAVAIL;
    if (pan < PAN_LEFT || pan > PAN_RIGHT) return SND_INVALIDARG;
    std::lock_guard<std::mutex> g(core_->mutex);
    pan_ = pan;
    UpdateGains();
    return SND_OK;
}

Result SoftBuffer::GetPan(int32_t* out)
{
    if (!out) return SND_INVALIDARG;
    if (!(flags_ & CAPS_CTRLPAN)) return SND_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> g(core_->mutex);
    *out = pan_;
    return SND_OK;
}

Result SoftBuffer::SetFrequency(uint32_t hz)
{
    if (!(flags_ & CAPS_CTRLFREQUENCY)) return SND_CONTROLUNAVAIL;
    // 0 means the buffer's own rate.
    if (hz != 0 && (hz < FREQUENCY_MIN || hz > FREQUENCY_MAX)) return SND_INVALIDARG;
    std::lock_guard<std::mutex> g(core_->mutex);
    frequency_ = hz;
    // Only the step changes and the position is kept, so the pitch shifts without a jump in place.
    channel.step = MIX_Step(hz ? hz : format_.rate);
    return SND_OK;
}

Result SoftBuffer::GetFrequency(uint32_t* out)
{
    if (!out) return SND_INVALIDARG;
    if (!(flags_ & CAPS_CTRLFREQUENCY)) return SND_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> g(core_->mutex);
    *out = frequency_ ? frequency_ : format_.rate;
    return SND_OK;
}

Result SoftBuffer::SetFormat(const Format& format)
{
    // Only the primary buffer takes a format. It is also stored in the core, so PrimaryFormat and
    // later primary buffers take it.
    if (!primary_) return SND_INVALIDCALL;
    if (!SND_ValidFormat(format)) return SND_BADFORMAT;
    std::lock_guard<std::mutex> g(core_->mutex);
    core_->primary = format;
    format_ = format;
    return SND_OK;
}

Result SoftBuffer::Restore()
{
    std::lock_guard<std::mutex> g(core_->mutex);
    // The store was already filled with silence by Lose. The buffer stays stopped until Play.
    lost_ = false;
    return SND_OK;
}

void SoftBuffer::Lose()
{
    // Runs with the core mutex held by LoseAll. Duplicates share this store, so each of them hears
    // the silence too and marks itself lost in its own turn.
    if (primary_) return;
    lost_ = true;
    channel.playing = false;
    channel.stopping = false;
    std::fill(store_->bytes.begin(), store_->bytes.end(), (uint8_t)(format_.bits == 8 ? 128 : 0));
}

void SoftBuffer::Release()
{
    // The buffer leaves the list under the lock before it is freed, so a mix in progress never
    // reaches freed memory. A primary buffer was never in the list.
    if (!primary_) {
        std::lock_guard<std::mutex> g(core_->mutex);
        auto& list = core_->buffers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    delete this;
}

// ---- SoftCore ----

SoftCore::~SoftCore()
{
    // The list is taken out under the lock, and the buffers are released after it is let go. Each
    // Release locks the same std::mutex, which must not be locked twice by one thread.
    std::vector<SoftBuffer*> left;
    {
        std::lock_guard<std::mutex> g(mutex);
        left.swap(buffers);
    }
    for (SoftBuffer* b : left) b->Release();
}

Result SoftCore::SetCooperativeLevel(void* window, uint32_t level)
{
    // The window is not used, and only the two known levels pass.
    return (level == COOP_NORMAL || level == COOP_PRIORITY) ? SND_OK : SND_INVALIDARG;
}

Result SoftCore::CreateBuffer(const BufferDesc& desc, Buffer** out)
{
    if (!out) return SND_INVALIDARG;
    *out = nullptr;
    // A primary buffer takes the core's current primary format and is not added to the list, so it
    // is never mixed.
    if (desc.flags & CAPS_PRIMARY) {
        if (desc.bytes != 0 || desc.format) return SND_INVALIDARG;
        *out = new SoftBuffer(this, desc.flags, primary, std::make_shared<PcmStore>(), true);
        return SND_OK;
    }
    if (!desc.format) return SND_INVALIDARG;
    if (!SND_ValidFormat(*desc.format)) return SND_BADFORMAT;
    // At least one whole frame, and at most 64 MiB.
    if (desc.bytes < desc.format->blockAlign || desc.bytes > MAX_BUFFER_BYTES) return SND_INVALIDARG;
    auto store = std::make_shared<PcmStore>();
    // Whole frames only; new memory is silence.
    uint32_t bytes = desc.bytes - desc.bytes % desc.format->blockAlign;
    // Silence is 128 for unsigned 8-bit and 0 for signed 16-bit.
    store->bytes.assign(bytes, (uint8_t)(desc.format->bits == 8 ? 128 : 0));
    SoftBuffer* b = new SoftBuffer(this, desc.flags, *desc.format, std::move(store), false);
    // The list is also walked by the mixing thread, so it only changes under the lock.
    std::lock_guard<std::mutex> g(mutex);
    buffers.push_back(b);
    *out = b;
    return SND_OK;
}

Result SoftCore::DuplicateBuffer(Buffer* original, Buffer** out)
{
    if (!out || !original) return SND_INVALIDARG;
    *out = nullptr;
    SoftBuffer* src = static_cast<SoftBuffer*>(original);
    // A size of 0 means a primary buffer. A duplicate gets its own channel, so position, volume,
    // pan and frequency start afresh, while flags, format and PCM are shared.
    if (src->Size() == 0) return SND_INVALIDCALL;
    SoftBuffer* b = new SoftBuffer(this, src->Flags(), src->GetFormat(), src->Store(), false);
    std::lock_guard<std::mutex> g(mutex);
    buffers.push_back(b);
    *out = b;
    return SND_OK;
}

Format SoftCore::PrimaryFormat() const
{
    return primary;
}

int SoftCore::BufferCount() const
{
    // Reads the list size without the lock.
    return (int)buffers.size();
}

// The lock is held for the whole mix, so buffer calls wait until a block is done. playing_ and
// acc_ are reused between calls and only ever grow.
void SoftCore::MixLocked(int16_t* out, int frames)
{
    std::lock_guard<std::mutex> g(mutex);
    playing_.clear();
    for (SoftBuffer* b : buffers)
        if (b->channel.playing) playing_.push_back(&b->channel);
    if (acc_.size() < 2 * (size_t)frames) acc_.resize(2 * (size_t)frames);
    MIX_Run(playing_.data(), (int)playing_.size(), out, frames, acc_.data(), &master_);
}

void SoftCore::LoseAll()
{
    std::lock_guard<std::mutex> g(mutex);
    for (SoftBuffer* b : buffers) b->Lose();
}

// ---- The manual backend ----

namespace {

class ManualDevice final : public ManualSoundDevice {
public:
    ~ManualDevice() override;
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

    void Advance(int frames) override
    {
        // Mixes in blocks of at most 512 frames, the size of chunk_. Advance(1200) mixes 512, 512
        // and then 176.
        constexpr int kChunk = 512;   // as an audio callback would ask
        while (frames > 0) {
            int n = std::min(frames, kChunk);
            core_.MixLocked(chunk_, n);
            // With keep_ false the mix still runs, so positions and status move just as they would
            // when keeping the output.
            if (keep_) output_.insert(output_.end(), chunk_, chunk_ + 2 * n);
            frames -= n;
        }
    }
    std::vector<int16_t>& Output() override { return output_; }
    void LoseBuffers() override { core_.LoseAll(); }
    void SetKeepOutput(bool keep) override { keep_ = keep; }

private:
    SoftCore core_;
    std::vector<int16_t> output_;
    int16_t chunk_[2 * 512];
    bool keep_ = true;
};

// Null means SND_CreateDevice uses the SDL backend.
Factory g_factory = nullptr;
Result g_manualResult = SND_OK;
ManualDevice* g_lastManual = nullptr;

ManualDevice::~ManualDevice()
{
    // Keeps SND_LastManualDevice from handing out a destroyed device.
    if (g_lastManual == this) g_lastManual = nullptr;
}

} // namespace

ManualSoundDevice* SND_CreateManualDevice()
{
    return new ManualDevice();
}

void SND_SetManualCreateResult(Result r)
{
    g_manualResult = r;
}

Result SND_ManualFactory(Device** out)
{
    if (!out) return SND_INVALIDARG;
    *out = nullptr;
    // A failure result stays in force for every later call until SND_OK is set again.
    if (SND_Failed(g_manualResult)) return g_manualResult;
    // Only devices made here are tracked. Those from SND_CreateManualDevice are not.
    g_lastManual = new ManualDevice();
    *out = g_lastManual;
    return SND_OK;
}

ManualSoundDevice* SND_LastManualDevice()
{
    return g_lastManual;
}

void SND_SetFactory(Factory factory)
{
    g_factory = factory;
}

Result SND_CreateDevice(Device** out)
{
    return g_factory ? g_factory(out) : SND_CreateSdlDevice(out);
}

} // namespace snd
