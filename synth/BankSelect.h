// BankSelect: the bank that the next MIDI program change looks in, as bank select (controllers 0
// and 32) on the audio thread and a preset chosen or a state restored on another thread set it.
//
// Both bytes live in one atomic word with a count of the bank selects each byte received, so that
// a program change reads a pair that belongs together, and a choice made on another thread never
// overwrites a bank select that arrived while it was being made: such a choice takes a look at
// the word when it begins (`look`) and sets, when it ends, only the bytes that no bank select
// changed since.
#pragma once

#include <atomic>
#include <cstdint>

class BankSelect
{
public:
    // The word as a choice on another thread first saw it.
    using Look = uint64_t;

    int32_t lsb() const { return field(word_.load(), 0); }
    int32_t msb() const { return field(word_.load(), kMsbShift); }

    // A look's bytes: the bank as it was then.
    static int32_t lsbOf(Look look) { return field(look, 0); }
    static int32_t msbOf(Look look) { return field(look, kMsbShift); }

    // Bank select as MIDI brings it (controller 32, controller 0).
    void receiveLsb(int32_t value) { receive(0, kLsbCountShift, value); }
    void receiveMsb(int32_t value) { receive(kMsbShift, kMsbCountShift, value); }

    Look look() const { return word_.load(); }
    // The bytes of a choice made since `since`; a byte that bank select changed meanwhile stays.
    void choose(Look since, int32_t lsb, int32_t msb)
    {
        uint64_t w = word_.load();
        while (true)
        {
            uint64_t next = w;
            if (count(w, kLsbCountShift) == count(since, kLsbCountShift)) next = with(next, 0, lsb);
            if (count(w, kMsbCountShift) == count(since, kMsbCountShift))
                next = with(next, kMsbShift, msb);
            if (word_.compare_exchange_weak(w, next)) return;
        }
    }
    // Both bytes, whatever came before (the object's set-up).
    void reset(int32_t lsb, int32_t msb) { word_.store(with(with(0, 0, lsb), kMsbShift, msb)); }

private:
    // Each byte is kept in 16 bits, as a signed number (a choice may name no group, -1).
    static constexpr uint64_t kByte = 0xFFFF;
    static constexpr uint64_t kCount = 0xFFFF;
    static constexpr int kMsbShift = 16;
    static constexpr int kLsbCountShift = 32;
    static constexpr int kMsbCountShift = 48;

    static int32_t field(uint64_t w, int shift)
    {
        return static_cast<int16_t>(static_cast<uint16_t>((w >> shift) & kByte));
    }

    static uint64_t count(uint64_t w, int shift) { return (w >> shift) & kCount; }
    static uint64_t with(uint64_t w, int shift, int32_t value)
    {
        return (w & ~(kByte << shift)) | ((static_cast<uint64_t>(value) & kByte) << shift);
    }
    void receive(int shift, int countShift, int32_t value)
    {
        uint64_t w = word_.load();
        while (true)
        {
            const uint64_t counted = (w & ~(kCount << countShift)) |
                                     (((count(w, countShift) + 1) & kCount) << countShift);
            if (word_.compare_exchange_weak(w, with(counted, shift, value))) return;
        }
    }

    std::atomic<uint64_t> word_{0};
};
