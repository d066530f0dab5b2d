// The oscillator's correction rings against the rendering computed the long way: every
// breakpoint waited for and its samples rendered again, the corrections summed in doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OscillatorTestSupport.h"
#include "dsp/voice/COscillator.h"
#include "support/OscillatorReference.h"

using namespace oscillator_test;

namespace
{
// How far an output strays from the reference: the worst sample against the reference's peak,
// and the difference's RMS against the reference's, both in dB.
struct Stray
{
    double worst = 0.0, peak = 0.0, differenceSquares = 0.0, squares = 0.0;
    void add(double module, double reference)
    {
        const double d = module - reference;
        worst = std::max(worst, std::fabs(d));
        peak = std::max(peak, std::fabs(reference));
        differenceSquares += d * d;
        squares += reference * reference;
    }
    double worstDb() const { return 20.0 * std::log10(worst / peak + 1e-30); }
    double rmsDb() const { return 10.0 * std::log10(differenceSquares / squares + 1e-30); }
};
} // namespace

// The rings hold floats where the corrections are worked out in doubles. The saw, the pulse and
// the triangle stay within -90 dB, worst sample and RMS, of the same note rendered the long way
// with rings of doubles (from -105 dB, the triangle at the top pitch waiting for every
// correction, down): at the top pitch (where several breakpoints cross while one waits and the
// triangle's corners pass through large sums), at high, middle and low pitches over long holds,
// at widths below 0.2, inside and above 0.8, in every rate class, with the rendering's shortcuts
// (corrections at once, samples rendered again by their shift, silent breakpoints passed) and
// without.
TEST(Oscillator, FloatRingsStayWithinNinetyDecibelsOfRingsOfDoubles)
{
    struct Case
    {
        float rate, frequency, width;
        int blocks;
    };
    const Case cases[] = {
        {44100.0f, 16000.0f, 0.5f, 400},  {44100.0f, 16000.0f, 0.3f, 400},
        {44100.0f, 15000.0f, 0.9f, 400},  {44100.0f, 12000.0f, 0.1f, 400},
        {44100.0f, 8000.0f, 0.7f, 400},   {44100.0f, 440.0f, 0.5f, 1000},
        {44100.0f, 30.0f, 0.35f, 4000},   {48000.0f, 14000.0f, 0.5f, 400},
        {48000.0f, 1000.0f, 0.85f, 1000}, {96000.0f, 16000.0f, 0.5f, 600},
        {96000.0f, 5000.0f, 0.15f, 600},  {96000.0f, 50.0f, 0.6f, 6000},
    };
    const int32_t kinds[] = {COscillator::kOutputSaw, COscillator::kOutputPulse,
                             COscillator::kOutputTriangle};
    double worst = -300.0;
    for (const bool fast : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.rate << " Hz rate, " << c.frequency
                                            << " Hz, width " << c.width << ", shortcuts " << fast);
            COscillator::setCorrectsAtOnce(fast);
            COscillator::setShortcuts(fast);
            COscillator::setPassesSilentBreakpoints(fast);
            Osc o(c.rate, c.frequency, true, true, true);
            o.osc.setPulseWidth(c.width, 0, 1);
            const ModOutput* outs[3];
            for (size_t i = 0; i < 3; ++i)
            {
                o.osc.setOutputLevel(1.0f, kinds[i]);
                outs[i] = o.osc.getSource(kinds[i]);
            }
            std::vector<float> module[3];
            for (int b = 0; b < c.blocks; ++b)
            {
                o.osc.process();
                for (size_t i = 0; i < 3; ++i)
                    module[i].insert(module[i].end(), outs[i]->data, outs[i]->data + kBlock);
            }
            const oscillator_reference::OscillatorNote reference(
                o.osc.rateClass(), o.osc.periodUnits(), c.width, o.osc.startPhase(),
                c.blocks * kBlock);
            for (int32_t i = 0; i < 3; ++i)
            {
                SCOPED_TRACE(testing::Message() << "output " << kinds[i]);
                Stray s;
                // (The first two samples are left out: there the take-back reaches slots from
                // before the note.)
                for (int32_t k = 2; k < c.blocks * kBlock; ++k)
                    s.add(module[static_cast<size_t>(i)][static_cast<size_t>(k)],
                          reference.output(i, k));
                worst = std::max({worst, s.worstDb(), s.rmsDb()});
                EXPECT_LT(s.worstDb(), -90.0);
                EXPECT_LT(s.rmsDb(), -90.0);
            }
        }
    COscillator::setCorrectsAtOnce(true);
    COscillator::setShortcuts(true);
    COscillator::setPassesSilentBreakpoints(true);
    RecordProperty("worst_db", std::to_string(worst));
}
