// The behaviour table against the parameter table and the ParamRecord (a reaction that writes a
// slot or an option field must have one; one that indexes by id must stay in its run), and its
// columns as the synth object runs them, for every id whose change is plain enough to replay.
#include "params/ParamBehaviour.h"
#include "params/ParamIds.h"
#include "params/ParamRecord.h"
#include "params/ParamTable.h"

#include "support/SynthFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using S = ParamStoreKind;

bool writesSlot(S kind)
{
    switch (kind)
    {
    case S::MixerBalance:
    case S::GlobalTune:
    case S::LineSwitch:
    case S::MixerMode:
    case S::TrajectoryOff:
    case S::MixerPoint:
        return true;
    default:
        return false;
    }
}

bool writesOption(S kind)
{
    return kind == S::PresetStep || kind == S::DownsizeOption || kind == S::ExpressionOption;
}

// Reactions that index an array by the id's distance from the first of its run.
struct IdRun
{
    const char* what;
    bool (*has)(const ParamReactions&);
    ParamId first;
    ParamId last;
};
constexpr IdRun kRuns[] = {
    {"step rows (store)", [](const ParamReactions& r) { return r.store == S::StepRow; },
     pid::kStepRowExt1, pid::kStepRowMute},
    {"step rows (notice)",
     [](const ParamReactions& r) { return r.notice == ParamNoticeKind::StepRow; },
     pid::kStepRowExt1, pid::kStepRowMute},
    {"step rows (action)",
     [](const ParamReactions& r) { return r.action == ParamActionKind::StepRow; },
     pid::kStepRowExt1, pid::kStepRowMute},
    {"tag lists (store)", [](const ParamReactions& r) { return r.store == S::TagList; },
     pid::kFirstTagList, pid::kLastTagList},
    {"tag lists (read)", [](const ParamReactions& r) { return r.read == ParamReadKind::TagList; },
     pid::kFirstTagList, pid::kLastTagList},
    {"page buttons", [](const ParamReactions& r) { return r.store == S::PageButton; },
     pid::kFirstPageButton, pid::kLastPageButton},
    {"line copies", [](const ParamReactions& r) { return r.action == ParamActionKind::CopyLine; },
     pid::kFirstLineCopy, pid::kLastLineCopy},
    {"line amounts (store)", [](const ParamReactions& r) { return r.store == S::LineAmount; },
     pid::kLineAmount1, pid::kLineAmount3},
    {"line amounts (read)",
     [](const ParamReactions& r) { return r.read == ParamReadKind::LineAmount; }, pid::kLineAmount1,
     pid::kLineAmount3},
    {"line switches",
     [](const ParamReactions& r) { return r.notice == ParamNoticeKind::LineSwitch; }, pid::kLineOn1,
     pid::kLineOn3},
    {"mixer balances", [](const ParamReactions& r) { return r.read == ParamReadKind::MixerAmount; },
     pid::kMixer12, pid::kMixer31},
    {"effect routes", [](const ParamReactions& r) { return r.store == S::EffectRoute; },
     pid::kReverbRoute, pid::kResonatorRoute},
    {"line voices", [](const ParamReactions& r) { return r.store == S::LineVoice; },
     pid::kLineVoice1, pid::kLineVoiceLast},
};
} // namespace

TEST(ParamBehaviour, EveryReactionFitsWhereTheValueLives)
{
    auto record = std::make_unique<ParamRecord>();
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        SCOPED_TRACE(id);
        const ParamReactions& r = ParamBehaviour::of(id);
        const bool hasSlot = ParamTable::slot(id) >= 0;
        const bool hasOption = record->option(id) != nullptr;
        // The store and the read look in the two places in opposite order: one place per id.
        EXPECT_FALSE(hasSlot && hasOption);
        if (r.store == S::Kept || r.store == S::Nothing)
        {
            EXPECT_EQ(hasSlot || hasOption, r.store == S::Kept);
        }
        EXPECT_TRUE(!writesSlot(r.store) || hasSlot);
        EXPECT_TRUE(!writesOption(r.store) || hasOption);
        EXPECT_TRUE(id < ParamBehaviour::kFirstUnmarkedId || !r.marksModified);
        for (const IdRun& run : kRuns)
            EXPECT_TRUE(!run.has(r) || (id >= run.first && id <= run.last)) << run.what;
    }
    for (ParamId outside : {-1, kParamCount, 600})
    {
        const ParamReactions& r = ParamBehaviour::of(outside);
        EXPECT_EQ(r.store, S::Nothing);
        EXPECT_EQ(r.notice, ParamNoticeKind::Given);
        EXPECT_EQ(r.action, ParamActionKind::None);
        EXPECT_FALSE(r.marksModified);
    }
}

// Every id whose change runs no editor action and stores plainly, replayed through the editor
// half with a value past its range: a sound parameter marks the preset modified (but for the
// general switch, the controller inputs, the preset steps, the panel choices and the effects
// bypass), options and editor controls never do; a host id is shown with the value it keeps, any
// other id with the value passed in.
TEST(ParamBehaviour, TheSynthObjectReactsAsTheRowsSay)
{
    const auto marks = [](ParamId id)
    {
        const bool unmarked =
            id == pid::kGeneralOn || (id >= pid::kSustain && id <= pid::kPresetDown) ||
            (id >= pid::kSelectAffichage && id <= pid::kOpenGrille) || id == pid::kEffectsBypass;
        return id < pid::kMemorySelector && !unmarked;
    };
    RecordingGui gui;
    auto synth = std::make_unique<TestSynth>(false);
    synth->initialize(&gui, nullptr);
    synth->setDeferredUpdates(0);
    int32_t replayed = 0;
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        const ParamReactions& r = ParamBehaviour::of(id);
        if (r.action != ParamActionKind::None) continue;
        if (r.store != S::Kept && r.store != S::Nothing) continue;
        SCOPED_TRACE(id);
        synth->getCurrentMemory().modified = 0;
        synth->getCurrentMemory().modifiedShown = 0;
        gui.clear();
        constexpr float kPastRange = 1.5f;
        synth->setParameter(id, kPastRange);
        EXPECT_EQ(synth->isPresetModified() != 0, marks(id));
        if (r.notice == ParamNoticeKind::Read || r.notice == ParamNoticeKind::Given)
        {
            const bool kept = id < kHostParamCount || id == pid::kLearnController;
            EXPECT_EQ(gui.shown(id),
                      std::vector<float>{kept ? synth->getParameter(id) : kPastRange});
        }
        ++replayed;
    }
    EXPECT_GT(replayed, 300);
}
