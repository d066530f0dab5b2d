#include "synth/WaitingNotes.h"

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
        // Pressed again: the key moves to the end of the order.
        int32_t at = 0;
        while (order_[at] != key) ++at;
        for (; at + 1 < count_; ++at) order_[at] = order_[at + 1];
        --count_;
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
    k.releaseChannel = channel < -1 ? -1 : channel;
    k.releasedAt = at;
    return true;
}

bool WaitingNotes::releaseLate(int32_t key, int32_t velocity, int32_t channel, int64_t at)
{
    if (key < 0 || key >= kKeys || lateBy_[key] <= 0) return false;
    const int64_t late = lateBy_[key];
    lateBy_[key] = 0;
    if (velocity > 0) return false;
    if (owedChannel_[key] == kHeld) ++owedCount_;
    owedChannel_[key] = channel < -1 ? -1 : channel;
    owedAt_[key] = at + late;
    return true;
}

void WaitingNotes::clear()
{
    for (int32_t i = 0; i < count_; ++i) keys_[order_[i]] = Key{};
    count_ = 0;
    for (int32_t& channel : owedChannel_) channel = kHeld;
    owedCount_ = 0;
    for (int64_t& late : lateBy_) late = 0;
}
