/*
 * Turns frequency, gain, Q and type requests into one or two main second-order sections, optional
 * post sections and, when table matching is on, an FIR correction added to the main output. The
 * correction taps are the difference between two responses: a reference response, designed at four
 * times the rate, driven by a windowed sinc and read every fourth point, and the main sections'
 * own impulse response. process takes over changed requests and advances a design state machine by
 * one step per call. It then filters the input in parts read from a double-written ring, so the
 * convolution can look back past a part's start. New coefficients and output gain glide toward
 * their targets sample by sample, and new taps crossfade against the old ones, all with one
 * rate-derived glide coefficient. init must come first and free releases what it allocated;
 * setters go between process calls; designNow completes a design at once; reset clears the filter
 * memories.
 */
#include "dsp/voice/CMatchedFilter.h"

#include "dsp/common/DspMath.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{

// Divides the feedback and feed-forward coefficients by a0, giving the five-value form the run
// sections use, in which a0 is taken as 1.
CMatchedFilter::Coefficients normalised(const CMatchedFilter::Section& s)
{
    return CMatchedFilter::Coefficients{s.a1 / s.a0, s.a2 / s.a0, s.b0 / s.a0, s.b1 / s.a0,
                                        s.b2 / s.a0};
}

// Resets the section to its default value; the designs use it for a zero gain, a disabled section
// or a non-finite result.
void passThrough(CMatchedFilter::Section& s)
{
    s = CMatchedFilter::Section{};
}

// True only when all six coefficients are finite and a0 is non-zero, which is the condition under
// which normalising by a0 is defined.
bool finiteSection(const CMatchedFilter::Section& s)
{
    return std::isfinite(s.a0) && std::isfinite(s.a1) && std::isfinite(s.a2) &&
           std::isfinite(s.b0) && std::isfinite(s.b1) && std::isfinite(s.b2) && s.a0 != 0.0;
}

// The trailing () value-initialises every element to 0, and nothrow makes a failed allocation
// answer null, which init checks instead of catching an exception.
float* allocateZeroed(int32_t n)
{
    return new (std::nothrow) float[static_cast<size_t>(n)]();
}
} // namespace

// Answers 0 on success. It answers 1 when any buffer could not be allocated, after freeing the
// ones that were; the filter is then uninitialised and process does nothing. Earlier buffers are
// released first, so init may be called again to re-prepare.
int32_t CMatchedFilter::init(float sampleRate, int32_t blockLength)
{
    free();
    // The block length is held to 1..65536, and the ring holds one block plus kRingMargin samples;
    // it is allocated twice over (2 * ringLength_ floats) for the double write.
    blockLength_ = std::clamp(blockLength, 1, 1 << 16);
    ringLength_ = blockLength_ + kRingMargin;
    impulse_ = allocateZeroed(kMaxCorrectionLength);
    reference_ = allocateZeroed(kMaxReferenceLength);
    sinc_ = allocateZeroed(kMaxReferenceLength);
    taps_[0] = allocateZeroed(kMaxCorrectionLength);
    taps_[1] = allocateZeroed(kMaxCorrectionLength);
    window_ = allocateZeroed(kMaxCorrectionLength);
    ring_ = allocateZeroed(2 * ringLength_);
    if (!impulse_ || !reference_ || !sinc_ || !taps_[0] || !taps_[1] || !window_ || !ring_)
    {
        free();
        return 1;
    }
    // An invalid rate falls back to 44100 here, because setSampleRate on its own would ignore it
    // and keep the previous rate.
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)) sampleRate = 44100.0f;
    setSampleRate(sampleRate);

    // The product of the two level gains is 10^0.225, about 1.68; it scales the first-order
    // numerators when levelFlag_ is set.
    levelGain1_ = static_cast<float>(std::pow(10.0, 0.15));
    levelGain2_ = static_cast<float>(std::pow(10.0, 0.075));
    lookup_ = FilterDesignLookup{};
    lookup_.rateRatio = sampleRate_ / 44100.0f;
    lookup_.sampleRate = sampleRate_;
    lookup_.tableMatching = 0;
    lookup_.sectionEnable = 1;
    committedSectionEnable_ = 1;
    mainStageRunning_ = 0;
    // Starting state is type 7 at 1000 Hz, Q 0.7 and gain 1. The applied values equal the
    // requests, so the first process call sees no change; the designState_ of 0 set below still
    // makes it run a first design.
    type_ = activeType_ = 7;
    typeChanged_ = 0;
    requestedQ_ = lookup_.appliedQ = 0.7f;
    requestedFrequency_ = lookup_.appliedFrequency = 1000.0f;
    requestedGain_ = lookup_.appliedGain = 1.0f;
    matchedDesign_ = 1;
    lookup_.main = lookup_.reference = FilterParameterSet{0.7f, 0.7f, 1000.0f, 1.0f, 7};
    levelFlag_ = 0;
    denormalMain_ = denormalCorrection_ = denormalPost_ = 0;
    lookup_.sincCentre = 0.5f;
    for (RunSection& s : run_) s = RunSection{};
    for (Section& s : designed_) s = Section{};
    postInUse_ = secondSection_ = secondReference_ = 0;
    committedPostInUse_ = committedSecondSection_ = 0;
    designedOutputGain_ = committedOutputGain_ = runningOutputGain_ = 1.0f;
    // Before the first lookup: no correction, the shortest sinc, no flat part.
    designedLength_ = committedLength_ = 0;
    lookup_.correctionLength = 0;
    lookup_.sincIndex = 0;
    sincLength_ = lookup_.sincLength = FilterDesignTables::sincLength(0);
    lookup_.windowFlat = 0.0f;
    selector_ = 0;
    // newTaps_ always points at taps_[selector_] and oldTaps_ at the other buffer; windowAndTaps
    // keeps this pairing when it swaps them.
    newTaps_ = taps_[0];
    oldTaps_ = taps_[1];
    // A crossfade_ of 1 means no crossfade is in progress, so the first design can go on to
    // windowing without waiting.
    crossfade_ = 1.0f;
    crossfadeComplement_ = 0.0f;
    designState_ = 0;
    lower_ = 0;
    // upper_ stays exactly ringLength_ ahead of lower_, in the second half of the ring.
    upper_ = ringLength_;
    initialised_ = 1;
    return 0;
}

