// Quillon as a host sees it: loaded with dlopen and driven only through its entry, its AEffect
// record and the host callback.
#include "support/vst2/FakeVst2Host.h"

#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "synth/StateChunk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vst2test;

namespace
{
class QuillonLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { resetHost(); }
};

constexpr int32_t kStep = -10;
} // namespace

TEST_F(QuillonLibraryTest, EntryRefusesAHostWithoutVersionAndBuildsTheRecordWithoutCallingBack)
{
    for (const char* name : {"VSTPluginMain", "main"})
    {
        EntryFunction entry = QuillonLibrary::entry(name);
        ASSERT_NE(entry, nullptr) << name;
        resetHost();
        answers().version = 0;
        EXPECT_EQ(entry(hostCallback()), nullptr) << name;
    }

    resetHost();
    vst2::AEffect* effect = QuillonLibrary::entry("main")(hostCallback());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, vst2::kMagic);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numParams, 0);
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->uniqueID, 0x517A3577);
    const auto wanted = vst2::effFlagsCanReplacing | vst2::effFlagsProgramChunks |
                        vst2::effFlagsIsSynth | vst2::effFlagsHasEditor;
    EXPECT_EQ(effect->flags, wanted);
    EXPECT_EQ(effect->processDoubleReplacing, nullptr);
    EXPECT_NE(effect->processReplacing, nullptr);
    EXPECT_EQ(effect->dispatcher(effect, vst2::effGetPlugCategory, 0, 0, nullptr, 0), 2);
    EXPECT_EQ(effect->dispatcher(effect, vst2::effGetVendorVersion, 0, 0, nullptr, 0), 1);

    // Before the host holds the record it hears nothing but the version question; the display
    // update comes once it opens the effect.
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].opcode, vst2::audioMasterVersion);
    effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0);
    EXPECT_EQ(countCalls(vst2::audioMasterUpdateDisplay), 1);
    EXPECT_EQ(calls().back().effect, effect);
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0);
}

TEST_F(QuillonLibraryTest, TextsAndCapabilities)
{
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    char text[80];
    struct Row
    {
        int32_t opcode;
        const char* text;
    };
    for (const Row& row :
         {Row{vst2::effGetEffectName, "Quillon"}, Row{vst2::effGetVendorString, "TAVOR-works"},
          Row{vst2::effGetProductString, "TAVOR-works Quillon "}})
    {
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(fx.call(row.opcode, 0, 0, text), 1);
        EXPECT_STREQ(text, row.text);
    }

    struct CanDo
    {
        const char* text;
        int answer;
    };
    for (const CanDo& row :
         {CanDo{"NKSCallbacks", 1}, CanDo{"receiveVstEvents", 1}, CanDo{"receiveVstMidiEvent", 1},
          CanDo{"sendVstMidiEvent", -1}, CanDo{"2in2out", 1}, CanDo{"1in1out", 1},
          CanDo{"1in2out", 1}, CanDo{"", -1}, CanDo{"receiveVstEventsX", -1}})
        EXPECT_EQ(fx.call(vst2::effCanDo, 0, 0, const_cast<char*>(row.text)), row.answer)
            << row.text;
}

