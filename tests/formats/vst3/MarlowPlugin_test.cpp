// The processor and controller as a host drives them: parameters, playing, state.
#include "support/vst3/Vst3TestHost.h"

#include "formats/vst3/MarlowIds.h"
#include "params/PresetMemory.h"
#include "support/PlayingMemory.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivstplugview.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace vst3test;

namespace
{
float playNote(PluginPair& pair, int32 frames, int32 block)
{
    EventList events;
    events.noteOn(0, 60, 0.8f);
    pair.process(block, &events);
    return pair.renderPeak(frames, block);
}
} // namespace

TEST(MarlowPlugin, ControllerDeclaresTheHostParametersReadOnly)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    // The sound's 309, then the hidden bank select pair and the program change: a learned
    // controller is mapped to its own parameter, read-only as it is.
    ASSERT_EQ(pair.controller->getParameterCount(), 312);
    for (int32 i = 309; i < 312; ++i)
    {
        ParameterInfo info{};
        ASSERT_EQ(pair.controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(10000 - 309 + i));
        EXPECT_EQ(info.stepCount, 127);
        EXPECT_EQ(info.flags & ParameterInfo::kCanAutomate, 0);
        EXPECT_EQ((info.flags & ParameterInfo::kIsProgramChange) != 0, i == 311);
    }
    for (int32 i = 0; i < 309; ++i)
    {
        ParameterInfo info{};
        ASSERT_EQ(pair.controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(i));
        EXPECT_EQ(info.flags, ParameterInfo::kIsReadOnly);
        EXPECT_EQ(info.stepCount, 0);
        EXPECT_EQ(info.unitId, 0);
        EXPECT_NE(info.title[0], 0);
        EXPECT_GE(info.defaultNormalizedValue, 0.0);
        EXPECT_LE(info.defaultNormalizedValue, 1.0);
    }
}

TEST(MarlowPlugin, ANoteSounds)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(pair.renderPeak(4800, 480), 0.0f);
    const float peak = playNote(pair, 24000, 480);
    EXPECT_GT(peak, 0.03f); // above -30 dBFS
    EXPECT_TRUE(std::isfinite(peak));
}