// Ignores rates that are not positive and finite. glide_ is the coefficient of a one-pole smoother
// with a 2 ms time constant. At 44100 Hz, samplesPerMs_ is 44.1 and glide_ = 1 − exp(−1/88.2) ≈
// 0.0113. Every rate-dependent design must then be redone, hence designState_ 0.
void CMatchedFilter::setSampleRate(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)) return;
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate * 0.001f;
    lookup_.rateRatio = sampleRate / 44100.0f;
    lookup_.sampleRate = sampleRate;
    glide_ = static_cast<float>(1.0 - std::exp(-1.0 / (2.0 * static_cast<double>(samplesPerMs_))));
    designState_ = 0;
}

void CMatchedFilter::free()
{
    // initialised_ is cleared first so that process and reset stop touching the buffers; a second
    // call only deletes and re-nulls null pointers.
    initialised_ = 0;
    for (float** p : {&impulse_, &reference_, &sinc_, &taps_[0], &taps_[1], &window_, &ring_})
    {
        delete[] * p;
        *p = nullptr;
    }
    newTaps_ = oldTaps_ = nullptr;
}

// Clears the memories of all four run sections and jumps each running coefficient set to its
// target, which ends any glide. The ring is zeroed only when it exists.
void CMatchedFilter::reset()
{
    for (RunSection& s : run_)
    {
        s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
        s.running = s.target;
    }
    if (initialised_) std::fill(ring_, ring_ + 2 * ringLength_, 0.0f);
}

// Either switch changes what the design produces, so the state machine restarts from section
// design at the next process call.
void CMatchedFilter::setTableMatching(int32_t on)
{
    lookup_.tableMatching = on;
    designState_ = 0;
}

void CMatchedFilter::setMatchedDesign(int32_t on)
{
    matchedDesign_ = on;
    designState_ = 0;
}

// Requests are only stored here; process compares them with the applied values and restarts the
// design when any of them differs.
void CMatchedFilter::setParameters(float frequency, float gain, float q)
{
    // Values that are not numbers keep the previous request; the rest is held to ranges within
    // which every design stays finite (a frequency or Q of 0 is handled by the designs).
    if (std::isfinite(frequency)) requestedFrequency_ = std::clamp(frequency, 0.0f, 1e6f);
    if (std::isfinite(gain)) requestedGain_ = std::clamp(gain, -60.0f, 60.0f);
    if (std::isfinite(q)) requestedQ_ = std::clamp(q, 0.0f, 1000.0f);
}

