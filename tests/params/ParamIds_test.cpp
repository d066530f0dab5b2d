// The named ParamIds against the two tables that describe ids: a sound parameter's name must
// be the one of its preset key (or, without a key, of its long name), and an option's name an id
// the ParamRecord keeps an option field for. A wrong number in the names shows here.
#include "params/ParamIds.h"
#include "params/ParamRecord.h"
#include "params/ParamTable.h"
#include "presets/PresetKeyTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
enum class Kind
{
    Key,    // the preset key
    Name,   // the long name (no preset key)
    Option, // an option field of the ParamRecord
};
struct Named
{
    ParamId id;
    Kind kind;
    const char* text;
};
constexpr Named kNamed[] = {
    {pid::kMixer12, Kind::Key, "MIXER_1_2"},
    {pid::kMixer23, Kind::Key, "MIXER_2_3"},
    {pid::kMixer31, Kind::Key, "MIXER_3_1"},
    {pid::kGlobalTune, Kind::Key, "GLOBAL_TUNE"},
    {pid::kPitchBend, Kind::Key, "PITCH_BEND"},
    {pid::kModWheel, Kind::Key, "MOLETTE"},
    {pid::kGeneralOn, Kind::Key, "ACTIF_GENERAL"},
    {pid::kPwmSync1, Kind::Key, "PWM_MIDI_SYNC1"},
    {pid::kPwmSync2, Kind::Key, "PWM_MIDI_SYNC2"},
    {pid::kPwmSync3, Kind::Key, "PWM_MIDI_SYNC3"},
    {pid::kClockRateSync, Kind::Key, "CLOCK_RATE_SYNC"},
    {pid::kBendRange, Kind::Key, "PITCH_BEND_RANGE"},
    {pid::kDelaySync, Kind::Key, "DELAY_SYNCHRO"},
    {pid::kDelayOn, Kind::Key, "DELAY_ON"},
    {pid::kChorusOn, Kind::Key, "CHORUS_ON"},
    {pid::kReverbOn, Kind::Key, "REVERB_ON"},
    {pid::kPhaserOn, Kind::Key, "PHASER_ON"},
    {pid::kOctave, Kind::Key, "KEYB_TRANSPOSE"},
    {pid::kSustain, Kind::Key, "SUSTAIN"},
    {pid::kFootExpression, Kind::Key, "FOOTEXPRESSION"},
    {pid::kAftertouch, Kind::Key, "AFTERTOUCH"},
    {pid::kPresetUp, Kind::Name, "PresetUP"},
    {pid::kPresetDown, Kind::Name, "PresetDO"},
    {pid::kStepRowExt1, Kind::Key, "STEP_ARP_EXT1"},
    {pid::kStepRowExt2, Kind::Key, "STEP_ARP_EXT2"},
    {pid::kStepRowMute, Kind::Key, "STEP_ARP_MUTE"},
    {pid::kTypeRandomMixer, Kind::Key, "TYPE_RANDOM_MIXER"},
    {pid::kSelectAffichage, Kind::Key, "SELECT_AFFICHAGE"},
    {pid::kOpenTrappe, Kind::Key, "OPEN_TRAPPE"},
    {pid::kOpenGrille, Kind::Key, "OPEN_GRILLE"},
    {pid::kEffectsBypass, Kind::Name, "Effects ByPass"},
    {pid::kGuiSizeOption, Kind::Option, nullptr},
    {pid::kNoDownsizeOption, Kind::Option, nullptr},
    {pid::kWheelStepOption, Kind::Option, nullptr},
    {pid::kExpressionAsAfterOption, Kind::Option, nullptr},
    {pid::kGuiFollowPresetOption, Kind::Option, nullptr},
    {pid::kFxDontFollowOption, Kind::Option, nullptr},
    {pid::kBenderDontFollowOption, Kind::Option, nullptr},
    {pid::kPopUpOption, Kind::Option, nullptr},
    {pid::kPopUpSwitchOption, Kind::Option, nullptr},
    {pid::kNamePopUpOption, Kind::Option, nullptr},
    {pid::kFreqAsBpmOption, Kind::Option, nullptr},
    {pid::kSubGroupSortOption, Kind::Option, nullptr},
    {pid::kGroupSortOption, Kind::Option, nullptr},
    {pid::kSustainPedalOption, Kind::Option, nullptr},
    {pid::kSecondSubGroupSortOption, Kind::Option, nullptr},
    {pid::kSecondGroupSortOption, Kind::Option, nullptr},
    {pid::kLineVoice1, Kind::Key, "PRESET_SELECT11"},
    {pid::kLineVoice2, Kind::Key, "PRESET_SELECT22"},
    {pid::kLineVoice3, Kind::Key, "PRESET_SELECT33"},
    {pid::kLineVoiceLast, Kind::Key, "PRESET_SELECT43"},
    // The parameter road's and the presets' names.
    {pid::kPulseOn1, Kind::Key, "PULSE_ON1"},
    {pid::kChorusType, Kind::Key, "CHORUS_TYPE"},
    {pid::kLineOn1, Kind::Key, "LINE1_ON"},
    {pid::kLineOn2, Kind::Key, "LINE2_ON"},
    {pid::kLineOn3, Kind::Key, "LINE3_ON"},
    {pid::kStepCount, Kind::Key, "NBR_STEP_ARP_EXT"},
    {pid::kMixerTrajectoryOn, Kind::Key, "MIXER_TRAJ_ON"},
    {pid::kChordSequence, Kind::Key, "ARP_CHORD_SEQUENCE"},
    {pid::kPlayMode, Kind::Key, "MODE_JEUX"},
    {pid::kPolyphony, Kind::Key, "NBR_VOICE_POLYPHONY"},
    {pid::kReverbRoute, Kind::Key, "REVERB_ROUTE"},
    {pid::kDelayRoute, Kind::Key, "DELAY_ROUTE"},
    {pid::kPhaserRoute, Kind::Key, "PHASER_ROUTE"},
    {pid::kEqualiserRoute, Kind::Key, "EQ_ROUTE"},
    {pid::kResonatorRoute, Kind::Key, "RESONATOR_ROUTE"},
    {pid::kMixerPointX, Kind::Key, "MIXER_0_X"},
    {pid::kMixerPointY, Kind::Key, "MIXER_0_Y"},
    {pid::kSaveInfoPage, Kind::Name, "Save the settings of the current preset"},
    {pid::kBrowseInfoPage, Kind::Name, "Browse,Load,Tag,Delete,Export presets"},
    {pid::kMultiThreadOption, Kind::Option, nullptr},
};
// Ids that neither table names: they must stay so (a key or a name would call for its text).
constexpr ParamId kControls[] = {
    pid::kFineTuning,
    pid::kGroupTag,
    pid::kSubGroupTag,
    pid::kIndexTag,
    pid::kFactoryLookTag,
    pid::kFirstLabelTag,
    pid::kSecondLabelTag,
    pid::kPresetNameTag,
    pid::kLoadedTag,
    pid::kLearnController,
    pid::kLearnParameterName,
    pid::kStepCountTag,
    pid::kHelpSwitch,
    pid::kLearnSwitch,
    pid::kLearnMenu,
    // The parameter road's and the presets' names.
    pid::kMemorySelector,
    pid::kMemoryCopy,
    pid::kOctaveUp,
    pid::kOctaveDown,
    pid::kFirstTagList,
    pid::kLastTagList,
    pid::kMemoryA,
    pid::kMemoryB,
    pid::kMixerPad,
    pid::kMixerPadRedraw,
    pid::kLineAmount1,
    pid::kLineAmount2,
    pid::kLineAmount3,
    pid::kFirstLineCopy,
    pid::kLastLineCopy,
    pid::kLearnRemove,
    pid::kLearnRemoveAll,
    pid::kPageKnob,
    pid::kFirstPageButton,
    pid::kLastPageButton,
};
} // namespace

