/*
 * Tests for CVoice, in two parts. The first part checks the mapping from patch ids to ports with
 * tables of spot checks that cover every range and the gaps between them. The second part uses the
 * VoiceTest fixture, which sets the voice up through a VoiceRig. These tests drive the voice block
 * by block and cover connecting and reading sources, the frequency of a rendered note, when the
 * voice starts and ends, tuning and drift, and whether processing allocates memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/voice/CVoice.h"
#include "support/AllocationCounter.h"
#include "support/FrequencyAnalysis.h"
#include "support/VoiceRig.h"

namespace
{
// The sample rate is used both to build the rig and to convert between spectrum bins and Hz, so
// the frequency check depends on both using the same value.
constexpr float kRate = 44100.0f;
constexpr int kBlock = 44;

// ---------------------------------------------------------------------------------------------
// The address space, as one table of spot checks over every range and every gap.

struct PortCase
{
    // The patch id under test. The fields after it hold the port that the id is expected to map
    // to.
    int32_t id;
    VoiceMember member;
    int32_t instance;
    int32_t kind;
    // Defaults to List so that the source rows can leave it out; the source test never compares
    // the path.
    InputPath path = InputPath::List;
};

TEST(VoicePatchMap, DestinationsNameTheirMemberAndKind)
{
    using M = VoiceMember;
    using P = InputPath;
    // Ids inside a range check one instance and kind each. For example, 0 and 16 have the same
    // kind, 7, for instances 0 and 2, which puts the oscillators 8 ids apart. Rows with M::None
    // mark gaps and the ends of the range: 24 to 47, 339, and -1.
    const PortCase cases[] = {
        {0, M::Oscillator, 0, 7, P::List},
        {6, M::Oscillator, 0, 6, P::NoAmount},
        {7, M::Oscillator, 0, 11, P::List},
        {16, M::Oscillator, 2, 7, P::List},
        {23, M::Oscillator, 2, 11, P::List},
        {24, M::None, 0, 0, P::List},
        {47, M::None, 0, 0, P::List},
        {48, M::AuxOscillator, 0, 5, P::List},
        {49, M::AuxOscillator, 0, 4, P::NoAmount},
        {50, M::None, 0, 0, P::List},
        {52, M::PhysicalModel, 0, 2, P::List},
        {55, M::PhysicalModelBank, 0, 2, P::List},
        {65, M::PhysicalModelBank, 0, 12, P::NoAmount},
        {66, M::PhysicalModelBank, 0, 13, P::NoAmount},
        {67, M::Amplifier, 0, 0, P::List},
        {68, M::Amplifier, 0, 2, P::List},
        {75, M::Amplifier, 2, 1, P::List},
        {76, M::None, 0, 0, P::List},
        {79, M::LineMixer, 0, 0, P::List},
        {82, M::LineMixer, 0, 4, P::List},
        {108, M::LineMixer, 5, 2, P::List},
        {109, M::OutputMixer, 0, 0, P::List},
        {115, M::OutputMixer, 0, 3, P::List},
        {122, M::OutputMixer, 1, 3, P::List},
        {123, M::None, 0, 0, P::List},
        {152, M::Mixer9, 0, 5, P::List},
        {159, M::Mixer9, 0, 4, P::List},
        {170, M::Mixer13, 0, 7, P::List},
        {181, M::Mixer13, 0, 6, P::List},
        {195, M::Envelope, 0, 21, P::Trigger},
        {196, M::Envelope, 0, 20, P::Trigger},
        {198, M::Envelope, 0, 22, P::Trigger},
        {202, M::Envelope, 0, 12, P::List},
        {206, M::Envelope, 0, 19, P::List},
        {266, M::Envelope, 5, 19, P::List},
        {267, M::None, 0, 0, P::List},
        {270, M::Lfo, 0, 0, P::List},
        {273, M::Lfo, 0, 4, P::Trigger},
        {274, M::Lfo, 0, 3, P::Trigger},
        {284, M::Lfo, 2, 3, P::Trigger},
        {288, M::AuxModulatorA, 0, 4, P::NoAmount},
        {297, M::AuxModulatorB, 0, 3, P::NoAmount},
        {299, M::InputSum, 0, 0, P::List},
        {302, M::InputPair, 0, 2, P::NoAmount},
        {303, M::AuxFilter, 0, 0, P::List},
        {304, M::None, 0, 0, P::List},
        {306, M::ResonantFilter, 0, 1, P::List},
        {313, M::ResonantFilter, 1, 4, P::List},
        {314, M::LineFilter, 0, 1, P::List},
        {318, M::LineFilter, 1, 2, P::List},
        {331, M::LineFilter, 5, 3, P::List},
        {332, M::InputTriple, 0, 1, P::List},
        {336, M::InputPairB, 0, 1, P::List},
        {337, M::None, 0, 0, P::List},
        {338, M::None, 0, 0, P::List},
        {339, M::None, 0, 0, P::List},
        {-1, M::None, 0, 0, P::List},
    };
    for (const PortCase& c : cases)
    {
        const VoicePort p = voiceDestination(c.id);
        EXPECT_EQ(p.member, c.member) << "destination " << c.id;
        // A port that maps to no member has no instance, kind or path to compare, so only its
        // member is checked.
        if (c.member == M::None) continue;
        EXPECT_EQ(p.instance, c.instance) << "destination " << c.id;
        EXPECT_EQ(p.kind, c.kind) << "destination " << c.id;
        EXPECT_EQ(p.path, c.path) << "destination " << c.id;
    }
}

TEST(VoicePatchMap, SourcesNameTheirMemberAndKind)
{
    using M = VoiceMember;
    // Envelope sources start at 62 with four per envelope. So 85 = 62 + 4 × 5 + 3 is envelope 5,
    // kind 24 + 3 = 27.
    const PortCase cases[] = {
        {0, M::Oscillator, 0, 0},      {5, M::Oscillator, 0, 5},
        {17, M::Oscillator, 2, 5},     {18, M::None, 0, 0},
        {36, M::AuxOscillator, 0, 0},  {38, M::PhysicalModel, 0, 0},
        {39, M::None, 0, 0},           {41, M::PhysicalModelBank, 0, 1},
        {44, M::Amplifier, 2, 0},      {45, M::None, 0, 0},
        {46, M::LineMixer, 0, 0},      {51, M::LineMixer, 5, 0},
        {52, M::OutputMixer, 0, 0},    {53, M::OutputMixer, 1, 0},
        {58, M::Mixer9, 0, 0},         {60, M::Mixer13, 0, 0},
        {62, M::Envelope, 0, 24},      {85, M::Envelope, 5, 27},
        {86, M::None, 0, 0},           {121, M::None, 0, 0},
        {122, M::Lfo, 0, 5},           {124, M::Lfo, 0, 8},
        {126, M::Lfo, 0, 9},           {136, M::Lfo, 2, 9},
        {139, M::AuxModulatorA, 0, 7}, {147, M::AuxModulatorB, 0, 8},
        {150, M::AuxFilter, 0, 0},     {153, M::ResonantFilter, 0, 0},
        {160, M::LineFilter, 5, 0},    {162, M::InputPairB, 0, 0},
        {163, M::None, 0, 0},          {164, M::None, 0, 0},
    };
    for (const PortCase& c : cases)
    {
        const VoicePort p = voiceSource(c.id);
        EXPECT_EQ(p.member, c.member) << "source " << c.id;
        if (c.member == M::None) continue;
        EXPECT_EQ(p.instance, c.instance) << "source " << c.id;
        EXPECT_EQ(p.kind, c.kind) << "source " << c.id;
    }
}

// ---------------------------------------------------------------------------------------------
// A voice wired as the engine wires it.

class VoiceTest : public ::testing::Test
{
protected:
    // rig is declared before voice, so it is built first and voice can bind to rig.voice. voice is
    // a reference to the rig's pointer, so it follows the voice the rig holds.
    VoiceTest() : rig(kRate, false), voice(rig.voice) {}
    void wireLikeTheEngine()
    {
        rig.wireLikeTheEngine();
        // left is read only after the rig has wired the voice; before that it stays nullptr.
        left = rig.left;
    }
    // Fake sources are owned by the rig and looked up by patch id. These tests set 104 and 103 to
    // drive the envelopes directly.
    VoiceRig::FakeSource& fake(int32_t id) { return rig.fake(id); }
    void block(std::vector<float>* out = nullptr) { rig.block(out); }
    void noteOn() { rig.noteOn(); }
    void noteOff() { rig.noteOff(); }

    VoiceRig rig;
    std::unique_ptr<CVoice>& voice;
    const ModOutput* left = nullptr;
};

TEST_F(VoiceTest, PatchOperationsReachTheirMembers)
{
    ModOutput src;
    // Oscillator 0's and oscillator 2's pitch lists are separate 16-slot lists.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(voice->connect(0, 1000 + i, &src, 0, 1), 0);
    // The sixteenth connect on id 0 returns 1, yet id 16 (oscillator 2) still returns 0 straight
    // after. This shows the two pitch lists fill up separately.
    EXPECT_EQ(voice->connect(0, 2000, &src, 0, 1), 1) << "the 16th into a 16-slot list";
    EXPECT_EQ(voice->connect(16, 3000, &src, 0, 1), 0);
    // Ids that name nothing answer 0, however often.
    for (int32_t id : {24, 290, 339, -5})
        for (int i = 0; i < 20; ++i) ASSERT_EQ(voice->connect(id, 1, &src, 0, 1), 0) << id;

    // Sources 52 and 53 are output mixers 0 and 1, so they must give two different outputs.
    EXPECT_NE(voice->getSource(52), nullptr);
    EXPECT_NE(voice->getSource(52), voice->getSource(53));
    for (int e = 0; e < 6; ++e)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(voice->getSource(62 + 4 * e + k), voice->envelope(e).getSource(24 + k));
    for (int32_t id : {86, 45, 164, -1}) EXPECT_EQ(voice->getSource(id), nullptr) << id;
    // Releasing ids that name no source must simply return.
    voice->releaseSource(45);
    voice->releaseSource(164);
}

TEST_F(VoiceTest, RendersANoteAtTheFrequencyOfTheOctaveTable)
{
    wireLikeTheEngine();
    noteOn();
    std::vector<float> out;
    // The output collects 1200 blocks, and only its final 32768 samples are analysed, long after
    // the note has started.
    for (int b = 0; b < 1200; ++b) block(&out);
    const std::size_t n = 32768;
    std::vector<float> tail(out.end() - n, out.end());
    const auto amp = spectrum::amplitude(tail, n, spectrum::Window::BlackmanHarris);
    // The peak is searched only between the 100 Hz and 1000 Hz bins. At 44100 / 32768 ≈ 1.35 Hz
    // per bin, the 2 Hz tolerance below is about one and a half bins.
    std::size_t peak = spectrum::frequencyBin(100.0, n, kRate);
    for (std::size_t k = peak; k < spectrum::frequencyBin(1000.0, n, kRate); ++k)
        if (amp[k] > amp[peak]) peak = k;
    const double expected = voice->oscillatorFrequency(0);
    // 0.2 % of 261.62 is about 0.52 Hz, which leaves room for the per-voice drift.
    EXPECT_NEAR(expected, 261.62, 261.62 * 0.002) << "range 11, feet 1, drift within 0.1 %";
    EXPECT_NEAR(spectrum::binFrequency(peak, n, kRate), expected, 2.0);
    EXPECT_GT(spectrum::toDb(amp[peak]), -40.0) << "the note sounds";
}

TEST_F(VoiceTest, EndsOnlyWhenReleasedAndItsEnvelopesAreDone)
{
    wireLikeTheEngine();
    noteOn();
    for (int b = 0; b < 50; ++b) block();
    EXPECT_EQ(voice->isActive(), 1);
    EXPECT_GT(voice->runningEnvelopes(), 0);

    // Held: even with every envelope forced idle the voice keeps sounding.
    for (int e = 0; e < 6; ++e) voice->envelope(e).markIdle(1);
    block();
    EXPECT_EQ(voice->isActive(), 1);

    // The keyboard lets it go: it ends at once.
    voice->enable(0);
    EXPECT_EQ(voice->isActive(), 0);

    // Started by its envelopes alone, it ends in the first block in which none of them runs.
    fake(104).set(1.0f);
    fake(103).set(1.0f);
    block();
    block();
    ASSERT_EQ(voice->isActive(), 1);
    // The 5000-block limit only keeps the loop from spinning forever if the voice never ends. Each
    // block in which the voice is still active must still have a running envelope.
    noteOff();
    int blocks = 0;
    while (voice->isActive() && blocks < 5000)
    {
        block();
        ++blocks;
        if (voice->isActive())
        {
            EXPECT_GT(voice->runningEnvelopes(), 0);
        }
    }
    EXPECT_EQ(voice->isActive(), 0);
    EXPECT_EQ(voice->runningEnvelopes(), 0);
    EXPECT_GT(blocks, 1);
    EXPECT_LT(blocks, 200) << "10 ms releases";
    for (int e = 0; e < 6; ++e) EXPECT_EQ(voice->getEnvelopeState(e), CEnveloppe::kIdle);
    // The block after the end still ran the members; the next one is silent.
    block();
    std::vector<float> silent;
    block(&silent);
    for (float s : silent) EXPECT_EQ(s, 0.0f);
}

TEST_F(VoiceTest, AnEnvelopeStartedByItsTriggerActivatesTheVoice)
{
    wireLikeTheEngine();
    EXPECT_EQ(voice->isActive(), 0);
    fake(104).set(1.0f); // gate and trigger reach the envelopes without the keyboard's enable
    fake(103).set(1.0f);
    block();
    EXPECT_EQ(voice->isActive(), 1);
    // The envelopes started the voice without the keyboard, so the voice is active but not held.
    EXPECT_EQ(voice->isHeld(), 0);
}

TEST_F(VoiceTest, OctaveTableTuningAndDrift)
{
    // The values init leaves: range 3 (1/64), feet 0.5: 261.62 / 64 x 0.5.
    voice->setOscillatorRange(0, 3);
    // 261.62 / 64 × 0.5 = 2.0439.
    EXPECT_NEAR(voice->oscillatorFrequency(0), 2.0439, 1e-4);

    struct Case
    {
        int32_t range;
        float expected;
    };
    voice->setOscillatorFeet(1, 2.0f);
    voice->setOscillatorDetune(1, 1.5f);
    // Oscillator 1 uses detune 1.5 and feet 2. For example, range 1 gives 2 × 7.718 × 1.5 − 1.8616
    // ≈ 21.29, and range 11 gives 1.5 × 261.62 × 2 = 784.86.
    const Case cases[] = {
        {0, 1.5f * 2.0f},                    // detune x feet, no reference
        {1, 2.0f * 7.718f * 1.5f - 1.8616f}, // the linear range
        {11, 1.5f * 261.62f * 2.0f},         // the engine's range
        {19, 1.5f * 261.62f * 2.0f},         // unknown ranges behave as 11
        {-1, 1.5f * 261.62f * 2.0f},
        {12, 1.5f * 261.62f * 1.5f * 2.0f},  // 1.5
        {18, 1.5f * 261.62f * 32.0f * 2.0f}, // 32
        {8, 1.5f * 261.62f * 0.375f * 2.0f}, // 0.375
    };
    for (const Case& c : cases)
    {
        voice->setOscillatorRange(1, c.range);
        EXPECT_FLOAT_EQ(voice->oscillatorFrequency(1), c.expected) << "range " << c.range;
    }

    voice->setTuning(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(voice->referenceFrequency(), 261.62f);
    voice->setTuning(1.0f, 4.4f);
    // A tuning offset of 4.4 lowers the reference by 1 %, giving 259.00.
    EXPECT_NEAR(voice->referenceFrequency(), 261.62 * 0.99, 1e-3);

    // driftState is static and shared by every voice. So setDrift(0) can fix this voice's factor
    // at 1 while the shared generator still moves on.
    const double before = CVoice::driftState();
    voice->setDrift(0.0f);
    EXPECT_EQ(voice->drift(), 1.0f);
    EXPECT_NE(CVoice::driftState(), before) << "the shared generator still moves on";
    voice->setDrift(1.0f);
    EXPECT_LE(voice->drift(), 1.0f);
    // At full drift the factor stays within [0.998, 1].
    EXPECT_GE(voice->drift(), 0.998f);

    // Indices from outside are checked.
    voice->setOscillatorRange(3, 11);
    voice->setEnvelopeAttack(6, 1.0f);
    voice->setLineFilter(-1, 100.0f, 1.0f, 1.0f, 4);
    EXPECT_EQ(voice->getEnvelopeState(7), CEnveloppe::kIdle);
}

TEST_F(VoiceTest, ProcessingAllocatesNothing)
{
    wireLikeTheEngine();
    noteOn();
    // One block runs before the counter starts, so anything the first block sets up is not
    // counted. The count then covers 400 blocks across note-on and note-off.
    block();
    AllocationCounter count;
    for (int b = 0; b < 200; ++b) block();
    noteOff();
    for (int b = 0; b < 200; ++b) block();
    EXPECT_EQ(count.allocations(), 0);
}
} // namespace