// Setting the type already requested does nothing, so it does not restart the design.
void CMatchedFilter::setType(int32_t type)
{
    if (type != type_)
    {
        type_ = type;
        typeChanged_ = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Processing

void CMatchedFilter::process(const float* input, float* output, int32_t count)
{
    // Nothing runs before init or for null buffers or an empty count.
    if (!initialised_ || !input || !output || count <= 0) return;
    // Bell type 14 at gain 0 is a plain copy. It is taken only once both the request and the
    // applied gain are 0, so the call that brings the gain to 0 still runs the design. While
    // copying, no design step runs, the ring is not written and the section memories keep their
    // contents. memmove is used because input and output may be the same or overlapping buffers.
    if (type_ == 14 && activeType_ == 14 && requestedGain_ == 0.0f && lookup_.appliedGain == 0.0f)
    {
        if (input != output)
            std::memmove(output, input, sizeof(float) * static_cast<size_t>(count));
        return;
    }
    // Each applied value that differs from its request is taken over and the design restarts from
    // state 0. design() then advances one step per call, so a full redesign with correction
    // spreads over several calls.
    if (!(requestedFrequency_ == lookup_.appliedFrequency))
    {
        designState_ = 0;
        lookup_.appliedFrequency = requestedFrequency_;
    }
    if (!(requestedQ_ == lookup_.appliedQ))
    {
        designState_ = 0;
        lookup_.appliedQ = requestedQ_;
    }
    if (!(requestedGain_ == lookup_.appliedGain))
    {
        designState_ = 0;
        lookup_.appliedGain = requestedGain_;
    }
    if (typeChanged_)
    {
        typeChanged_ = 0;
        activeType_ = type_;
        designState_ = 0;
    }
    design();

    // Every sample goes into the ring twice (lower and upper copy), so the most recent ring
    // length samples always lie contiguously below the upper position. A part never crosses the
    // ring's end, and never exceeds the block length the buffers were made for.
    int32_t done = 0;
    while (done < count)
    {
        // A part is the smallest of three: what is left, the block length, and the room before the
        // first half of the ring ends. For example, 300 samples with a block length of 256 and
        // lower_ far from the end run as parts of 256 and 44.
        const int32_t n = std::min({count - done, blockLength_, ringLength_ - lower_});
        std::memcpy(ring_ + lower_, input + done, sizeof(float) * static_cast<size_t>(n));
        std::memcpy(ring_ + upper_, input + done, sizeof(float) * static_cast<size_t>(n));
        lower_ += n;
        upper_ += n;
        // The part is filtered from its upper copy, so the correction can read samples from before
        // the part (x[i − k]) in the contiguous memory just below it.
        filterBlock(ring_ + upper_ - n, output + done, n);
        // After the wrap, the samples just below ring_ + ringLength_ are the latest ones of the
        // first half, so reading backwards from the new upper position still finds the history.
        if (lower_ >= ringLength_)
        {
            lower_ = 0;
            upper_ = ringLength_;
        }
        done += n;
    }
}

void CMatchedFilter::runStage(RunSection& s, const float* in, float* out, int32_t n, bool glide)
{
    double x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
    Coefficients& c = s.running;
    if (glide)
    {
        const double g = glide_;
        const Coefficients& t = s.target;
        for (int32_t i = 0; i < n; ++i)
        {
            c.a1 -= (c.a1 - t.a1) * g;
            c.a2 -= (c.a2 - t.a2) * g;
            c.b0 -= (c.b0 - t.b0) * g;
            c.b1 -= (c.b1 - t.b1) * g;
            c.b2 -= (c.b2 - t.b2) * g;
            const double x = in[i];
            const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            out[i] = static_cast<float>(y);
        }
    }
    else
    {
        // Fixed coefficients are copied into locals so that the loop reads no members.
        const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
        for (int32_t i = 0; i < n; ++i)
        {
            const double x = in[i];
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            out[i] = static_cast<float>(y);
        }
    }
    // A non-finite input must not stay in the memory for ever.
    if (!std::isfinite(y1 + y2 + x1 + x2)) x1 = x2 = y1 = y2 = 0.0;
    s.x1 = x1;
    s.x2 = x2;
    s.y1 = y1;
    s.y2 = y2;
}

// Each stage passes its own counter. Only when dsp::tinyBlockRun, given that counter and the
// block's first output, answers true are the outputs and the listed sections' output memories
// passed through dsp::flushTiny; a null section is skipped.
void CMatchedFilter::denormalGuard(int32_t& counter, float* out, int32_t n, RunSection* a,
                                   RunSection* b)
{
    // A block that starts on a negative sample of any size counts too; the flush below only
    // clears what is tiny.
    if (!dsp::tinyBlockRun(counter, out[0])) return;
    for (int32_t i = 0; i < n; ++i) out[i] = dsp::flushTiny(out[i]);
    for (RunSection* s : {a, b})
    {
        if (!s) continue;
        s->y1 = dsp::flushTiny(s->y1);
        s->y2 = dsp::flushTiny(s->y2);
    }
}

namespace
{
double coefficientDistance(const CMatchedFilter::Coefficients& r,
                           const CMatchedFilter::Coefficients& t)
{
    return std::fabs(r.a1 - t.a1) + std::fabs(r.a2 - t.a2) + std::fabs(r.b0 - t.b0) +
           std::fabs(r.b1 - t.b1) + std::fabs(r.b2 - t.b2);
}
} // namespace

void CMatchedFilter::filterBlock(const float* x, float* out, int32_t n)
{
    // The main stage reads the ring part x and writes out; the correction, the post stages and the
    // output gain then work in place on out.
    RunSection& m1 = run_[kMain1];
    RunSection& m2 = run_[kMain2];
    // With the section disabled, the targets become default coefficients and the stage keeps
    // running, gliding toward them, until it has settled. Only then is mainStageRunning_ cleared,
    // and later blocks copy the input through.
    if (!committedSectionEnable_)
    {
        m1.target = Coefficients{};
        if (secondSection_) m2.target = Coefficients{};
    }
    else
    {
        mainStageRunning_ = 1;
    }

    if (mainStageRunning_)
    {
        double d = coefficientDistance(m1.running, m1.target);
        // For the second main section only a1 enters the distance.
        if (secondSection_) d += std::fabs(m2.running.a1 - m2.target.a1);
        // A distance above 0.001 glides per sample. At or below it, both sections snap to their
        // targets (the second even when unused) and run with fixed coefficients.
        if (d > 0.001)
        {
            runStage(m1, x, out, n, true);
            if (committedSecondSection_) runStage(m2, out, out, n, true);
        }
        else
        {
            m1.running = m1.target;
            m2.running = m2.target;
            runStage(m1, x, out, n, false);
            if (committedSecondSection_) runStage(m2, out, out, n, false);
            if (!committedSectionEnable_) mainStageRunning_ = 0;
        }
        denormalGuard(denormalMain_, out, n, &m1, secondSection_ ? &m2 : nullptr);
    }
    else if (out != x)
    {
        std::memcpy(out, x, sizeof(float) * static_cast<size_t>(n));
    }

    // Without table matching no correction is added. crossfade_ is held at 1 so that state 4 of
    // the design never waits on a crossfade that no block advances.
    if (!lookup_.tableMatching)
        crossfade_ = 1.0f;
    else
        applyCorrection(x, out, n);

    // The post sections glide on a distance made of p1's b1 plus, with two sections, p2's a1 and
    // b1; both snap together once that distance is at most 0.001.
    if (committedPostInUse_)
    {
        RunSection& p1 = run_[kPost1];
        RunSection& p2 = run_[kPost2];
        double d = std::fabs(p1.running.b1 - p1.target.b1);
        if (secondSection_)
            d += std::fabs(p2.running.a1 - p2.target.a1) + std::fabs(p2.running.b1 - p2.target.b1);
        const bool glide = d > 0.001;
        if (!glide)
        {
            p1.running = p1.target;
            p2.running = p2.target;
        }
        runStage(p1, out, out, n, glide);
        if (committedSecondSection_) runStage(p2, out, out, n, glide);
        denormalGuard(denormalPost_, out, n, &p1, secondSection_ ? &p2 : nullptr);
    }

    // The output gain glides per sample with the same coefficient while it is more than 0.001 from
    // the committed gain. Otherwise it is set exactly, and applied only when it is not 1.
    const float g = glide_;
    if (std::fabs(runningOutputGain_ - committedOutputGain_) > 0.001f)
    {
        float r = runningOutputGain_;
        for (int32_t i = 0; i < n; ++i)
        {
            r -= (r - committedOutputGain_) * g;
            out[i] *= r;
        }
        runningOutputGain_ = r;
    }
    else
    {
        runningOutputGain_ = committedOutputGain_;
        if (runningOutputGain_ != 1.0f)
            for (int32_t i = 0; i < n; ++i) out[i] *= runningOutputGain_;
    }
}

// Adds out[i] += Σ taps[k] · x[i − k] over committedLength_ taps, where x is the ring pointer, so
// negative offsets reach earlier samples. With no taps, crossfade_ is set to 1 so that the design
// never waits on it.
void CMatchedFilter::applyCorrection(const float* x, float* out, int32_t n)
{
    const int32_t length = committedLength_;
    if (length <= 0)
    {
        crossfade_ = 1.0f;
        return;
    }
    auto convolve = [&](const float* taps, int32_t i)
    {
        double s = 0.0;
        const float* h = x + i;
        for (int32_t k = 0; k < length; ++k) s += static_cast<double>(taps[k]) * h[-k];
        return s;
    };
    float w = crossfade_;
    // While crossfade_ is below 0.99, w moves toward 1 by glide_ per sample, weighting the new
    // taps by w and the old ones by 1 − w. At 44100 Hz, starting from 0, w passes 0.99 after about
    // 406 samples. From then on only the new taps are convolved.
    if (w < 0.99f)
    {
        const float g = glide_;
        for (int32_t i = 0; i < n; ++i)
        {
            w = (1.0f - g) * w + g;
            out[i] += static_cast<float>(convolve(newTaps_, i)) * w;
            out[i] += static_cast<float>(convolve(oldTaps_, i)) * (1.0f - w);
        }
        crossfade_ = w;
        crossfadeComplement_ = 1.0f - w;
    }
    else
    {
        for (int32_t i = 0; i < n; ++i) out[i] += static_cast<float>(convolve(newTaps_, i));
    }
    denormalGuard(denormalCorrection_, out, n, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Design state machine

void CMatchedFilter::design()
{
    // State 0 designs the sections. State 2 computes the impulse and reference responses. State 4
    // waits for the running crossfade. State 6 builds the window and taps and commits. State 11,
    // set by commit, and any other value do nothing until a change sets 0 again.
    switch (designState_)
    {
    case 0:
        sectionDesignStep();
        break;
    case 2:
        impulseAndReference();
        // The new taps are written into the buffer still serving as the old side of a crossfade,
        // so they are made only once crossfade_ is above 0.99.
        designState_ = crossfade_ > 0.99f ? 6 : 4;
        break;
    case 4:
        if (crossfade_ > 0.99f) designState_ = 6;
        break;
    case 6:
        windowAndTaps();
        commit();
        break;
    default:
        break;
    }
}

// Runs every remaining step of the design in one call, skipping the wait for the crossfade. It
// then sets the crossfade to its end, so the new taps play at full weight from the next block.
// With no pending change and designState_ at 11, it only ends the crossfade.
void CMatchedFilter::designNow()
{
    if (!initialised_) return;
    if (!(requestedFrequency_ == lookup_.appliedFrequency) || !(requestedQ_ == lookup_.appliedQ) ||
        !(requestedGain_ == lookup_.appliedGain) || typeChanged_)
    {
        lookup_.appliedFrequency = requestedFrequency_;
        lookup_.appliedQ = requestedQ_;
        lookup_.appliedGain = requestedGain_;
        typeChanged_ = 0;
        activeType_ = type_;
        designState_ = 0;
    }
    if (designState_ == 0) sectionDesignStep();
    if (designState_ == 2)
    {
        impulseAndReference();
        designState_ = 6;
    }
    if (designState_ == 4) designState_ = 6;
    if (designState_ == 6)
    {
        windowAndTaps();
        commit();
    }
    crossfade_ = 1.0f;
    crossfadeComplement_ = 0.0f;
}

void CMatchedFilter::sectionDesignStep()
{
    // The row is designed only with matchedDesign_ on; otherwise the sections designed earlier are
    // reused. The main sections are copied so that impulseAndReference, which runs at a later
    // call, works from this design.
    if (matchedDesign_) designTypeRow(activeType_);
    designed_[kDesignCopy1] = designed_[kDesignMain1];
    designed_[kDesignCopy2] = designed_[kDesignMain2];
    committedSecondSection_ = secondSection_;
    // Post-section targets and the two section flags take effect at once. The main targets wait
    // for commit, so they change together with the correction taps.
    committedPostInUse_ = postInUse_;
    if (postInUse_)
    {
        run_[kPost1].target = normalised(designed_[kDesignPost1]);
        if (secondSection_) run_[kPost2].target = normalised(designed_[kDesignPost2]);
    }
    // With no correction length there is nothing to convolve, so the sections are committed in
    // this same step. Otherwise the sinc is built now and the next call continues at state 2.
    if (designedLength_ == 0)
    {
        commit();
    }
    else
    {
        buildSinc();
        designState_ = 2;
    }
}

// Main targets, section enable, output gain and correction length all take effect together.
// crossfade_ 0 starts the crossfade from the taps that were playing to the new ones, and state 11
// idles the machine.
void CMatchedFilter::commit()
{
    run_[kMain1].target = normalised(designed_[kDesignMain1]);
    if (secondSection_) run_[kMain2].target = normalised(designed_[kDesignMain2]);
    committedSecondSection_ = secondSection_;
    committedPostInUse_ = postInUse_;
    if (postInUse_)
    {
        run_[kPost1].target = normalised(designed_[kDesignPost1]);
        if (secondSection_) run_[kPost2].target = normalised(designed_[kDesignPost2]);
    }
    committedSectionEnable_ = lookup_.sectionEnable;
    committedOutputGain_ = designedOutputGain_;
    crossfade_ = 0.0f;
    crossfadeComplement_ = 1.0f;
    committedLength_ = designedLength_;
    designState_ = 11;
}

// Builds a windowed sinc of sincLength_ points with zero crossings every 4 samples (u = (i −
// m)·π/4). Its band edge lies at one eighth of the fourfold design rate, which is the Nyquist
// frequency of the base rate. With sincCentre at its initial 0.5, t = 0.375 and m = (n − 1)/2; 33
// points, for example, give m = 16. The window uses the Blackman weights 0.42, 0.5 and 0.08 over
// (i − t)/(n − 1).
void CMatchedFilter::buildSinc()
{
    const int32_t n = sincLength_;
    const float c = lookup_.sincCentre;
    const float t = (2.0f * c - 1.0f) * 0.5f + 0.375f;
    const double m = (16.0 * t + n - 7) * 0.5;
    const double span = static_cast<double>(n - 1);
    for (int32_t i = 0; i < n; ++i)
    {
        double s = 1.0;
        // At i = m the limit sin(u)/u = 1 is used, which avoids a division by 0.
        if (static_cast<double>(i) != m)
        {
            const double u = (i - m) * dsp::kPi * 0.25;
            s = std::sin(u) / u;
        }
        const double v = (i - static_cast<double>(t)) / span;
        const double w =
            0.42 - 0.5 * std::cos(2.0 * dsp::kPi * v) + 0.08 * std::cos(4.0 * dsp::kPi * v);
        sinc_[i] = static_cast<float>(s * w);
    }
}

// Computes the first designedLength_ samples of main section 1's response to a unit impulse
// through its recursion: b0, then b1 − a1·h1, then b2 − a1·h1 − a2·h2, and after that feedback
// alone.
void CMatchedFilter::impulseAndReference()
{
    const int32_t length = designedLength_;
    const Coefficients c = normalised(designed_[kDesignCopy1]);
    double h1 = 0.0, h2 = 0.0;
    for (int32_t k = 0; k < length; ++k)
    {
        double h;
        if (k == 0)
            h = c.b0;
        else if (k == 1)
            h = c.b1 - c.a1 * h1;
        else if (k == 2)
            h = c.b2 - c.a1 * h1 - c.a2 * h2;
        else
            h = -c.a1 * h1 - c.a2 * h2;
        h = dsp::flushTiny(h);
        h2 = h1;
        h1 = h;
        impulse_[k] = static_cast<float>(h);
    }
    // With two main sections in series (the doubled bell) the correction is the difference
    // between the reference and both of them, so the impulse response runs through the second.
    if (secondSection_)
    {
        const Coefficients c2 = normalised(designed_[kDesignCopy2]);
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (int32_t k = 0; k < length; ++k)
        {
            const double x = impulse_[k];
            const double y =
                dsp::flushTiny(c2.b0 * x + c2.b1 * x1 + c2.b2 * x2 - c2.a1 * y1 - c2.a2 * y2);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            impulse_[k] = static_cast<float>(y);
        }
    }

    const int32_t n = sincLength_;
    // The reference runs for at least the sinc's length and eight times the correction length,
    // capped at the buffer size; 64 taps, for example, give 512 samples. Past the sinc the input
    // is 0, so the tail is the section's own ringing.
    const int32_t total = std::min(std::max(n, 8 * length), kMaxReferenceLength);
    auto run = [&](const Section& section, bool fromSinc)
    {
        const Coefficients r = normalised(section);
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (int32_t i = 0; i < total; ++i)
        {
            const double x = fromSinc ? (i < n ? sinc_[i] : 0.0) : reference_[i];
            double y = r.b0 * x + r.b1 * x1 + r.b2 * x2 - r.a1 * y1 - r.a2 * y2;
            y = dsp::flushTiny(y);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            reference_[i] = static_cast<float>(y);
        }
    };
    run(designed_[kDesignReference1], true);
    // A second reference section filters the first result in place; each sample is read before it
    // is overwritten.
    if (secondReference_) run(designed_[kDesignReference2], false);
}

// Each tap is the reference response minus the main impulse response at that index, times the
// window. Since applyCorrection adds these taps' convolution to the main output, main plus
// correction follows the reference response over the tap length.
void CMatchedFilter::windowAndTaps()
{
    const int32_t length = designedLength_;
    const float flat = std::clamp(lookup_.windowFlat, 0.0f, 1.0f);
    // The window is 1 over the first a = length · windowFlat taps. Over the remaining d taps it is
    // the falling half of a Blackman window, with v/d running from 0.5 (weight 1) toward 1 (weight
    // near 0). For example, length 8 with flat 0.5 gives a = 4 and d = 4; tap 4 gets 1.0 and tap 7
    // gets 0.42 − 0.5·cos(1.75π) ≈ 0.066.
    const int32_t a = static_cast<int32_t>(static_cast<float>(length) * flat);
    const double d = length - a;
    for (int32_t k = 0; k < length; ++k)
    {
        if (k < a)
        {
            window_[k] = 1.0f;
            continue;
        }
        const double v = (k - a) * 0.5 + d * 0.5;
        window_[k] = static_cast<float>(0.42 - 0.5 * std::cos(2.0 * dsp::kPi * v / d) +
                                        0.08 * std::cos(4.0 * dsp::kPi * v / d));
    }
    // The taps now playing become the old ones of the crossfade. Beyond the length that was
    // playing they hold values of earlier designs, which never sounded: clear them, so that the
    // crossfade starts from what was heard.
    for (int32_t k = std::max(committedLength_, 0); k < length; ++k) newTaps_[k] = 0.0f;
    float* dst = taps_[selector_ ^ 1];
    // origin is (n − 1)/2 samples into the reference, the sinc's peak when sincCentre is 0.5; the
    // step of 4 brings the fourfold-rate reference back to the base rate.
    const int32_t origin = (sincLength_ - 1) / 2;
    for (int32_t k = 0; k < length; ++k)
        dst[k] = (reference_[origin + 4 * k] - impulse_[k]) * window_[k];
    // The new taps went into the old side; the roles now swap, which keeps newTaps_ equal to
    // taps_[selector_].
    oldTaps_ = taps_[selector_];
    newTaps_ = dst;
    selector_ ^= 1;
}

// ---------------------------------------------------------------------------------------------
// Rows of the type table

void CMatchedFilter::matchedMain(int32_t lookupKind, int32_t lookupArg)
{
    // Runs the lookup for the kind. Its correctionLength and sincIndex are then clamped, and
    // designTypeRow reads its main and reference parameter sets.
    switch (lookupKind)
    {
    case 0:
        lookup_.lookupHighPass();
        break;
    case 1:
        lookup_.lookupLowPass1();
        break;
    case 2:
        lookup_.lookupLowPass2();
        break;
    case 3:
        lookup_.lookupShelf(lookupArg);
        break;
    default:
        lookup_.lookupBell(lookupArg);
        break;
    }
    // Lengths beyond the correction buffers are cut to them; the sinc must fit the reference.
    designedLength_ = std::clamp(lookup_.correctionLength, 0, kMaxCorrectionLength);
    lookup_.sincIndex = std::clamp(lookup_.sincIndex, 0, kMaxSincIndex);
    sincLength_ = FilterDesignTables::sincLength(lookup_.sincIndex);
    lookup_.sincLength = sincLength_;
}

// Decides per type which sections are designed (main, second main, post, reference) and sets the
// flags and output gain that sectionDesignStep and commit read. Matched rows take their parameters
// from a lookup and design the reference only when there is a correction. Plain rows design from
// the applied values, with no correction.
void CMatchedFilter::designTypeRow(int32_t type)
{
    FilterDesignLookup& l = lookup_;
    const float f = l.appliedFrequency;
    const float g = l.appliedGain;
    const float q = l.appliedQ;
    const float qLimited = std::min(q, 1.0f);
    Section& m1 = designed_[kDesignMain1];
    Section& m2 = designed_[kDesignMain2];
    Section& p1 = designed_[kDesignPost1];
    Section& p2 = designed_[kDesignPost2];
    Section& r1 = designed_[kDesignReference1];
    Section& r2 = designed_[kDesignReference2];

    auto reference = [&](int32_t kind, Section& r)
    {
        designReferenceSection(l.reference.frequency, l.reference.q, l.reference.q2,
                               l.reference.gain, kind, r);
    };
    auto nyquistTest = [&]()
    {
        // Only a matched row with a correction runs this test. A main frequency above half the
        // sample rate clears sectionEnable, and designSection then yields pass-through sections
        // for as long as it stays cleared.
        if (l.main.frequency > sampleRate_ * 0.5f) l.sectionEnable = 0;
    };
    auto mainSection = [&](Section& target)
    { designSection(l.main.frequency, l.main.q, l.main.q2, l.main.gain, l.main.kind, target); };
    // One matched main section: lookup, reference (with a correction), Nyquist test, section.
    auto matched = [&](int32_t lookupKind, int32_t arg, Section& target, bool designReference,
                       int32_t referenceKind)
    {
        matchedMain(lookupKind, arg);
        if (designedLength_ > 0 && designReference)
        {
            reference(referenceKind > 0 ? referenceKind : l.reference.kind, r1);
            nyquistTest();
        }
        mainSection(target);
    };
    // The second lookup of a row, with the applied Q replaced for the lookup alone.
    auto second = [&](int32_t lookupKind, float lookupQ, Section& target)
    {
        // The user's Q is restored right after the lookup, so the later designs of the row see it.
        l.appliedQ = lookupQ;
        matched(lookupKind, 0, target, false, 0);
        l.appliedQ = q;
    };
    constexpr int32_t kHp = 0, kLp1 = 1, kLp2 = 2, kShelf = 3, kBell = 4;

    switch (type)
    {
    case 2:
        levelFlag_ = 0;
        matched(kHp, 0, m1, true, 0);
        designedOutputGain_ = 1.0f;
        postInUse_ = secondSection_ = secondReference_ = 0;
        break;
    case 3:
        // A plain section sounds whatever an earlier lookup left in the section-enable flag.
        l.sectionEnable = 1;
        designedLength_ = 0;
        // Type 3 is one plain kind-3 section, a second-order high-pass built from the applied
        // values.
        designSection(f, q, q, g, 3, m1);
        designedOutputGain_ = 1.0f;
        postInUse_ = secondSection_ = 0;
        break;
    case 5:
        l.sectionEnable = 1;
        designedLength_ = 0;
        designSection(f, q, q, g, 3, m1);
        // Type 5 adds a second kind-3 section at the same frequency with a fixed Q of 0.707 in
        // series.
        designSection(f, 0.707f, 0.707f, g, 3, m2);
        designedOutputGain_ = 1.0f;
        postInUse_ = 0;
        secondSection_ = 1;
        break;
    case 6:
    case 7:
        levelFlag_ = 0;
        matched(type == 6 ? kLp1 : kLp2, 0, m1, true, 0);
        designedOutputGain_ = 1.0f;
        postInUse_ = secondSection_ = secondReference_ = 0;
        break;
    case 8:
    case 9:
        levelFlag_ = 0;
        // Types 8 and 9 take the main section from a kLp2 lookup, and the second from a Q-1 lookup
        // of kLp1 or kLp2 respectively; the second gets no reference.
        matched(kLp2, 0, m1, true, 0);
        second(type == 8 ? kLp1 : kLp2, 1.0f, m2);
        designedOutputGain_ = 1.0f;
        postInUse_ = secondReference_ = 0;
        secondSection_ = 1;
        break;
    case 10:
    case 11:
    case 12:
    case 13:
        levelFlag_ = 0;
        // The shelf lookup receives the type number (10–13) as its argument.
        matched(kShelf, type, m1, true, 0);
        designedOutputGain_ = 1.0f;
        postInUse_ = secondSection_ = secondReference_ = 0;
        break;
    case 14:
        levelFlag_ = 0;
        matched(kBell, 14, m1, true, 0);
        designedOutputGain_ = l.designedOutputGain;
        postInUse_ = secondSection_ = secondReference_ = 0;
        break;
    case 15:
        // Types 15–18 set levelFlag_, which changes the first- and second-order designs in
        // dispatch. Types 15 and 16 design their reference as kind 15, a band-pass.
        levelFlag_ = 1;
        matched(kLp1, 0, m1, true, 15);
        // The post section of type 15 is a first-order kind-2 section at the applied frequency.
        designSection(f, 1.0f, 1.0f, 0.0f, 2, p1);
        designedOutputGain_ = 1.0f;
        postInUse_ = 1;
        secondSection_ = secondReference_ = 0;
        break;
    case 16:
        levelFlag_ = 1;
        matched(kLp2, 0, m1, true, 15);
        designSection(f, qLimited, qLimited, 0.0f, 3, p1);
        // Converts gain in dB to a linear factor: 6 dB gives about 2.0.
        designedOutputGain_ = static_cast<float>(std::pow(10.0, g / 20.0));
        postInUse_ = 1;
        secondSection_ = secondReference_ = 0;
        break;
    case 17:
        levelFlag_ = 1;
        matched(kLp2, 0, m1, true, 0);
        second(kLp1, q, m2);
        designSection(f, qLimited, qLimited, 0.0f, 3, p1);
        designSection(f, qLimited, qLimited, 0.0f, 2, p2);
        // A fixed output gain of 10^−0.6, about 0.251.
        designedOutputGain_ = static_cast<float>(std::pow(10.0, -0.6));
        postInUse_ = secondSection_ = 1;
        secondReference_ = 0;
        break;
    case 18:
        levelFlag_ = 1;
        matched(kLp2, 0, m1, true, 0);
        second(kLp2, 1.0f, m2);
        designSection(f, qLimited, qLimited, 0.0f, 3, p1);
        designSection(f, qLimited, qLimited, 0.0f, 3, p2);
        designedOutputGain_ = 1.0f;
        postInUse_ = secondSection_ = 1;
        secondReference_ = 0;
        break;
    case 19:
        levelFlag_ = 0;
        // One bell lookup feeds both main sections and both references from the same parameter
        // sets, so the same bell runs twice in series.
        matchedMain(kBell, 19);
        if (designedLength_ > 0)
        {
            reference(l.reference.kind, r1);
            reference(l.reference.kind, r2);
            nyquistTest();
        }
        mainSection(m1);
        mainSection(m2);
        designedOutputGain_ = l.designedOutputGain;
        secondSection_ = secondReference_ = 1;
        postInUse_ = 0;
        break;
    case 20:
        levelFlag_ = 0;
        designedLength_ = 0;
        // Two row lookups each give one main section, with no correction.
        l.lookupRows(0);
        mainSection(m1);
        l.lookupRows(1);
        mainSection(m2);
        secondSection_ = 1;
        postInUse_ = secondReference_ = 0;
        break;
    default:
        // Type 4 and unknown types: the previous design is committed again.
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Section designs

void CMatchedFilter::designSection(float frequency, float q, float q2, float gain, int32_t kind,
                                   Section& target)
{
    // Plain sections are designed at the base rate and honour sectionEnable.
    working_ = FilterParameterSet{q, q2, frequency, gain, kind};
    designRate_ = sampleRate_;
    designPeriod_ = 1.0f / designRate_;
    if (!lookup_.sectionEnable)
    {
        passThrough(target);
        return;
    }
    dispatch(target);
}

void CMatchedFilter::designReferenceSection(float frequency, float q, float q2, float gain,
                                            int32_t kind, Section& target)
{
    // Reference sections are designed at four times the rate, to match the sinc and the tap step
    // of 4, and ignore sectionEnable.
    working_ = FilterParameterSet{q, q2, frequency, gain, kind};
    designRate_ = sampleRate_ * 4.0f;
    designPeriod_ = 1.0f / designRate_;
    dispatch(target);
}

// Prewarps a corner into rad/s for the bilinear transform, returning 2·fs·tan(π f T). For example,
// 1000 Hz at 44100 Hz gives r ≈ 1001.7 Hz before the 2π.
double CMatchedFilter::prewarp(float frequency) const
{
    // The bilinear designs hold the corner inside (0, Nyquist): at 0 they would divide by 0, at
    // or above half the design rate the tangent turns and the section would be unstable.
    const float highest = 0.49f * designRate_;
    if (!(frequency >= 1.0f)) frequency = 1.0f;
    if (frequency > highest) frequency = highest;
    const float argument = static_cast<float>(dsp::kPi * frequency * designPeriod_);
    const float r = static_cast<float>(std::tan(argument) * designRate_ / dsp::kPi);
    return 2.0 * dsp::kPi * r;
}

// Applies the bilinear transform to (n2 s² + n1 s + n0)/(d2 s² + d1 s + d0) with s = (1/k)(1 −
// z⁻¹)/(1 + z⁻¹) and k = T/2, multiplied through by k². a0 is therefore generally not 1, and
// dispatch normalises it.
void CMatchedFilter::bilinear(double n2, double n1, double n0, double d2, double d1, double d0,
                              Section& s) const
{
    const double k = static_cast<double>(designPeriod_) * 0.5;
    const double k2 = k * k;
    s.b0 = n2 + n1 * k + n0 * k2;
    s.b1 = 2.0 * (n0 * k2 - n2);
    s.b2 = n2 - n1 * k + n0 * k2;
    s.a0 = d2 + d1 * k + d0 * k2;
    s.a1 = 2.0 * (d0 * k2 - d2);
    s.a2 = d2 - d1 * k + d0 * k2;
}

// Designs working_.kind at designRate_ into target. Kinds 2 and 4 are first order and written
// directly; the others go through prewarp and bilinear, or through designOrfanidis.
void CMatchedFilter::dispatch(Section& target)
{
    const float f = working_.frequency;
    const float g = working_.gain;
    const double fs = designRate_;
    // Q divides in every second-order design: hold it above 0.
    double q = working_.q;
    if (!(q >= 1e-3)) q = 1e-3;
    Section s = target;
    switch (working_.kind)
    {
    case 2:
    {
        // Kind 2 has numerator a(1 − z⁻¹), with a zero at DC, and a pole at p. Below half the
        // design rate p = (πfT − 1)²; 1000 Hz at 44100 Hz, for example, gives p ≈ 0.863 and a ≈
        // 0.879. Above it, fixed constants are used.
        double p, a;
        if (f < fs * 0.5)
        {
            const double u = dsp::kPi * f * designPeriod_ - 1.0;
            p = u * u;
            a = 1.0 / (2.0 - p);
        }
        else
        {
            p = 0.3258084466825463;
            a = 0.5973032165993636 * std::pow(10.0, (24.0 - 24.0 * 5e-5 * f) * 0.05);
        }
        s = Section{1.0, -p, 0.0, a, -a, 0.0};
        // With levelFlag_ the numerator is scaled by about 1.68 and keeps its zero at DC.
        if (levelFlag_)
        {
            s.b0 = static_cast<double>(levelGain1_) * a * static_cast<double>(levelGain2_);
            s.b1 = -s.b0;
        }
        break;
    }
    case 4:
    {
        // Kind 4 has numerator d(1 + z⁻¹), with a zero at Nyquist, and a pole at −d·e; its DC gain
        // 2d/(1 + d·e) is exactly 1. For example, 1000 Hz at 44100 Hz gives e ≈ −13.04, d ≈ 0.0665
        // and a pole near 0.867.
        const double fc = f >= 1.0f ? f : 1.0;
        const double e = 1.0 - fs / (fc * dsp::kPi);
        const double d = 1.0 / (2.0 - e);
        s = Section{1.0, d * e, 0.0, d, d, 0.0};
        if (levelFlag_)
        {
            s.b0 = static_cast<double>(levelGain1_) * d * static_cast<double>(levelGain2_);
            s.b1 = s.b0;
        }
        break;
    }
    case 3:
    case 5:
    {
        // Kind 3 is (s²/ω²)/(s²/ω² + s/(Qω) + 1), a high-pass, and kind 5 has 1 over the same
        // denominator, a low-pass. levelFlag_ multiplies the denominator by Q: kind 3's numerator
        // follows it, so its response is unchanged, while kind 5's is divided by Q.
        const double w = prewarp(f);
        double n2 = 0.0, d2 = 1.0 / (w * w), d1 = 1.0 / (q * w), d0 = 1.0;
        if (levelFlag_)
        {
            d2 = q / (w * w);
            d1 = 1.0 / w;
            d0 = q;
        }
        if (working_.kind == 3) n2 = d2; // the high-pass numerator follows the denominator's D2
        bilinear(n2, 0.0, working_.kind == 5 ? 1.0 : 0.0, d2, d1, d0, s);
        break;
    }
    case 6:
    case 7:
    case 8:
    case 9:
    {
        // A 0 dB shelf leaves the section as a pass-through.
        if (g == 0.0f)
        {
            passThrough(target);
            return;
        }
        const double a = std::pow(10.0, g / 20.0);
        double q2 = working_.q2 == 0.0f ? q : working_.q2;
        if (q2 == 0.0) q2 = 1e-3;
        const double v = static_cast<float>(std::sqrt(a));
        double w = prewarp(f);
        // Kinds 6 and 7 tend to gain a at high frequencies and 1 at DC; kinds 8 and 9 give a at DC
        // and 1 at high frequencies. Kinds 6 and 8 move the corner by a^(1/4), and levelFlag_
        // divides the response by Q.
        if (working_.kind == 6) w *= std::pow(a, 0.25);
        if (working_.kind == 8) w /= std::pow(a, 0.25);
        double d2 = 1.0, d1 = w / q, d0 = w * w;
        if (levelFlag_)
        {
            d2 = q;
            d1 = w;
            d0 = q * w * w;
        }
        if (working_.kind <= 7)
            bilinear(a, v * w / q2, w * w, d2, d1, d0, s);
        else
            bilinear(1.0, v * w / q2, a * w * w, d2, d1, d0, s);
        break;
    }
    case 10:
    {
        if (g == 0.0f)
        {
            passThrough(target);
            return;
        }
        // At s = jω the peak's numerator and denominator reduce to ap·ω²/Q and ω²/Q, so the centre
        // gain is ap = max(a, 1/a). For a cut the two are swapped, giving a. For example, −6 dB
        // gives ap ≈ 1.995 and a centre gain of about 0.501.
        const double a = std::pow(10.0, g / 20.0);
        const double ap = a < 1.0 ? 1.0 / a : a;
        const double w = prewarp(f);
        bilinear(1.0, ap * w / q, w * w, 1.0, w / q, w * w, s);
        if (a < 1.0)
        {
            std::swap(s.a0, s.b0);
            std::swap(s.a1, s.b1);
            std::swap(s.a2, s.b2);
        }
        break;
    }
    case 15:
    {
        // Kind 15 is (ω/Q)s / (s² + (ω/Q)s + ω²), a band-pass with unit gain at the corner.
        const double w = prewarp(f);
        bilinear(0.0, w / q, 0.0, 1.0, w / q, w * w, s);
        break;
    }
    case 11:
    case 12:
        // Kinds 11 and 12 need a non-zero gain and Q, since both divide in designOrfanidis.
        if (g == 0.0f || working_.q == 0.0f)
        {
            passThrough(target);
            return;
        }
        designOrfanidis(s, working_.kind == 12);
        break;
    default:
        return; // no such kind: the section stays as it was
    }
    // Normalises to a0 = 1. A zero a0 is left as it is and then fails finiteSection, as does any
    // non-finite coefficient, so the stored section becomes a pass-through.
    if (s.a0 != 1.0 && s.a0 != 0.0)
    {
        const double a0 = s.a0;
        s = Section{1.0, s.a1 / a0, s.a2 / a0, s.b0 / a0, s.b1 / a0, s.b2 / a0};
    }
    if (!finiteSection(s)) passThrough(s);
    target = s;
}

void CMatchedFilter::designOrfanidis(Section& s, bool twelve)
{
    float f = working_.frequency;
    const float highest = 0.49f * designRate_;
    if (!(f >= 1.0f)) f = 1.0f;
    if (f > highest) f = highest;
    const double w0 = 2.0 * dsp::kPi * f * designPeriod_;
    const double q = working_.q;
    double g = std::pow(10.0, working_.gain / 20.0);
    bool invert = false;
    double gb, dw;
    if (twelve)
    {
        if (g < 1.0)
        {
            g = 1.0 / g;
            invert = true;
        }
        gb = 0.99999999 * g;
        dw = (w0 / q) * std::sqrt(std::fabs(g * g - gb * gb) / std::fabs(gb * gb - 1.0));
    }
    else
    {
        gb = std::pow(10.0, working_.gain / 40.0) * g;
        dw = w0 / q;
    }
    const double g2 = g * g, gb2 = gb * gb, pi2 = dsp::kPi * dsp::kPi;
    const double p = (w0 * w0 - pi2) * (w0 * w0 - pi2);
    const double r = pi2 * dw * dw * std::fabs(gb2 - 1.0) / std::fabs(g2 - gb2);
    const double g1 = std::sqrt((g2 * r + p) / (r + p));
    const double g12 = g1 * g1;
    const double t = std::tan(w0 / 2.0);
    const double w2 = std::sqrt(std::fabs(g2 - g12) / std::fabs(g2 - 1.0)) * t * t;
    const double bigDw =
        (1.0 + std::sqrt(std::fabs(gb2 - 1.0) / std::fabs(gb2 - g12)) * w2) * std::tan(dw / 2.0);
    const double e =
        bigDw * bigDw * std::fabs(gb2 - g12) -
        2.0 * w2 * (std::fabs(gb2 - g1) - std::sqrt(std::fabs(gb2 - 1.0) * std::fabs(gb2 - g12)));
    const double ff =
        2.0 * w2 * (std::fabs(g2 - g1) - std::sqrt(std::fabs(g2 - 1.0) * std::fabs(g2 - g12)));
    const double ac = std::sqrt(std::fabs((e + ff) / std::fabs(g2 - gb2)));
    const double bc = std::sqrt(std::fabs((g2 * e + gb2 * ff) / std::fabs(g2 - gb2)));
    const double n = 1.0 + w2 + ac;
    s = Section{1.0,
                -2.0 * (1.0 - w2) / n,
                (1.0 + w2 - ac) / n,
                (g1 + w2 + bc) / n,
                -2.0 * (g1 - w2) / n,
                (g1 + w2 - bc) / n};
    // The reciprocal response swaps numerator and denominator, and the division by the old b0
    // restores a leading 1; a 6 dB boost, for example, becomes a 6 dB cut.
    if (invert)
    {
        const double b0 = s.b0;
        s = Section{1.0, s.b1 / b0, s.b2 / b0, 1.0 / b0, s.a1 / b0, s.a2 / b0};
    }
}