TEST(ParamIds, NamesMatchTheKeyAndParameterTables)
{
    auto record = std::make_unique<ParamRecord>();
    for (const Named& n : kNamed)
    {
        SCOPED_TRACE(n.id);
        ASSERT_TRUE(isParamId(n.id));
        const char* key = PresetKeyTable::keyOf(n.id);
        switch (n.kind)
        {
        case Kind::Key:
            ASSERT_NE(key, nullptr);
            EXPECT_STREQ(key, n.text);
            break;
        case Kind::Name:
            EXPECT_EQ(key, nullptr);
            EXPECT_STREQ(ParamTable::name(n.id), n.text);
            break;
        case Kind::Option:
            EXPECT_NE(record->option(n.id), nullptr);
            break;
        }
    }
    for (ParamId id : kControls)
    {
        SCOPED_TRACE(id);
        ASSERT_TRUE(isParamId(id));
        EXPECT_EQ(PresetKeyTable::keyOf(id), nullptr);
        EXPECT_EQ(record->option(id), nullptr);
        EXPECT_STREQ(ParamTable::name(id), "DEFAULT");
    }
    // The line voice selections: three runs of eleven.
    EXPECT_EQ(pid::kLineVoice2 - pid::kLineVoice1, 11);
    EXPECT_EQ(pid::kLineVoice3 - pid::kLineVoice2, 11);
    EXPECT_EQ(pid::kLineVoiceLast - pid::kLineVoice3, 10);
    // The runs the synth object indexes by id: six tag lists, six line copies, nine page buttons,
    // three line amounts.
    EXPECT_EQ(pid::kLastTagList - pid::kFirstTagList, 5);
    EXPECT_EQ(pid::kLastLineCopy - pid::kFirstLineCopy, 5);
    EXPECT_EQ(pid::kLastPageButton - pid::kFirstPageButton, 8);
    EXPECT_EQ(pid::kLineAmount3 - pid::kLineAmount1, 2);
}
