// CArpeggiateur, glide, key scaling and controllers: the per-voice glide toward each key, the
// key-scaling, velocity and pressure outputs, and the smoothed performance controllers.
#include "dsp/engine/CArpeggiateur.h"

#include <algorithm>
#include <cmath>

#include "dsp/engine/CArpeggiateurDetail.h"

using namespace arpeggiateur_detail;

// ---------------------------------------------------------------------------------------------
// Glide, key scaling and controllers

float CArpeggiateur::glideRateFor(float time)
{
    // Semitones per block: a time of 1 covers 12.7 semitones in one block, whatever the rate.
    return time > 0.0f ? 127.0f / (10.0f * time) : 1.0f;
}

void CArpeggiateur::setGlide(int32_t voice, float time, int32_t active, int32_t legato,
                             int32_t glissando, int32_t reserved)
{
    (void)reserved;
    const float t = (std::isfinite(time) && time > 0.0f) ? time : 0.0f;
    const auto apply = [&](int32_t v)
    {
        glideActive_[v] = (active && t > 0.0f) ? 1 : 0;
        glissando_[v] = glissando ? 1 : 0;
        glideTime_[v] = t;
        glideRate_[v] = glideRateFor(t);
    };
    if (voice == -1)
        for (int32_t v = 0; v < kVoices; ++v) apply(v);
    else if (voice >= 0 && voice < kVoices)
        apply(voice);
    legato_ = legato ? 1 : 0;
    glideSettingsChanged_ = 1;
}

void CArpeggiateur::setGlideTime(int32_t voice, float time)
{
    if (voice < 0 || voice >= kVoices) return;
    const float t = (std::isfinite(time) && time > 0.0f) ? time : 0.0f;
    glideTime_[voice] = t;
    // The sample-rate form: the voice's time base in blocks stands where the glide setting has
    // 1, so the same time glides fewer semitones a block at a higher rate (5.82 at 96 kHz for a
    // time of 1) until the next glide setting.
    const float blocks = glideTimeBase_[voice] / static_cast<float>(blockLength_);
    glideRate_[voice] = t > 0.0f ? 127.0f / (blocks * 10.0f * t) : 1.0f;
}

void CArpeggiateur::setKeyScalingSelect(int32_t voice, int32_t s0, int32_t s1, int32_t s2,
                                        int32_t s3)
{
    const auto apply = [&](int32_t v)
    {
        glidedSelect_[0][v] = s0;
        glidedSelect_[1][v] = s1;
        glidedSelect_[2][v] = s2;
        glidedSelect_[3][v] = s3;
    };
    if (voice == -1)
        for (int32_t v = 0; v < kVoices; ++v) apply(v);
    else if (voice >= 0 && voice < kVoices)
        apply(voice);
}

void CArpeggiateur::setKeyScaling1(int32_t split, float low, float high)
{
    split_[1] = split ? 1 : 0;
    slopeBelow_[1] = sanitize(low, -1.0e3f, 1.0e3f, 0.0f) * 0.25f;
    slopeAbove_[1] = sanitize(high, -1.0e3f, 1.0e3f, 0.0f) * 0.25f;
}

void CArpeggiateur::setKeyScaling2(int32_t split, float low, float high)
{
    split_[2] = split ? 1 : 0;
    slopeBelow_[2] = sanitize(low, -1.0e3f, 1.0e3f, 0.0f) * 0.25f;
    slopeAbove_[2] = sanitize(high, -1.0e3f, 1.0e3f, 0.0f) * 0.25f;
}

void CArpeggiateur::setPressure(float value, int32_t key, int32_t channel)
{
    if (!acceptsChannel(channel) || !voiceOutputs_) return;
    const float p = sanitize(value, 0.0f, 1.0f, 0.0f);
    if (key == -1)
    {
        for (int32_t i = 0; i < voiceCount_; ++i) voiceOutputs_->pressureTarget[voiceList_[i]] = p;
        return;
    }
    if (key < lowestKey_ || key > highestKey_) return;
    for (int32_t i = 0; i < voiceCount_; ++i)
        if (voiceKey_[voiceList_[i]] == key) voiceOutputs_->pressureTarget[voiceList_[i]] = p;
}