// The engines of one process share their random states, so two instances never render the
// very same samples: the sound is compared by its level, the state by its bytes. A note's level
// varies with the random phases its oscillators start at, so the level is the median of five.
TEST(MarlowPlugin, StateRoundTripGivesTheSameSound)
{
    constexpr ParamID kOutputLevel = 107;
    auto saved = owned(new MemoryStream());
    auto noteLevel = [](PluginPair& pair)
    {
        pair.renderPeak(24000, 512); // a restore fades out and back in
        std::vector<double> takes;
        for (int take = 0; take < 5; ++take)
        {
            EventList on;
            on.noteOn(0, 57, 1.0f);
            pair.process(256, &on);
            double sum = 0.0;
            for (int k = 0; k < 40; ++k)
            {
                pair.process(256);
                for (int i = 0; i < 256; ++i) sum += double(pair.left[i]) * pair.left[i];
            }
            takes.push_back(std::sqrt(sum / (40 * 256)));
            EventList off;
            off.noteOff(0, 57);
            pair.process(256, &off);
            pair.renderPeak(48000, 512);
        }
        std::nth_element(takes.begin(), takes.begin() + 2, takes.end());
        return takes[2];
    };
    double savedLevel = 0.0;
    {
        PluginPair pair;
        ASSERT_TRUE(pair.ok());
        ParamChanges changes;
        changes.add(kOutputLevel, 0, 0.9);
        changes.add(kOutputLevel, 10, 0.08); // the last point counts: well below the start-up sound
        pair.process(64, nullptr, &changes);
        ASSERT_EQ(pair.component->getState(saved), kResultOk);
        savedLevel = noteLevel(pair);
    }
    auto restore = [&](PluginPair& pair)
    {
        saved->seek(0, IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(pair.component->setState(saved), kResultOk);
        saved->seek(0, IBStream::kIBSeekSet, nullptr);
        pair.toProcessor.messages.clear();
        pair.handler.restarts.clear();
        ASSERT_EQ(pair.controller->setComponentState(saved), kResultOk);
        // The host reads the restored values again.
        EXPECT_EQ(pair.handler.restarts, std::vector<int32>{kParamValuesChanged});
        // The processor holds this sound already: the controller sends nothing back.
        for (const RecordedMessage& m : pair.toProcessor.messages)
            ADD_FAILURE() << m.id << " " << m.text();
    };
    PluginPair restored;
    ASSERT_TRUE(restored.ok());
    restore(restored);
    EXPECT_NEAR(restored.controller->getParamNormalized(kOutputLevel), 0.08, 1e-6);
    auto again = owned(new MemoryStream());
    ASSERT_EQ(restored.component->getState(again), kResultOk);
    ASSERT_EQ(again->getSize(), saved->getSize());
    EXPECT_EQ(std::memcmp(again->getData(), saved->getData(), size_t(saved->getSize())), 0);

    const double restoredLevel = noteLevel(restored);
    PluginPair untouched;
    ASSERT_TRUE(untouched.ok());
    const double untouchedLevel = noteLevel(untouched);
    EXPECT_GT(savedLevel, 1e-3);
    EXPECT_NEAR(restoredLevel / savedLevel, 1.0, 0.15);
    EXPECT_GT(untouchedLevel / restoredLevel, 1.5);
}

// A state with no byte carries no block of the instrument: both halves start again from the
// start-up sound, as a new instance starts, and the host reads the values again.
TEST(MarlowPlugin, AStateWithNoBlockStartsBothHalvesFromTheStartUpSound)
{
    constexpr ParamID kOutputLevel = 107;
    PluginPair fresh;
    ASSERT_TRUE(fresh.ok());
    const double startLevel = fresh.controller->getParamNormalized(kOutputLevel);
    const std::vector<uint8_t> startState = fresh.state();

    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    ParamChanges changes;
    changes.add(kOutputLevel, 0, 0.08);
    pair.process(64, nullptr, &changes);
    auto changed = owned(new MemoryStream());
    ASSERT_EQ(pair.component->getState(changed), kResultOk);
    changed->seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(pair.controller->setComponentState(changed), kResultOk);
    ASSERT_NEAR(pair.controller->getParamNormalized(kOutputLevel), 0.08, 1e-6);

    auto empty = owned(new MemoryStream());
    EXPECT_EQ(pair.component->setState(empty), kResultOk);
    pair.handler.restarts.clear();
    EXPECT_EQ(pair.controller->setComponentState(empty), kResultOk);
    EXPECT_EQ(pair.handler.restarts, std::vector<int32>{kParamValuesChanged});
    EXPECT_DOUBLE_EQ(pair.controller->getParamNormalized(kOutputLevel), startLevel);
    // The sound that plays: the start-up sound's values.
    const auto playing = [](const std::vector<uint8_t>& state)
    {
        auto m = std::make_unique<PresetMemory>();
        playingmemory::read(state,
                            [&m](const PresetMemory& p)
                            {
                                *m = p;
                                return 0.0f;
                            });
        return m;
    };
    const auto now = playing(pair.state());
    const auto start = playing(startState);
    EXPECT_EQ(std::memcmp(now->values, start->values, sizeof now->values), 0);
}

TEST(MarlowPlugin, DamagedStateChangesNothingAndFails)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    auto good = owned(new MemoryStream());
    ASSERT_EQ(pair.component->getState(good), kResultOk);
    const double before = pair.controller->getParamNormalized(0);

    std::vector<char> bytes(good->getData(), good->getData() + good->getSize());
    struct Case
    {
        const char* what;
        std::vector<char> data;
    };
    std::vector<char> flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x5A;
    std::vector<char> wrappedHuge = {'V', 's', 't', 'W', 0x7F, 0x7F, 0x7F, 0x7F};
    std::vector<char> wrappedShortChunk = {'V', 's', 't', 'W', 0, 0, 0, (char)200, 0, 0, 0, 1};
    // The plug-in's own block wrapped as a host hands over a VST 2 plug-in's state, but not
    // Quillon's: another plug-in's id (also as the bare bank), a bank of programs instead of a
    // chunk, a chunk cut short.
    const std::vector<uint8_t> own(bytes.begin(), bytes.end());
    const auto wrapped = [](std::vector<uint8_t> w)
    { return std::vector<char>(w.begin(), w.end()); };
    const std::vector<char> wrappedOther = wrapped(wrapVst2Chunk(own, 0x41424344));
    std::vector<char> wrappedCut = wrapped(wrapVst2Chunk(own, marlow::kVst2UniqueId));
    wrappedCut.resize(wrappedCut.size() - 10);
    const Case cases[] = {
        {"truncated", std::vector<char>(bytes.begin(), bytes.begin() + 100)},
        {"one byte flipped", flipped},
        {"wrapped block of absurd size", wrappedHuge},
        {"wrapped block cut short", wrappedShortChunk},
        {"another plug-in's wrapped state", wrappedOther},
        {"a wrapped bank of programs", wrapped(wrapVst2Chunk(own, marlow::kVst2UniqueId, "FxBk"))},
        {"a wrapped chunk cut short", wrappedCut},
        {"another plug-in's bare bank",
         std::vector<char>(wrappedOther.begin() + 16, wrappedOther.end())},
    };
    for (const Case& c : cases)
    {
        auto stream = owned(new MemoryStream());
        int32 written = 0;
        if (!c.data.empty())
            stream->write(const_cast<char*>(c.data.data()), static_cast<int32>(c.data.size()),
                          &written);
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        EXPECT_NE(pair.component->setState(stream), kResultOk) << c.what;
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        EXPECT_NE(pair.controller->setComponentState(stream), kResultOk) << c.what;
        EXPECT_EQ(pair.controller->getParamNormalized(0), before) << c.what;
    }
    EXPECT_NE(pair.component->setState(nullptr), kResultOk);
    EXPECT_NE(pair.controller->setComponentState(nullptr), kResultOk);
}

// The editor view answers the host's parameter finder and context-menu target: it names no
// parameter under a point and takes no menu entries, so the host keeps its own behaviour.
TEST(MarlowPlugin, EditorViewOffersFinderAndMenuTargetAndTakesNeither)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    IPtr<IPlugView> view = owned(pair.controller->createView("editor"));
    ASSERT_TRUE(view);
    FUnknownPtr<IParameterFinder> finder(view);
    ASSERT_TRUE(finder);
    ParamID found = 12345;
    EXPECT_EQ(finder->findParameter(10, 10, found), kResultFalse);
    EXPECT_EQ(finder->findParameter(-1, 100000, found), kResultFalse);
    FUnknownPtr<IContextMenuTarget> target(view);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->executeMenuItem(1), kResultFalse);
    // Both are the same object as the view.
    FUnknownPtr<IPlugView> back(finder);
    EXPECT_EQ(back.getInterface(), view.get());
}
