/*
 * Drives the synthesis engine through an EngineRig in 44-frame blocks and checks what the keyboard
 * setters do. It covers polyphony and play mode, holding garbage arguments to their ranges, glide
 * with the sustain pedal, poly pressure and controllers, the arpeggiator and its step sequence,
 * and a process path that allocates nothing. Most checks read the keyboard's per-voice gate
 * outputs through gated() and compare them with range() lists. Each test builds its own EngineRig,
 * so no state carries from one test to the next. Within a test, gate checks come after a rendered
 * block so the outputs reflect the setter calls made before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/engine/CMoteurSynthese.h"
#include "support/AllocationCounter.h"
#include "support/EngineRig.h"
#include "support/OfflineRender.h"

namespace
{
constexpr float kRate = 44100.0f;
// Frames per rendered block. The timing tests count time in these blocks, so block index times
// kBlock gives the frame a step was seen at.
constexpr int32_t kBlock = 44;

void block(EngineRig& rig, int32_t blocks = 1)
{
    // The product is formed in 64 bits before it is handed to the rig.
    rig.renderFrames(static_cast<int64_t>(kBlock) * blocks);
}

// Voices whose keyboard gate (SourceId 104) is open.
std::vector<int32_t> gated(CMoteurSynthese& e)
{
    // Looks only at the first sample of each voice's gate. Indices are pushed in ascending voice
    // order, so the result can be compared directly with range().
    std::vector<int32_t> out;
    const KeyboardVoiceOutputs& k = e.keyboard().voiceOutputs();
    for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
        if (k.gate[v].output().data[0] > 0.5f) out.push_back(v);
    return out;
}

std::vector<int32_t> range(int32_t first, int32_t last)
{
    // Both ends are included: range(0, 7) has eight entries. If first is greater than last, the
    // result is empty.
    std::vector<int32_t> out;
    for (int32_t v = first; v <= last; ++v) out.push_back(v);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Polyphony and play mode

TEST(KeyboardSetters, PolyphonyLeavesAndJoinsFromTheTop)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    // Keys 50..57 land on voices 0..7 in order; the ASSERT makes that layout a precondition for
    // the rest of the test.
    for (int32_t k = 0; k < 8; ++k) rig.noteOn(50 + k);
    block(rig);
    ASSERT_EQ(gated(e), range(0, 7));

    // 8 -> 4: voices 7, 6, 5, 4 leave the list and stop; the others play on.
    e.setPolyphony(4);
    EXPECT_EQ(e.polyphony(), 4);
    block(rig);
    EXPECT_EQ(gated(e), range(0, 3));
    // All sixteen indices are checked, not just the eight that were playing, so voices 8..15 must
    // also report unassigned.
    for (int32_t v = 0; v < 16; ++v) EXPECT_EQ(e.isVoiceAssigned(v), v < 4 ? 1 : 0) << v;

    // 4 -> 10: voices 4..9 join; ten keys sound on ten voices.
    e.pushNoteEvent(-1, 0, -1, 0);
    e.setPolyphony(10);
    block(rig);
    for (int32_t k = 0; k < 10; ++k) rig.noteOn(60 + k);
    block(rig);
    EXPECT_EQ(gated(e), range(0, 9));
    // The keyboard section's voice count follows the engine's polyphony.
    EXPECT_EQ(e.keyboard().section(0).voiceCount(), 10);

    // Requests outside 1..16 are held to the range.
    e.setPolyphony(0);
    EXPECT_EQ(e.polyphony(), 1);
    EXPECT_EQ(e.keyboard().section(0).voiceCount(), 1);
    e.setPolyphony(99);
    EXPECT_EQ(e.polyphony(), 16);
    EXPECT_EQ(e.keyboard().section(0).voiceCount(), 16);
    e.setPolyphony(-7);
    EXPECT_EQ(e.polyphony(), 1);
    EXPECT_EQ(e.isVoiceAssigned(0), 1);
}

TEST(KeyboardSetters, PlayModeCutsNotesOnlyWhenSomethingChanged)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    // Presses a C major triad and renders one block so the gates open.
    const auto hold = [&]
    {
        for (int32_t k : {60, 64, 67}) rig.noteOn(k);
        block(rig);
    };
    hold();
    // The values the engine starts with: nothing is cut.
    e.setPlayMode(0, -1, 1);
    block(rig);
    EXPECT_EQ(e.isKeyHeld(64), 1);
    EXPECT_EQ(gated(e).size(), 3u);
    // Only the voices per note change: every key and voice is released.
    e.setPlayMode(0, -1, 2);
    // The key is released inside setPlayMode itself: isKeyHeld is checked before any block is
    // rendered. The gates close only after the next block.
    EXPECT_EQ(e.isKeyHeld(64), 0);
    block(rig);
    EXPECT_TRUE(gated(e).empty());
    // Two voices per note from now on.
    hold();
    // Three keys times two voices per note gives six gated voices.
    EXPECT_EQ(gated(e).size(), 6u);
}

// One play-mode case: the name labels the test instance, mode goes to setPlayMode, and voices is
// both the expected gated count and the expected count of active voices.
struct ChordCase
{
    const char* name;
    int32_t mode;
    size_t voices;
};

// gtest calls this overload to print the parameter, so failure messages show the case name instead
// of raw bytes.
void PrintTo(const ChordCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChordInPlayMode : public ::testing::TestWithParam<ChordCase>
{
};

TEST_P(ChordInPlayMode, SoundsOnTheVoicesTheModeGives)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    for (int32_t k = 0; k < 3; ++k) e.setOscWaveforms(k, 1, 0, 0);
    // Four keys are played after this call. The poly modes (0 and 2) expect one voice per key,
    // four in all, while the mono modes (4 and 6) expect a single voice.
    e.setPlayMode(GetParam().mode, 0, 1);
    for (int32_t k : {48, 55, 60, 64}) rig.noteOn(k);
    const auto out = rig.render(0.1);
    EXPECT_EQ(gated(e).size(), GetParam().voices);
    size_t sounding = 0;
    for (int32_t v = 0; v < 16; ++v) sounding += e.voice(v).isActive() ? 1 : 0;
    EXPECT_EQ(sounding, GetParam().voices);
    // The RMS floor shows the chosen voices actually produce sound, not just an open gate.
    EXPECT_GT(offline::rms(out.left), 0.01);
}

// The name generator labels each instance from its case, for example
// Modes/ChordInPlayMode.SoundsOnTheVoicesTheModeGives/MonoLast.
INSTANTIATE_TEST_SUITE_P(Modes, ChordInPlayMode,
                         ::testing::Values(ChordCase{"Poly", 0, 4}, ChordCase{"PolyReset", 2, 4},
                                           ChordCase{"MonoLast", 6, 1}, ChordCase{"MonoLow", 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Garbage integers (and non-finite floats) in the keyboard setters: each is held to its range or
// ignored, the keyboard keeps a mode it knows, and after all notes off no voice is left
// sounding, held or non-finite; a new note sounds again.
struct GarbageCase
{
    const char* name;
    // Each case's lambda has no captures, so it converts to this plain function pointer.
    void (*apply)(CMoteurSynthese&);
};

void PrintTo(const GarbageCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyboardGarbage : public ::testing::TestWithParam<GarbageCase>
{
};

TEST_P(KeyboardGarbage, IsHeldToItsRangeAndLeavesNoVoiceSounding)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    // Notes are held across the garbage call so that any setter that cuts or reassigns voices does
    // so with voices in use.
    for (int32_t k : {60, 64, 67}) rig.noteOn(k);
    block(rig, 4);
    GetParam().apply(e);
    // Keys 127, 0 and 1 probe both ends of the key range after the garbage is applied.
    for (int32_t k : {62, 65, 127, 0, 1}) rig.noteOn(k);
    const auto playing = rig.render(0.3);
    EXPECT_TRUE(offline::allFinite(playing.left) && offline::allFinite(playing.right));

    // Both sections are checked because some cases aim garbage at the instance argument, which
    // could otherwise reach either section.
    const CArpeggiateur& s = e.keyboard().section(0);
    // Modes that were asked for with garbage never get through: the keyboard stays polyphonic.
    EXPECT_TRUE(s.playMode() == CArpeggiateur::kPolyCycle ||
                s.playMode() == CArpeggiateur::kPolyReset)
        << s.playMode();
    EXPECT_TRUE(e.keyboard().section(1).playMode() == CArpeggiateur::kPolyCycle ||
                e.keyboard().section(1).playMode() == CArpeggiateur::kPolyReset);
    EXPECT_GE(s.voicesPerNote(), 1);
    EXPECT_LE(s.voicesPerNote(), CArpeggiateur::kMaxVoicesPerNote);
    EXPECT_GE(e.polyphony(), 1);
    EXPECT_LE(e.polyphony(), CMoteurSynthese::kVoices);
    // The poly-pressure outputs stay unipolar.
    for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
    {
        // Read after render(0.3), so any non-finite pressure or after-range input has had time to
        // reach the outputs.
        const float pressure = e.keyboard().voiceOutputs().pressure[v].output().data[0];
        EXPECT_TRUE(pressure >= 0.0f && pressure <= 1.0f) << "voice " << v << ": " << pressure;
    }

    // Pedal, key hold and the arpeggiator are each switched off before the all-notes-off event.
    // This way nothing in this file's set of note-holding features can keep a voice going past it.
    e.setSustainPedal(0, 0);
    e.setKeyHold(0);
    e.setArpeggiator(0, 0, 0, 1, 0, 1, 0, 5);
    e.pushNoteEvent(-1, 0, -1, 0);
    const auto released = rig.render(3.0);
    EXPECT_TRUE(offline::allFinite(released.left) && offline::allFinite(released.right));
    for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
    {
        EXPECT_EQ(e.voice(v).isActive(), 0) << "voice " << v;
        EXPECT_EQ(e.voice(v).isHeld(), 0) << "voice " << v;
    }
    EXPECT_TRUE(gated(e).empty());
    // Takes the last 4410 samples of the three-second release. Their RMS must be below 1e-6, so
    // the tail is silent and not just quiet.
    EXPECT_LT(offline::rms(std::vector<float>(released.left.end() - 4410, released.left.end())),
              1e-6);

    // A fresh note after the release shows the garbage left the keyboard able to play again.
    rig.noteOn(69);
    EXPECT_GT(offline::rms(rig.render(0.1).left), 0.01);
}

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardGarbage,
    ::testing::Values(
        GarbageCase{"ModeMin", [](CMoteurSynthese& e) { e.setPlayMode(kMin, 0, 1); }},
        GarbageCase{"ModeMax", [](CMoteurSynthese& e) { e.setPlayMode(kMax, -1, 1); }},
        GarbageCase{"ModeBetweenEntries", [](CMoteurSynthese& e) { e.setPlayMode(3, 0, 2); }},
        GarbageCase{"ModeNegative", [](CMoteurSynthese& e) { e.setPlayMode(-4, 0, 1); }},
        GarbageCase{"InstanceMin", [](CMoteurSynthese& e) { e.setPlayMode(4, kMin, 3); }},
        GarbageCase{"InstanceMax", [](CMoteurSynthese& e) { e.setPlayMode(5, kMax, 3); }},
        GarbageCase{"InstanceMinusTwo", [](CMoteurSynthese& e) { e.setPlayMode(6, -2, 1); }},
        GarbageCase{"VoicesPerNoteMin", [](CMoteurSynthese& e) { e.setPlayMode(2, 0, kMin); }},
        GarbageCase{"VoicesPerNoteMax", [](CMoteurSynthese& e) { e.setPlayMode(0, -1, kMax); }},
        GarbageCase{"PolyphonyMin", [](CMoteurSynthese& e) { e.setPolyphony(kMin); }},
        GarbageCase{"PolyphonyMax", [](CMoteurSynthese& e) { e.setPolyphony(kMax); }},
        GarbageCase{"PatchVoiceSelectorMin",
                    [](CMoteurSynthese& e)
                    {
                        // The same patch edit is sent with three different first arguments, each
                        // with kMin in the argument position the case name calls the voice
                        // selector.
                        e.modifyPatch(1, 104, 367, 1.0f, 0, kMin, 0, 0);
                        e.modifyPatch(2, 104, 367, 1.0f, 0, kMin, 0, 0);
                        e.modifyPatch(0, 104, 367, 1.0f, 0, kMin, 0, 0);
                    }},
        GarbageCase{"PatchVoiceSelectorMax",
                    [](CMoteurSynthese& e)
                    {
                        e.modifyPatch(1, 104, 0, 1.0f, 0, kMax, 0, 0);
                        e.modifyPatch(0, 104, 0, 1.0f, 0, -17, 0, 0);
                    }},
        GarbageCase{"PatchVoiceIndices",
                    [](CMoteurSynthese& e)
                    {
                        // Extreme integers go in the positions the case name calls voice indices.
                        // The calls swap kMin and kMax between positions, and setVoiceActive gets
                        // an index far below zero.
                        e.connectSource(358, 88, 0, kMin, kMax, 0, 0);
                        e.connectSource(339, 88, 0, kMax, kMin, 0, 0);
                        e.connectSource(389, 88, 0, kMax, 0, 0, 0);
                        e.setVoiceActive(kMin, 1);
                    }},
        GarbageCase{"ArpeggiatorIntegers",
                    [](CMoteurSynthese& e)
                    {
                        // Two calls put kMin and kMax in opposite positions, so each argument
                        // meets both extremes.
                        e.setArpeggiator(kMin, kMin, kMax, kMin, kMin, kMax, kMin, kMax);
                        e.setArpeggiator(1, kMax, kMin, kMax, kMax, kMin, kMax, kMin);
                        e.setArpRestartLength(kMin);
                        e.setStepArpLength(kMax);
                        const float row[32] = {};
                        // A zeroed row is paired with a count of kMax and a row index of kMin.
                        e.setStepArpData(row, kMax, kMin);
                    }},
        GarbageCase{"GlideAndPedal",
                    [](CMoteurSynthese& e)
                    {
                        // NaN and infinite glide values are mixed with extreme integer flags.
                        // Pedal and key hold get extremes in between.
                        e.setGlide(std::nanf(""), kMin, kMax, kMin);
                        e.setSustainPedal(kMin, kMax);
                        e.setGlide(INFINITY, kMax, kMin, kMax);
                        e.setKeyHold(kMin);
                    }},
        GarbageCase{"Controllers",
                    [](CMoteurSynthese& e)
                    {
                        e.setPressure(std::nanf(""), kMin, kMin);
                        e.setPressure(INFINITY, -1, kMax);
                        e.setAfterRange(std::nanf(""));
                        e.setPressure(1.0f, -1, -1);
                        // 1e30 is finite, but the test's later check still requires every
                        // poly-pressure output to stay within 0..1.
                        e.setAfterRange(1e30f);
                        e.setExpression(-INFINITY, kMin);
                        e.setModWheel(std::nanf(""), -1);
                        e.setPitchBend(INFINITY, -1);
                        e.setKeyScaling(std::nanf(""), INFINITY, -INFINITY, std::nanf(""));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Glide and the sustain pedal

TEST(KeyboardSetters, PortamentoGlidesOnlyWhileThePedalIsDown)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    CArpeggiateur& keys = e.keyboard().section(0);
    // Mono mode means only voice 0 carries the glide read below.
    e.setPlayMode(6, 0, 1);     // mono, last key
    e.setGlide(10.0f, 1, 0, 0); // 1.27 semitones per block, portamento on
    EXPECT_EQ(keys.glideActive(0), 0);
    rig.noteOn(60);
    block(rig);
    rig.noteOn(72);
    block(rig);
    // With the pedal up, portamento does not glide: the pitch reaches 72 within one block.
    EXPECT_EQ(keys.glidePitch(0), 72.0f) << "pedal up: the pitch jumps";

    // Called once to clear any pending flag, so the next read reflects only the pedal press.
    e.takeKeyboardChanged();
    e.setSustainPedal(1, 0);
    EXPECT_EQ(e.takeKeyboardChanged(), 1);
    EXPECT_EQ(keys.glideActive(0), 1);
    rig.noteOn(84);
    block(rig, 2);
    // Worked number: two blocks at 1.27 semitones each take the pitch from 72 to 74.54.
    EXPECT_NEAR(keys.glidePitch(0), 72.0f + 2 * 1.27f, 1e-3) << "pedal down: it glides";
    block(rig, 10);
    // Ten more blocks would add 12.7 semitones, and 2.54 plus 12.7 is 15.24, more than the 12
    // left. So the glide must stop exactly on 84 without overshooting.
    EXPECT_EQ(keys.glidePitch(0), 84.0f);

    e.setSustainPedal(0, 0);
    EXPECT_EQ(keys.glideActive(0), 0);
    // Without portamento the glide does not ask the pedal.
    e.setGlide(10.0f, 0, 0, 0);
    // With portamento off (second argument 0), the glide is active whatever the pedal does, as the
    // two pedal moves below confirm.
    EXPECT_EQ(keys.glideActive(0), 1);
    e.setSustainPedal(1, 0);
    e.setSustainPedal(0, 0);
    EXPECT_EQ(keys.glideActive(0), 1);
}

// A voice's poly pressure glides toward each new value within a block, then holds it in every
// sample, and a new value sets it moving again at once.
TEST(KeyboardSetters, PolyPressureGlidesHoldsAndMovesAgain)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    rig.noteOn(72);
    block(rig);
    int32_t voice = -1;
    for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
        if (e.keyboard().section(0).voiceKey(v) == 72) voice = v;
    ASSERT_GE(voice, 0);
    // The pointer is kept across blocks, so the test relies on this output's buffer staying at the
    // same address while rendering.
    const ModOutput* pressure = e.keyboard().getSource(KeyboardKind::kPolyPressure, 0, voice);
    // An after range of 1 makes the settled pressure equal to the value sent.
    e.setAfterRange(1.0f);
    for (float value : {0.8f, 0.0f, 0.3f})
    {
        e.setPressure(value, 72, 0);
        block(rig);
        const float* b = pressure->data;
        for (int32_t n = 1; n < kBlock; ++n)
            EXPECT_EQ(value > b[0] ? b[n] > b[n - 1] : b[n] < b[n - 1], true)
                << value << " sample " << n;
        // 2500 blocks (110000 frames) give the glide time to settle before the flat-block check.
        block(rig, 2500);
        for (int32_t n = 0; n < kBlock; ++n) EXPECT_EQ(b[n], b[0]) << value << " sample " << n;
        EXPECT_NEAR(b[0], value, 1e-4f);
        // The voice pressure getter reports the last sample of the block.
        EXPECT_EQ(e.keyboard().getVoicePressure(voice), b[kBlock - 1]);
    }
}

TEST(KeyboardSetters, ControllersAndKeyScalingReachTheKeyboardOutputs)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    const KeyboardVoiceOutputs& outputs = e.keyboard().voiceOutputs();
    const auto voiceOf = [&](int32_t key)
    {
        for (int32_t v = 0; v < 16; ++v)
            if (e.keyboard().section(0).voiceKey(v) == key) return v;
        return -1;
    };
    // The sources are looked up once, before any note, and read after the render below.
    const ModOutput* wheel = e.getSource(86, 0);
    const ModOutput* bend = e.getSource(88, 0);
    const ModOutput* expression = e.getSource(89, 0);
    const ModOutput* pressure = e.getSource(102, 0);
    rig.noteOn(72);
    block(rig);
    const int32_t v72 = voiceOf(72);
    ASSERT_GE(v72, 0);
    e.setModWheel(0.75f, 0);
    e.setPitchBend(-0.5f, 0);
    e.setExpression(0.25f, 0);
    e.setAfterRange(0.5f);
    e.setPressure(0.5f, 72, 0); // poly pressure of key 72, which moves channel pressure too
    rig.render(1.0);
    EXPECT_NEAR(wheel->data[0], 0.75f, 1e-4);
    EXPECT_NEAR(bend->data[0], -0.5f, 1e-4);
    EXPECT_NEAR(expression->data[0], 0.25f, 1e-4);
    EXPECT_NEAR(pressure->data[0], 0.5f, 1e-4);
    EXPECT_NEAR(e.keyboard().getVoicePressure(v72), 0.25f, 1e-3) << "pressure x after range";

    // Brilliance and level slopes above and below key 60 (key-scaling outputs 1 and 2).
    e.setKeyScaling(1.0f, 1.0f, 0.5f, 0.5f);
    block(rig);
    EXPECT_FLOAT_EQ(outputs.keyScaling[1][v72].output().data[0], -0.25f);
    EXPECT_FLOAT_EQ(outputs.keyScaling[2][v72].output().data[0], -0.25f);
    rig.noteOn(48);
    block(rig);
    const int32_t v48 = voiceOf(48);
    ASSERT_GE(v48, 0);
    EXPECT_FLOAT_EQ(outputs.keyScaling[1][v48].output().data[0], -0.25f);
    EXPECT_FLOAT_EQ(outputs.keyScaling[2][v48].output().data[0], -0.25f);
    // With the slopes changed, key 72 moves to 0.25 on output 1 and key 48 to -0.5 on output 2.
    e.setKeyScaling(0.0f, -1.0f, 1.0f, 0.0f);
    block(rig);
    EXPECT_FLOAT_EQ(outputs.keyScaling[1][v72].output().data[0], 0.25f);
    EXPECT_FLOAT_EQ(outputs.keyScaling[2][v48].output().data[0], -0.5f);
}

// ---------------------------------------------------------------------------------------------
// Arpeggiator

TEST(KeyboardSetters, SwitchingTheArpeggiatorOnCutsTheKeysOnce)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    for (int32_t k : {60, 64}) rig.noteOn(k);
    block(rig);
    e.setArpeggiator(1, 0, 0, 1, 0, 1, 0, 5);
    // Switching the arpeggiator on releases both keys at once, before any block is rendered.
    EXPECT_EQ(e.isKeyHeld(60), 0);
    EXPECT_EQ(e.isKeyHeld(64), 0);
    // The other values change without cutting anything.
    for (int32_t k : {60, 64}) rig.noteOn(k);
    block(rig);
    // Only the first argument is the same 1 as before. Every other value changes, yet the held
    // keys and the running arpeggiator survive.
    e.setArpeggiator(1, 0, 1, 2, 2, 2, 0, 4);
    EXPECT_EQ(e.isKeyHeld(60), 1);
    EXPECT_EQ(e.isKeyHeld(64), 1);
    EXPECT_EQ(e.keyboard().section(0).arpeggiatorRunning(), 1);
}

// Switching off while keys are held, early (the keys arrived in the block the arpeggiator was
// switched on in, so they also started ordinary notes) or late: nothing sounds afterwards that no
// key holds, and keys pressed again play as before.
TEST(KeyboardSetters, SwitchingTheArpeggiatorOffLeavesNoNoteBehind)
{
    for (const double seconds : {0.05, 0.35})
    {
        EngineRig rig;
        CMoteurSynthese& e = *rig.engine;
        e.setArpClock(10.0, 1.0, 120.0, 0, 0.0f, 0.97f);
        e.setArpeggiator(1, 0, 0, 1, 0, 1, 0, 5);
        for (int32_t k : {60, 64, 67}) rig.noteOn(k);
        rig.render(seconds);
        ASSERT_FALSE(gated(e).empty());
        // The rig never releases keys 60, 64 and 67. Switching the arpeggiator off is what must
        // clear them.
        e.setArpeggiator(0, 0, 0, 1, 0, 1, 0, 5);
        block(rig, 2);
        EXPECT_TRUE(gated(e).empty()) << seconds;
        EXPECT_EQ(e.keyboard().section(0).soundingNotes(), 0) << seconds;
        // Another half second shows no note starts later from leftover arpeggiator state.
        rig.render(0.5);
        EXPECT_TRUE(gated(e).empty()) << seconds;

        rig.noteOn(62);
        block(rig);
        EXPECT_EQ(gated(e).size(), 1u) << seconds;
        rig.noteOff(62);
        block(rig);
        EXPECT_TRUE(gated(e).empty()) << seconds;
    }
}

// At 120 BPM with a sync factor of 1 the steps come every 500 ms: each starts within one internal
// block of its time on the sample clock, with no drift over twenty steps.
TEST(KeyboardSetters, ArpeggiatorStepsFollowTheSampleClockAt120Bpm)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    e.setArpClock(1.0, 1.0, 120.0, 1, 0.0f, 0.5f);
    e.setArpeggiator(1, 0, 0, 1, 0, 1, 0, 5);
    // One block before the keys, so the first step can be measured from a known block.
    block(rig);
    for (int32_t k : {60, 64, 67}) rig.noteOn(k);
    std::vector<int64_t> starts;
    int32_t last = -1;
    const int32_t pattern[3] = {60, 64, 67};
    // 10030 blocks of 44 frames make 441320 frames. That leaves room for step starts at 0, 22050
    // and on to 441000, which is 21 starts, enough for the twenty the test needs.
    for (int64_t b = 0; b < 10 * 1003; ++b)
    {
        block(rig);
        const int32_t key = e.keyboard().section(0).currentArpeggiatorKey();
        // A step counts when the current key turns positive and differs from the last block's key.
        // The keys must cycle 60, 64, 67.
        if (key > 0 && key != last)
        {
            EXPECT_EQ(key, pattern[starts.size() % 3]);
            starts.push_back(b * kBlock);
        }
        last = key;
    }
    ASSERT_GE(starts.size(), 20u);
    for (size_t i = 0; i < starts.size(); ++i)
    {
        // 22050 frames is 500 ms at 44.1 kHz. The tolerance is one kBlock because starts are only
        // seen at block granularity.
        const double due = static_cast<double>(starts[0]) + 22050.0 * static_cast<double>(i);
        EXPECT_LE(std::fabs(static_cast<double>(starts[i]) - due), kBlock) << "step " << i;
    }
    // Block b = 0 is the first block rendered after the noteOn calls.
    EXPECT_EQ(starts[0], 0) << "the first note plays in the block in which the keys arrive";
}

// Settings that would break a division or an index play on safely: an empty chord text in chord
// mode walking down, a clock rate of 0, a step count beyond the rows, rows that do not exist.
TEST(KeyboardSetters, ArpeggiatorTakesDegenerateSettingsSafely)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    e.setArpChordSequence("");
    e.setArpClock(0.0, 0.0, 0.0, 1, 0.0f, 0.5f);
    e.setArpClock(0.0, 0.0, 120.0, 1, std::nanf(""), std::nanf(""));
    e.setArpRestartLength(-3);
    e.setStepArpLength(99);
    // A null row pointer with a count of 16 must be accepted, as must row index 7 with count 32
    // two lines below.
    e.setStepArpData(nullptr, 16, 0);
    const float row[32] = {};
    e.setStepArpData(row, 32, 7);
    e.setArpChordSequence(nullptr);
    // Each of four directions gets a fresh chord with the arpeggiator on. Three keys are released,
    // then the arpeggiator is switched off.
    for (int32_t direction = 0; direction < 4; ++direction)
    {
        e.setArpeggiator(1, 1, 0, 2, direction, 3, 0, 6);
        for (int32_t k : {60, 62, 64, 65, 67}) rig.noteOn(k);
        const auto out = rig.render(0.3);
        EXPECT_TRUE(offline::allFinite(out.left));
        for (int32_t k : {62, 65, 67}) rig.noteOff(k);
        rig.render(0.3);
        e.setArpeggiator(0, 1, 0, 2, direction, 3, 0, 6);
        // Keys 60 and 64 are never released by the rig. Switching the arpeggiator off is what
        // clears them, as in the test above.
        block(rig);
    }
    EXPECT_TRUE(gated(e).empty());
}

TEST(KeyboardSetters, SequenceSettingsGoToTheSectionThatPlays)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    const std::string before = e.keyboard().section(1).chordSequence();
    e.setArpChordSequence("047");
    EXPECT_STREQ(e.keyboard().section(0).chordSequence(), "047");
    // Section 1's sequence is copied into a std::string before the change, so the comparison uses
    // the earlier text.
    EXPECT_EQ(e.keyboard().section(1).chordSequence(), before);
    // A two-step sequence whose second step is muted: notes on every other step, the step values
    // of both steps on SourceIds 115 and 116.
    const float mute[2] = {0.0f, 1.0f};
    const float first[2] = {0.25f, 0.75f};
    // The third argument picks the row: row 2 carries the mutes and row 0 the step values.
    e.setStepArpData(mute, 2, 2);
    e.setStepArpData(first, 2, 0);
    e.setStepArpLength(2);
    EXPECT_EQ(e.getArpStepCount(), 2);
    const ModOutput* value = e.getSource(115, 0);
    e.setArpClock(10.0, 1.0, 120.0, 0, 0.0f, 0.5f);
    e.setArpeggiator(1, 0, 0, 1, 0, 1, 0, 5);
    block(rig);
    rig.noteOn(60);
    std::vector<std::pair<int32_t, float>> steps; // (step, value) at each step
    int32_t shown = -1;
    // Each time the shown step changes, the step's value from SourceId 115 is recorded. One gated
    // voice is required on step 0 and none on the muted step 1.
    for (int32_t b = 0; b < 500; ++b)
    {
        block(rig);
        if (e.getArpCurrentStep() != shown)
        {
            shown = e.getArpCurrentStep();
            steps.emplace_back(shown, value->data[0]);
            EXPECT_EQ(gated(e).size(), shown == 0 ? 1u : 0u) << "step " << shown;
        }
    }
    ASSERT_GE(steps.size(), 4u);
    // Step 0 must read 0.25 and step 1 must read 0.75.
    for (const auto& [step, v] : steps) EXPECT_EQ(v, first[step]);
}

// ---------------------------------------------------------------------------------------------
// The audio path with everything running

TEST(KeyboardSetters, ProcessAllocatesNothingWithTheArpeggiatorAndAllMatrixSlots)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    e.setPolyphony(16);
    const int32_t slots[14][2] = {{4, 24}, {12, 34}, {13, 38}, {1, 53}, {20, 34},
                                  {9, 61}, {25, 42}, {15, 57}, {5, 26}, {7, 1},
                                  {8, 32}, {10, 43}, {16, 37}, {17, 73}};
    for (int32_t s = 0; s < 14; ++s) e.assignModulation(s, slots[s][0], slots[s][1], 0.2f, 1);
    e.setArpClock(8.0, 1.0, 120.0, 0, 0.3f, 0.9f);
    e.setArpeggiator(1, 1, 0, 1, 2, 2, 0, 5);
    e.setArpChordSequence("0357");
    // The last twelve entries are zero-initialized, and setStepArpLength(4) plays only the first
    // four.
    const float values[16] = {0.1f, 0.9f, 0.4f, 0.6f};
    e.setStepArpData(values, 16, 0);
    e.setStepArpData(values, 16, 1);
    e.setStepArpLength(4);
    // Every chunk size used below (44, 37, 64, 13) fits in these 64-frame buffers.
    std::vector<float> l(64), r(64);
    const auto run = [&](int32_t frames, int32_t chunk)
    {
        for (int32_t done = 0; done < frames;)
            done += e.process(nullptr, nullptr, l.data(), r.data(), chunk, 0, 2);
    };
    // A warm-up render before the counter is created, so only the measured section is checked for
    // allocations.
    run(4410, 44);

    AllocationCounter count;
    // Sixteen keys, 40 to 70 in steps of 2, fill all sixteen voices.
    for (int32_t k = 0; k < 16; ++k) rig.noteOn(40 + 2 * k);
    run(22050, 37);
    e.setModWheel(0.8f, 0);
    e.setPitchBend(0.3f, 0);
    run(22050, 64);
    // Releases every other key, 40, 44 and so on up to 68, so note-offs are exercised while half
    // the voices keep playing.
    for (int32_t k = 0; k < 16; k += 2) rig.noteOff(40 + 2 * k);
    run(22050, 13);
    EXPECT_EQ(count.allocations(), 0);
    // l holds only the last chunk written, so this finiteness check covers the final 13-frame
    // call.
    EXPECT_TRUE(offline::allFinite(l));
}
} // namespace
