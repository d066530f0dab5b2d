// OnOffFade: the crossfade of an effect that is switched on or off while it sounds.
//
// A switch starts a fade of the effect's share from 0 towards 1.1 (on) or from 1 towards -0.1
// (off), one one-pole step per internal block; the fade ends when the level leaves 0..1, so that
// it takes about a quarter of a second whatever the coefficient's rounding. A switch during a
// fade is ignored. The effect renders each block with the level of the fade at its start and
// then advances the fade; a completed fade-out is the effect's cue to empty its memory.
//
// Used by the delay and the phaser: init, setCoefficient when the rate changes, request from
// setOn, and per block fading/on/level, then advance.
#pragma once

#include <cstdint>

class OnOffFade
{
public:
    // What a block's advance ended.
    enum Step : int32_t
    {
        kGoing,    // no fade, or a fade that goes on
        kFadedIn,  // the effect is on now
        kFadedOut, // the effect is off now
    };

    // Off, not fading, level 1.
    void init()
    {
        target_ = 1.0f;
        level_ = 1.0f;
        fading_ = 0;
        on_ = 0;
    }
    void setCoefficient(float coefficient) { coefficient_ = coefficient; }

    void request(int32_t on)
    {
        if (on == on_ || fading_) return;
        fading_ = 1;
        target_ = on ? kInTarget : kOutTarget;
        level_ = on ? 0.0f : 1.0f;
    }

    // The on state when `requested` equals it, else 1 (a fade runs or is about to).
    int32_t isActive(int32_t requested) const { return requested == on_ ? on_ : 1; }
    bool on() const { return on_ != 0; }
    bool fading() const { return fading_ != 0; }
    float level() const { return level_; }

    // One block's step of a running fade.
    Step advance()
    {
        if (!fading_) return kGoing;
        level_ += (target_ - level_) * coefficient_;
        if (level_ < 0.0f)
        {
            fading_ = 0;
            on_ = 0;
            return kFadedOut;
        }
        if (level_ > 1.0f)
        {
            fading_ = 0;
            on_ = 1;
            return kFadedIn;
        }
        return kGoing;
    }

private:
    static constexpr float kInTarget = 1.1f;
    static constexpr float kOutTarget = -0.1f;

    float coefficient_ = 0.0f;
    float target_ = 1.0f;
    float level_ = 1.0f;
    int32_t fading_ = 0;
    int32_t on_ = 0;
};
