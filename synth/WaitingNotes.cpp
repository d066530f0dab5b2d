#include "synth/WaitingNotes.h"

#include <algorithm>

WaitingNotes::WaitingNotes()
{
    for (int32_t& channel : owedChannel_) channel = kHeld;
}

void WaitingNotes::press(int32_t key, int32_t velocity, int32_t channel, int64_t at)
{
    if (key < 0 || key >= kKeys || velocity <= 0) return;
    Key& k = keys_[key];
    if (k.velocity > 0)
    {
        // Pressed again: the key moves to the end of the order, and its release is forgotten.
        int32_t at = 0;
        while (order_[at] != key) ++at;
        for (; at + 1 < count_; ++at) order_[at] = order_[at + 1];
        --count_;
        if (k.releaseChannel != kHeld) --heldReleases_;
    }
    order_[count_++] = key;
    k.velocity = velocity;
    k.channel = channel;
    k.releaseChannel = kHeld;
    k.pressedAt = at;
    k.releasedAt = at;
}

bool WaitingNotes::release(int32_t key, int32_t channel, int64_t at)
{
    if (key < 0 || key >= kKeys || keys_[key].velocity <= 0) return false;
    Key& k = keys_[key];
    if (k.releaseChannel == kHeld) ++heldReleases_;
    k.releaseChannel = channel < -1 ? -1 : channel;
    k.releasedAt = at;
    k.releaseSerial = ++serial_;
    return true;
}

bool WaitingNotes::releaseLate(int32_t key, int32_t velocity, int32_t channel, int64_t at)
{
    if (key < 0 || key >= kKeys || lateBy_[key] <= 0) return false;
    const int64_t late = lateBy_[key];
    lateBy_[key] = 0;
    if (velocity > 0) return false;
    owe(key, channel, at + late, ++serial_);
    return true;
}

bool WaitingNotes::holdRelease(int32_t key, int32_t channel, int64_t at)
{
    if (key < 0 || key >= kKeys || pedalCount_ == 0) return false;
    owe(key, channel, at, ++serial_);
    return true;
}

void WaitingNotes::owe(int32_t key, int32_t channel, int64_t at, uint64_t serial)
{
    if (owedChannel_[key] == kHeld)
    {
        ++owedCount_;
        ++heldReleases_;
    }
    owedChannel_[key] = channel < -1 ? -1 : channel;
    owedAt_[key] = at;
    owedSerial_[key] = serial;
}

void WaitingNotes::holdPedal(int32_t channel, int32_t pedal)
{
    if (pedalCount_ == kPedals)
    {
        pedals_[kPedals - 1].channel = channel;
        pedals_[kPedals - 1].state = pedal;
        return;
    }
    pedals_[pedalCount_++] = Pedal{channel, pedal, ++serial_};
}

uint64_t WaitingNotes::firstHeldRelease() const
{
    if (heldReleases_ == 0) return kNoSerial;
    uint64_t first = kNoSerial;
    for (int32_t i = 0; i < count_; ++i)
    {
        const Key& k = keys_[order_[i]];
        if (k.releaseChannel != kHeld) first = std::min(first, k.releaseSerial);
    }
    for (int32_t key = 0; key < kKeys; ++key)
        if (owedChannel_[key] != kHeld) first = std::min(first, owedSerial_[key]);
    return first;
}

void WaitingNotes::dropPedals(int32_t count)
{
    if (count <= 0) return;
    for (int32_t i = count; i < pedalCount_; ++i) pedals_[i - count] = pedals_[i];
    pedalCount_ -= count;
}

void WaitingNotes::clear()
{
    for (int32_t i = 0; i < count_; ++i) keys_[order_[i]] = Key{};
    count_ = 0;
    for (int32_t& channel : owedChannel_) channel = kHeld;
    owedCount_ = 0;
    for (int64_t& late : lateBy_) late = 0;
    heldReleases_ = 0;
    pedalCount_ = 0;
}