void CArpeggiateur::setChannelPressure(float value, int32_t channel)
{
    if (acceptsChannel(channel)) channelPressureTarget_ = sanitize(value, 0.0f, 1.0f, 0.0f);
}

void CArpeggiateur::setModWheel(float value, int32_t channel)
{
    if (acceptsChannel(channel)) modWheelTarget_ = sanitize(value, 0.0f, 1.0f, 0.0f);
}

void CArpeggiateur::setPitchBend(float value, int32_t channel)
{
    if (acceptsChannel(channel)) pitchBendTarget_ = sanitize(value, -1.0f, 1.0f, 0.0f);
}

void CArpeggiateur::setExpression(float value, int32_t channel)
{
    if (acceptsChannel(channel)) expressionTarget_ = sanitize(value, 0.0f, 1.0f, 0.0f);
}

void CArpeggiateur::setAfterRange(float value)
{
    // The poly-pressure outputs are unipolar: a range above 1 would scale them past it.
    if (std::isfinite(value)) afterRange_ = std::clamp(value, 0.0f, 1.0f);
}

void CArpeggiateur::keyScaling(float glided, float target, int32_t voice)
{
    if (!voiceOutputs_ || voice < 0 || voice >= kVoices) return;
    for (int32_t k = 0; k < 4; ++k)
    {
        const float p =
            (sectionGlidedSelect_ == 1 && glidedSelect_[k][voice] == 1) ? glided : target;
        const float slope = (split_[k] && p >= breakpoint_[k]) ? slopeAbove_[k] : slopeBelow_[k];
        const float value = (p - static_cast<float>(breakpoint_[k])) * slope * (1.0f / 12.0f);
        setFirstValue(voiceOutputs_->keyScaling[k][voice], value);
        if (k == 0) setFirst(kPortLastKeyScaling, value);
    }
}

// One of the fast controllers (wheel, expression, channel pressure): 3 ms toward the target,
// snapping once it is close.
void CArpeggiateur::smoothFast(Port p, float& state, float target)
{
    if (ports_[p].held())
    {
        if (float* b = ports_[p].buffer())
        {
            const float c = coefficient3_;
            for (int32_t i = 0; i < blockLength_; ++i)
            {
                if (std::fabs(state - target) > kSnap)
                    state = dsp::flushTiny(state - (state - target) * c);
                else
                    state = target;
                b[i] = state;
            }
        }
        portRunning_[p] = 1;
    }
    else if (portRunning_[p])
    {
        clearPort(p);
        state = target;
        portRunning_[p] = 0;
    }
}

void CArpeggiateur::processControllers()
{
    // Pitch bend: 10 ms while far from the target, 50 ms when close, a jump when there.
    if (ports_[kPortPitchBend].held())
    {
        if (float* b = ports_[kPortPitchBend].buffer())
        {
            const float d = std::fabs(pitchBendState_ - pitchBendTarget_);
            if (d < kSnap)
            {
                pitchBendState_ = pitchBendTarget_;
                std::fill(b, b + blockLength_, pitchBendState_);
            }
            else
            {
                const float c = d > 0.5f ? coefficient10_ : coefficient50_;
                float s = pitchBendState_;
                for (int32_t i = 0; i < blockLength_; ++i)
                {
                    s = dsp::flushTiny(s - (s - pitchBendTarget_) * c);
                    b[i] = s;
                }
                pitchBendState_ = s;
            }
        }
        portRunning_[kPortPitchBend] = 1;
    }
    else if (portRunning_[kPortPitchBend])
    {
        clearPort(kPortPitchBend);
        pitchBendState_ = pitchBendTarget_;
        portRunning_[kPortPitchBend] = 0;
    }

    smoothFast(kPortModWheel, modWheelState_, modWheelTarget_);
    if (ports_[kPortModWheelBipolar].held())
    {
        float* b = ports_[kPortModWheelBipolar].buffer();
        const float* w = ports_[kPortModWheel].buffer();
        if (b && w)
            for (int32_t i = 0; i < blockLength_; ++i) b[i] = 2.0f * w[i] - 1.0f;
        portRunning_[kPortModWheelBipolar] = 1;
    }
    else if (portRunning_[kPortModWheelBipolar])
    {
        clearPort(kPortModWheelBipolar);
        portRunning_[kPortModWheelBipolar] = 0;
    }
    smoothFast(kPortExpression, expressionState_, expressionTarget_);
    smoothFast(kPortChannelPressure, channelPressureState_, channelPressureTarget_);

    if (ports_[kPortSustain].held())
    {
        fill(ports_[kPortSustain], static_cast<float>(sustain_));
        portRunning_[kPortSustain] = 1;
    }
    else if (portRunning_[kPortSustain])
    {
        clearPort(kPortSustain);
        portRunning_[kPortSustain] = 0;
    }
}