TEST_F(QuillonLibraryTest, VendorSpecificTable)
{
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    struct Row
    {
        int32_t prefix;
        int32_t code;
        vst2::IntPtr arg2;
        bool withPointer;
        vst2::IntPtr answer;
        std::vector<uint8_t> written; // the bytes expected at the pointer (9 are looked at)
    };
    const std::vector<uint8_t> untouched(9, 0xAA);
    const Row rows[] = {
        {0x4E49, 12, 0, true, 1, {3, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {0x4E49, 13, 0, true, 1, {0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {0x4E49, 32, 0, true, 1, untouched},
        {0x4E49, 12, 0, false, 0, {}},
        {0x4E49, 13, 0, false, 0, {}},
        {0x4E49, 32, 0, false, 0, {}},
        {0x4E49, 21, 0, true, 0, untouched},
        {0x4E69, 12, 0, true, 1, {4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x4E69, 13, 0, true, 1, {4, 0, 0, 0, 0, 0, 0, 0, 1}},
        {0x4E69, 32, 0, true, 1, {8, 0, 0, 0, 0, 0, 0, 0, 1}},
        {0x4E69, 13, 0, false, 1, {}},
        {0x4E69, 14, 0, true, 0, untouched},
        {0x6E69, 13, 4, true, 1, untouched},
        {0x6E69, 13, 8, true, 0, untouched},
        {0x6E69, 32, 8, true, 1, untouched},
        {0x6E69, 32, 4, true, 0, untouched},
        {0x6E69, 32, 8, false, 0, {}},
        {0x1234, 12, 0, true, 0, untouched},
    };
    for (const Row& row : rows)
    {
        std::vector<uint8_t> buffer(16, 0xAA);
        const auto answer = fx.call(vst2::effVendorSpecific, (row.prefix << 16) | row.code,
                                    row.arg2, row.withPointer ? buffer.data() : nullptr);
        EXPECT_EQ(answer, row.answer) << std::hex << row.prefix << " " << std::dec << row.code;
        if (row.withPointer)
        {
            EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 9), row.written)
                << std::hex << row.prefix << " " << std::dec << row.code;
        }
    }
}

TEST_F(QuillonLibraryTest, PrivateOpcodes)
{
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    const std::vector<uint8_t> before = fx.chunk();
    ASSERT_FALSE(before.empty());

    // The opcodes that do nothing change nothing and answer 0, with or without a pointer.
    for (int32_t opcode : {-5, -6, -7, -8, -9, -16, -18, -100})
    {
        char buffer[32] = "unchanged";
        EXPECT_EQ(fx.call(opcode, 3, 4, buffer, 0.5f), 0) << opcode;
        EXPECT_STREQ(buffer, "unchanged") << opcode;
    }
    EXPECT_EQ(fx.chunk(), before);

    float ms = 0.0f;
    EXPECT_EQ(fx.call(kStep, 0, 0, &ms), 0);
    EXPECT_FLOAT_EQ(ms, 44.0f / (48000.0f * 0.001f));

    const char* text = nullptr;
    fx.call(-11, 163, 0, &text, 1.0f); // General On/Off at 1
    ASSERT_NE(text, nullptr);
    EXPECT_GT(std::strlen(text), 0u);
    const std::string on = text;
    fx.call(-11, 163, 0, &text, 0.0f);
    EXPECT_NE(std::string(text), on);
    fx.call(-12, 600, 0, &text); // no such id: an empty unit
    EXPECT_STREQ(text, "");

    EXPECT_EQ(fx.call(-13, 10, 0, nullptr, 10.0f), -1); // the editor window is closed
    EXPECT_EQ(fx.call(-13, 10, 0, nullptr, NAN), -1);

    struct KeyRow
    {
        int32_t id;
        const char* key;
    };
    for (const KeyRow& row :
         {KeyRow{0, "PWM_SPEED1"}, KeyRow{217, "DETUNE_CH2"}, KeyRow{230, "STEP_ARP_EXT1"},
          KeyRow{502, "BALANCE"}, KeyRow{700, "DEFAULT"}})
    {
        char key[32];
        std::memset(key, 'x', sizeof key);
        EXPECT_EQ(fx.call(-14, row.id, 0, key), 0);
        EXPECT_STREQ(key, row.key) << row.id;
    }

    struct IdRow
    {
        const char* key;
        int32_t id;
    };
    for (const IdRow& row :
         {IdRow{"RING_ATTACK", 101}, IdRow{"ACTIF_GENERAL", 163}, IdRow{"DETUNE_CH2", 217},
          IdRow{"STEP_ARP_EXT1", 230}, IdRow{"REVERB_ROUTE", 275}, IdRow{"BALANCE", 502},
          IdRow{"PWM_SPEED1", 0}, IdRow{"GLOBAL_TUNE", 0}, IdRow{"SUSTAIN", 0},
          IdRow{"PRESET_SELECT11", 0}, IdRow{"no key", 0}, IdRow{"", 0}})
        EXPECT_EQ(fx.call(-15, 0, 0, const_cast<char*>(row.key)), row.id) << row.key;
    char unterminated[40];
    std::memset(unterminated, 'A', sizeof unterminated);
    EXPECT_EQ(fx.call(-15, 0, 0, unterminated), 0);

    // Every opcode that needs a pointer answers 0 without one.
    for (int32_t opcode : {-10, -11, -12, -14, -15})
        EXPECT_EQ(fx.call(opcode, 0, 0, nullptr), 0) << opcode;
    for (int32_t opcode : {-1, -2, -3, -4, -17})
        EXPECT_GE(fx.call(opcode, 0, 0, nullptr), 0) << opcode;
    EXPECT_GT(fx.render(48000), 0.0f - 1.0f); // still renders after a reset
}

TEST_F(QuillonLibraryTest, PinPropertiesWrittenOnlyForTheTwoOutputs)
{
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    fx.render(512);
    struct Row
    {
        int32_t opcode;
        int32_t index;
        vst2::IntPtr answer;
        const char* label;
        int32_t flags;
    };
    for (const Row& row : {Row{vst2::effGetOutputProperties, 0, 1, "Quillon 1", 3},
                           Row{vst2::effGetOutputProperties, 1, 1, "Quillon 2", 3},
                           Row{vst2::effGetOutputProperties, 2, 0, "host", 77},
                           Row{vst2::effGetOutputProperties, -1, 0, "host", 77},
                           Row{vst2::effGetInputProperties, 0, 0, "host", 77}})
    {
        // The convention's record is 80 bytes; what follows belongs to the host.
        unsigned char record[96];
        std::memset(record, 0xEE, sizeof record);
        std::strcpy(reinterpret_cast<char*>(record), "host");
        const int32_t hostFlags = 77;
        std::memcpy(record + 64, &hostFlags, 4);
        EXPECT_EQ(fx.call(row.opcode, row.index, 0, record), row.answer) << row.index;
        EXPECT_STREQ(reinterpret_cast<char*>(record), row.label) << row.index;
        int32_t flags = 0;
        std::memcpy(&flags, record + 64, 4);
        EXPECT_EQ(flags, row.flags) << row.index;
        for (size_t i = 80; i < sizeof record; ++i) ASSERT_EQ(record[i], 0xEE) << i;
    }
    EXPECT_EQ(fx.call(vst2::effGetOutputProperties, 0, 0, nullptr), 0);
}

TEST_F(QuillonLibraryTest, ChunkRoundTripRestoresTheSound)
{
    LoadedEffect first;
    LoadedEffect fresh;
    ASSERT_NE(first.effect(), nullptr);
    ASSERT_NE(fresh.effect(), nullptr);
    // A pitch bend and a modulation wheel belong to the saved sound.
    first.sendMidi(0xE0, 0, 100);
    first.sendMidi(0xB0, 1, 90);
    first.render(512);
    const std::vector<uint8_t> saved = first.chunk();
    ASSERT_FALSE(saved.empty());
    ASSERT_NE(saved, fresh.chunk());

    LoadedEffect second;
    ASSERT_NE(second.effect(), nullptr);
    const int32_t updatesBefore = countCalls(vst2::audioMasterUpdateDisplay);
    std::vector<uint8_t> copy = saved;
    EXPECT_EQ(
        second.call(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(copy.size()), copy.data()), 1);
    // The host restored what it keeps: it is not told of a change.
    EXPECT_EQ(countCalls(vst2::audioMasterUpdateDisplay), updatesBefore);
    EXPECT_EQ(second.chunk(), saved);

    // The same note sounds at the same pitch in both (after the program fade of the restore),
    // and at another one without the saved bend. Every instance of the process shares the
    // oscillators' random drift, so the pitch is read as a period, not counted in crossings.
    int32_t pitch[3] = {};
    LoadedEffect* all[3] = {&first, &second, &fresh};
    for (int32_t i = 0; i < 3; ++i)
    {
        all[i]->render(24000);
        all[i]->sendMidi(0x90, 60, 100);
        EXPECT_GT(all[i]->render(24000), 0.01f);
        pitch[i] = all[i]->period();
    }
    // The bend (+36 of 64 steps) moves the period by about 7 %.
    ASSERT_GT(pitch[0], 0);
    EXPECT_NEAR(pitch[1], pitch[0], pitch[0] / 100);
    EXPECT_GT(std::abs(pitch[2] - pitch[0]), pitch[0] / 25);

    // A damaged block changes nothing; no pointer or a negative size is refused.
    copy[copy.size() / 2] ^= 0x5A;
    EXPECT_EQ(fresh.call(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(copy.size()), copy.data()),
              0);
    EXPECT_NE(fresh.chunk(), saved);
    EXPECT_EQ(fresh.call(vst2::effSetChunk, 0, 100, nullptr), 0);
    EXPECT_EQ(fresh.call(vst2::effSetChunk, 0, -5, copy.data()), 0);
}

// Processing stopping and the host's bypass switch the instrument off through General On/Off
// (163), whose display says so; starting again and ending the bypass switch it on.
TEST_F(QuillonLibraryTest, StopStartAndBypassSwitchGeneralOnOff)
{
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    const auto generalOn = [&]
    {
        char text[64] = "";
        fx.call(vst2::effGetParamDisplay, 163, 0, text);
        std::string shown(text);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        return shown;
    };
    fx.render(24000);
    ASSERT_EQ(generalOn(), "On");
    struct Step
    {
        int32_t opcode;
        vst2::IntPtr value;
        bool on;
    };
    const Step steps[] = {{vst2::effStopProcess, 0, false},
                          {vst2::effStartProcess, 0, true},
                          {vst2::effSetBypass, 1, false},
                          {vst2::effSetBypass, 0, true}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.opcode);
        fx.call(step.opcode, 0, step.value);
        fx.render(4800);
        EXPECT_EQ(generalOn(), step.on ? "On" : "Off");
        fx.sendMidi(0x90, 64, 110);
        const float peak = fx.render(9600);
        if (step.on)
            EXPECT_GT(peak, 0.01f);
        else
            EXPECT_EQ(peak, 0.0f);
        fx.sendMidi(0x80, 64, 0);
        fx.render(48000);
    }
}

TEST_F(QuillonLibraryTest, TimeInformationIsAskedWithTheTransportTempoAndPositionFilter)
{
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    clearCalls();
    fx.render(512);
    ASSERT_GE(countCalls(vst2::audioMasterGetTime), 1);
    for (const HostCall& c : calls())
    {
        if (c.opcode == vst2::audioMasterGetTime)
        {
            EXPECT_EQ(c.value, 1538);
        }
    }
}

TEST_F(QuillonLibraryTest, GarbageFromTheHostNeverCrashes)
{
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    for (int32_t opcode = -40; opcode <= 120; ++opcode)
    {
        if (opcode == vst2::effClose || opcode == vst2::effEditOpen) continue;
        for (vst2::IntPtr value : {vst2::IntPtr{-1}, vst2::IntPtr{0}, vst2::IntPtr{1} << 40})
            fx.call(opcode, -7, value, nullptr, NAN);
    }
    fx.effect()->setParameter(fx.effect(), 5, 0.3f);
    fx.effect()->setParameter(fx.effect(), -1, NAN);
    EXPECT_EQ(fx.effect()->getParameter(fx.effect(), 5), 0.0f);
    fx.effect()->processReplacing(fx.effect(), nullptr, nullptr, 64);
    EXPECT_GE(fx.render(512), 0.0f);
}

// A MIDI program change wakes the plug-in's own housekeeping thread at once, which loads it even
// while the host idles the plug-in (and so drives the rest of the housekeeping): the keys sent
// with it wait for it, and no host call is needed.
TEST_F(QuillonLibraryTest, AProgramChangeIsTakenAtOnceEvenWhileTheHostIdles)
{
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    fx.render(4800);
    const std::vector<uint8_t> before = fx.chunk();
    fx.call(vst2::effIdle);
    // The first preset of the first bank's first type: another sound than the start-up preset.
    fx.sendMidi(0xB0, 0, 0);
    fx.sendMidi(0xB0, 32, 0);
    fx.sendMidi(0xC0, 0, 0);
    fx.render(512);
    const auto sent = std::chrono::steady_clock::now();
    while (fx.chunk() == before &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(5))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fx.render(512);
    }
    EXPECT_NE(fx.chunk(), before);
}

TEST_F(QuillonLibraryTest, HostTextBuffersAreWrittenWithinTheConventionsSizes)
{
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    struct Row
    {
        int32_t opcode;
        size_t bytes; // characters plus the terminator
    };
    for (const Row& row : {Row{vst2::effGetParamName, 9}, Row{vst2::effGetParamDisplay, 9},
                           Row{vst2::effGetParamLabel, 9}, Row{vst2::effGetProgramName, 25},
                           Row{vst2::effGetEffectName, 33}})
    {
        for (int32_t index = -1; index <= 503; ++index)
        {
            char text[128];
            std::memset(text, 0x7F, sizeof text);
            fx.call(row.opcode, index, 0, text);
            ASSERT_NE(std::memchr(text, '\0', row.bytes), nullptr) << row.opcode << " " << index;
            for (size_t i = row.bytes; i < sizeof text; ++i)
                ASSERT_EQ(text[i], 0x7F) << row.opcode << " " << index;
        }
    }
}

namespace
{
std::string programName(LoadedEffect& fx)
{
    char name[64] = {};
    fx.call(vst2::effGetProgramName, 0, 0, name);
    return name;
}

// The values of the three lines' and the global sound parameters in the current memory of the
// state the plug-in hands the host.
std::vector<float> sound(LoadedEffect& fx)
{
    const std::vector<uint8_t> state = fx.chunk();
    std::vector<float> values;
    // The sound block leads the state; the controller map's record follows it.
    if (state.size() < StateChunk::kBytes || !StateChunk::isValid(state.data(), StateChunk::kBytes))
        return values;
    auto a = std::make_unique<PresetMemory>(), b = std::make_unique<PresetMemory>();
    float selector = 0.0f;
    StateChunk::read(state.data(), *a, *b, selector);
    const PresetMemory& current = selector >= 0.5f ? *b : *a;
    for (ParamId id = 0; id < 163; ++id)
        if (ParamTable::slot(id) >= 0) values.push_back(current.values[ParamTable::slot(id)]);
    return values;
}

// Idles the plug-in as a host's user-interface thread does until `done` holds (a few seconds at
// most); answers whether it did.
template <typename Done>
bool idleUntil(LoadedEffect& fx, Done done)
{
    for (int32_t i = 0; i < 150 && !done(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fx.call(vst2::effEditIdle);
    }
    return done();
}
} // namespace

// Reopening a project, walked through Quillon: a program change taken while the host renders no
// audio (only its idle calls run), the project saved at once, then a new instance that restores
// it. The saved state holds the loaded sound (rendering changes none of its values), and the
// restored instance names the loaded preset and plays it.
TEST_F(QuillonLibraryTest, AProjectReopensOnItsPresetEvenWhenSavedWithoutAudio)
{
    LoadedEffect first;
    ASSERT_NE(first.effect(), nullptr);
    first.render(24000);
    const std::string startName = programName(first);
    const std::vector<float> startSound = sound(first);
    // The first preset of the first bank's first type: another sound than the start-up preset.
    first.sendMidi(0xB0, 0, 0);
    first.sendMidi(0xB0, 32, 0);
    first.sendMidi(0xC0, 0, 0);
    ASSERT_TRUE(idleUntil(first, [&] { return programName(first) != startName; }))
        << "the program change was never taken";
    const std::string loadedName = programName(first);
    const std::vector<uint8_t> saved = first.chunk();
    const std::vector<float> savedSound = sound(first);
    ASSERT_FALSE(savedSound.empty());
    EXPECT_NE(savedSound, startSound) << "the state saved without audio lacked the loaded sound";
    first.render(24000);
    EXPECT_EQ(sound(first), savedSound);

    LoadedEffect reopened;
    ASSERT_NE(reopened.effect(), nullptr);
    std::vector<uint8_t> copy = saved;
    ASSERT_EQ(
        reopened.call(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(copy.size()), copy.data()),
        1);
    EXPECT_TRUE(idleUntil(reopened, [&] { return sound(reopened) == savedSound; }));
    EXPECT_EQ(programName(reopened), loadedName);
    reopened.render(24000);
    reopened.sendMidi(0x90, 60, 100);
    EXPECT_GT(reopened.render(24000), 0.001f);
}
