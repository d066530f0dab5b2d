// CReverbNetwork: the late-reverberation core of the reverb, three tanks and a feedback matrix.
//
// Every input sample of a channel goes into all three tanks (CReverbTank); the tanks' feedback
// taps are mixed by a fixed 3 x 3 matrix that depends on the reverb type and fed back, each
// through its tank's damping filter; a channel's output is the sum of the three tanks' output
// taps. Types 1 and 2 run all three tanks (configuration A), type 3 disables the third
// (configuration B); the type also selects the matrix. The configuration's delays follow the
// sample rate: a new rate applies the current configuration again.
//
// Per sample the owner calls processLeft, outputLeft, processRight, outputRight; or per block
// processBlockLeft and processBlockRight (the channels share nothing).
#pragma once

#include <cstdint>

#include "dsp/effects/CReverbTank.h"

class CReverbNetwork
{
public:
    static constexpr int32_t kTankCount = 3;

    CReverbNetwork() = default;
    CReverbNetwork(const CReverbNetwork&) = delete;
    CReverbNetwork& operator=(const CReverbNetwork&) = delete;
    ~CReverbNetwork() = default;

    // Answers 0, or 1 when a tank's lines cannot be allocated. Starts at type 2 (configuration A).
    int32_t init(float sampleRate);
    void setSampleRate(float sampleRate);
    void free();
    void clear();
    void setDamping(float a, float b);
    // A type equal to the stored one changes nothing; otherwise it is stored and types 1 and 2
    // apply configuration A, type 3 configuration B. Other types keep the configuration and feed
    // nothing back.
    void setType(int32_t type);

    // Before a block of `count` samples: brings the stretches of the lines it reaches into the
    // cache (see CReverbTank::prefetch).
    void prefetch(int32_t count) const
    {
        for (const CReverbTank& t : tanks_) t.prefetch(count);
    }
    // A block of one channel: out[j] is what outputLeft (outputRight) gives after
    // processLeft(in[j]) (processRight), sample after sample; in and out may be the same buffer.
    void processBlockLeft(const float* in, float* out, int32_t count);
    void processBlockRight(const float* in, float* out, int32_t count);
    void processLeft(float x);
    void processRight(float x);
    float outputLeft() const
    {
        return static_cast<float>(static_cast<double>(tanks_[0].outputLeft()) +
                                  tanks_[1].outputLeft() + tanks_[2].outputLeft());
    }
    float outputRight() const
    {
        return static_cast<float>(static_cast<double>(tanks_[0].outputRight()) +
                                  tanks_[1].outputRight() + tanks_[2].outputRight());
    }

    int32_t type() const { return type_; }
    const CReverbTank& tank(int32_t index) const { return tanks_[index]; }
    int64_t memoryBytes() const;

private:
    enum Configuration : int32_t
    {
        kNone,
        kAllTanks, // A: types 1 and 2
        kTwoTanks  // B: type 3
    };

    void applyConfiguration(Configuration configuration);
    template <int Channel>
    void process(float x);
    template <int Channel>
    void processBlock(const float* in, float* out, int32_t count);

    float sampleRate_ = 44100.0f;
    float samplesPerMs_ = 44.1f;
    CReverbTank tanks_[kTankCount];
    int32_t type_ = 2;
    Configuration configuration_ = kNone;
};