void CArpeggiateur::updateGlide()
{
    if (voiceCount_ == 0 || !voiceOutputs_) return;
    KeyboardVoiceOutputs& o = *voiceOutputs_;

    if (glideSettingsChanged_)
    {
        glideSettingsChanged_ = 0;
        if (soundingNotes_ == 0)
        {
            const int32_t v = voiceList_[0];
            voiceKey_[v] = -kRestPitch;
            voiceVelocity_[v] = -1;
            setVoiceGate(v, 0);
        }
    }

    for (int32_t i = 0; i < voiceCount_; ++i)
    {
        const int32_t v = voiceList_[i];
        const int32_t key = voiceKey_[v];
        if (!glideActive_[v])
        {
            if (key < 1) continue;
            glideCurrent_[v] = static_cast<float>(key);
            keyScaling(glideCurrent_[v], glideCurrent_[v], v);
        }
        else
        {
            const float f = static_cast<float>(key >= 1 ? key : -key);
            glideTarget_[v] = f;
            if (key < 1 && std::fabs(glideCurrent_[v] - f) < 0.01f)
            {
                glideCurrent_[v] = f;
                continue;
            }
            float h = glideRate_[v];
            if (!glideInputs_[v].empty())
            {
                float m = 0.0f;
                for (const ModInputEntry& e : glideInputs_[v])
                    m += valueAt(*e.source, 0) * e.amount;
                m = sanitize(m, -0.9f, 1.0f, 0.0f);
                h = 12.7f / (glideTime_[v] * (1.0f + m));
            }
            float c = glideCurrent_[v];
            c = f > c ? std::min(c + h, f) : std::max(c - h, f);
            glideCurrent_[v] = c;
            keyScaling(glissando_[v] ? std::floor(c) : c, f, v);
        }
        if (voiceVelocity_[v] >= 1)
        {
            const float value = static_cast<float>(voiceVelocity_[v]) / 127.0f;
            setFirstValue(o.velocity[v], value);
            setFirst(kPortLastVelocity, value);
        }
    }

    for (int32_t i = 0; i < voiceCount_; ++i)
    {
        const int32_t v = voiceList_[i];
        if (voiceKey_[v] < 1) continue;
        if (o.pressure[v].held())
        {
            const float target = o.pressureTarget[v] * afterRange_;
            float s = o.pressureState[v];
            // A state the smoothing no longer moves (its first step gives it back, sign and
            // all) holds for the whole block.
            const float next = dsp::flushTiny(s - (s - target) * coefficient30_);
            const bool settled = next == s && std::signbit(next) == std::signbit(s);
            if (float* b = o.pressure[v].buffer())
            {
                if (settled)
                    std::fill(b, b + blockLength_, s);
                else
                    for (int32_t n = 0; n < blockLength_; ++n)
                    {
                        s = dsp::flushTiny(s - (s - target) * coefficient30_);
                        b[n] = s;
                    }
            }
            o.pressureState[v] = s;
            o.pressureRunning[v] = 1;
        }
        else if (o.pressureRunning[v])
        {
            o.pressureRunning[v] = 0;
            o.pressureTarget[v] = 0.0f;
            o.pressureState[v] = 0.0f;
            o.pressure[v].clear();
        }
    }
}
