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
// Selects which table the text of a kNamed entry is compared with.
enum class Kind
{
    Key,    // the preset key
    Name,   // the long name (no preset key)
    Option, // an option field of the ParamRecord
};
// One expected naming. The text stays null for options, because for them only the presence of the
// option field is checked.
struct Named
{
    ParamId id;
    Kind kind;
    const char* text;
};
// Each entry is checked on its own, so the order carries no meaning. A named id that drifts to a
// neighbour's number shows up as a key, name or option mismatch. The band arrays are checked
// member by member, so a shifted band layout also fails here.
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
    {pid::kBrilliance, Kind::Key, "BRILLIANCE"},
    {pid::kResonance, Kind::Key, "RESONANCE"},
    {pid::kKeyBrillianceLow, Kind::Key, "KEY_BRILL_LOW"},
    {pid::kKeyBrillianceHigh, Kind::Key, "KEY_BRILL_HIGH"},
    {pid::kKeyLevelLow, Kind::Key, "KEY_LEVEL_LOW"},
    {pid::kKeyLevelHigh, Kind::Key, "KEY_LEVEL_HIGH"},
    {pid::kSubOscShape, Kind::Key, "LFO_MONO_FONCTION"},
    {pid::kSubOscSpeed, Kind::Key, "LFO_MONO_SPEED"},
    {pid::kSubOscPitch, Kind::Key, "LFO_MONO_VCO"},
    {pid::kSubOscFilter, Kind::Key, "LFO_MONO_VCF"},
    {pid::kSubOscAmp, Kind::Key, "LFO_MONO_VCA"},
    {pid::kVelocityBend, Kind::Key, "VELO_PITCHBEND"},
    {pid::kAfterSpeed, Kind::Key, "AFTER_SPEED"},
    {pid::kAfterPitch, Kind::Key, "AFTER_VCO"},
    {pid::kAfterFilter, Kind::Key, "AFTER_VCF"},
    {pid::kRingAttack, Kind::Key, "RING_ATTACK"},
    {pid::kRingDecay, Kind::Key, "RING_DECAY"},
    {pid::kRingDepth, Kind::Key, "RING_DEPTH"},
    {pid::kRingSpeed, Kind::Key, "RING_SPEED"},
    {pid::kRingModulation, Kind::Key, "RING_MODULATION"},
    {pid::kSustainTime, Kind::Key, "SUSTAIN_TIME"},
    {pid::kVolume, Kind::Key, "VOLUME_GENERAL"},
    {pid::kClockRate, Kind::Key, "CLOCK_RATE"},
    {pid::kGlide, Kind::Key, "GLIDE"},
    {pid::kDrift, Kind::Key, "DETUNE"},
    {pid::kDelayTimeLeft, Kind::Key, "DELAY_TIME_LEFT"},
    {pid::kDelayTimeRight, Kind::Key, "DELAY_TIME_RIGHT"},
    {pid::kDelayFeedbackLeft, Kind::Key, "DELAY_FEEDBACK_LEFT"},
    {pid::kDelayFeedbackRight, Kind::Key, "DELAY_FEEDBACK_RIGHT"},
    {pid::kDelayDryWet, Kind::Key, "DELAY_DRYWET"},
    {pid::kChorusSpeed, Kind::Key, "CHORUS_SPEED"},
    {pid::kChorusAmount, Kind::Key, "CHORUS_AMOUNT"},
    {pid::kArpSwing, Kind::Key, "ARP_SWING"},
    {pid::kArpGate, Kind::Key, "ARP_GATE"},
    {pid::kPhaserSpeed, Kind::Key, "PHASER_SPEED"},
    {pid::kPhaserAmount, Kind::Key, "PHASER_AMOUNT"},
    {pid::kPhaserDephase, Kind::Key, "PHASER_DEPHASE"},
    {pid::kPhaserResonance, Kind::Key, "PHASER_RESONNANCE"},
    {pid::kPhaserSweep, Kind::Key, "PHASER_SWEEP"},
    {pid::kPhaserDryWet, Kind::Key, "PHASER_DRYWET"},
    {pid::kReverbPreDelay, Kind::Key, "TEMPS_PREDELAI"},
    {pid::kReverbTime, Kind::Key, "TEMPS_DIFFUSION"},
    {pid::kReverbDamping, Kind::Key, "FREQ_DIFFUSION"},
    {pid::kReverbLevel, Kind::Key, "LEVEL_DIFFUSION"},
    {pid::kSubOscSync, Kind::Key, "LFO_MONO_SYNC"},
    {pid::kArpOn, Kind::Key, "ARP_ON"},
    {pid::kArpPoly, Kind::Key, "ARP_POLY"},
    {pid::kArpUp, Kind::Key, "ARP_UP"},
    {pid::kArpDown, Kind::Key, "ARP_DOWN"},
    {pid::kArpOctave, Kind::Key, "ARP_OCTAVE"},
    {pid::kArpLast, Kind::Key, "ARP_LAST"},
    {pid::kArpBreak, Kind::Key, "ARP_BREAK"},
    {pid::kExpressionOn, Kind::Key, "EXP_ON"},
    {pid::kExpressionWahOn, Kind::Key, "EXP_WHA_ON"},
    {pid::kLegatoOn, Kind::Key, "LEGATO_ON"},
    {pid::kSustainOn, Kind::Key, "SUSTAIN_ON"},
    {pid::kSustainMode, Kind::Key, "SUSTAIN_MODE"},
    {pid::kPortamentoOn, Kind::Key, "PORTAMENTO_ON"},
    {pid::kGlissandoOn, Kind::Key, "GLISSENDO_ON"},
    {pid::kAfterRange, Kind::Key, "AFTER_RANGE"},
    {pid::kChorusType, Kind::Key, "CHORUS_TYPE"},
    {pid::kReverbType, Kind::Key, "TYPE_DIFFUSION"},
    {pid::kReverbHighPass, Kind::Key, "TYPE_HP_DIFFUSION"},
    {pid::kEqOn, Kind::Key, "EQ_ON"},
    {pid::kResonatorType, Kind::Key, "RESO_TYPE"},
    {pid::kResonator12dB, Kind::Key, "RESO_12DB"},
    {pid::kResonatorOn, Kind::Key, "RESO_ON"},
    {pid::kStepArpLength, Kind::Key, "NBR_STEP_ARP_EXT"},
    {pid::kReverseTrajectory, Kind::Key, "REVERSE_TRAJECTOIRE_MIXER"},
    {pid::kRandomMixerAmplitude, Kind::Key, "AMPLITUDE_RANDOM_MIXER"},
    {pid::kRandomMixerSpeed, Kind::Key, "VITESSE_RANDOM_MIXER"},
    {pid::kArpKeyUpdate, Kind::Key, "ARP_TYPE_JEUX"},
    {pid::kArpChordSequence, Kind::Key, "ARP_CHORD_SEQUENCE"},
    {pid::kArpSteps, Kind::Key, "ARP_NBR_STEP"},
    {pid::kUnisonVoices, Kind::Key, "NBR_UNISSON"},
    {pid::kPlayMode, Kind::Key, "MODE_JEUX"},
    {pid::kPolyphony, Kind::Key, "NBR_VOICE_POLYPHONY"},
    {pid::kReverbRoute, Kind::Key, "REVERB_ROUTE"},
    {pid::kDelayRoute, Kind::Key, "DELAY_ROUTE"},
    {pid::kPhaserRoute, Kind::Key, "PHASER_ROUTE"},
    {pid::kEqRoute, Kind::Key, "EQ_ROUTE"},
    {pid::kResonatorRoute, Kind::Key, "RESONATOR_ROUTE"},
    {pid::kLastSoundParameter, Kind::Key, "TEST2_3"},
    {pid::kMixerPointX, Kind::Key, "MIXER_0_X"},
    {pid::kMixerPointY, Kind::Key, "MIXER_0_Y"},
    {pid::kEqBands[0].frequency, Kind::Key, "EQ_FREQ1"},
    {pid::kEqBands[0].resonance, Kind::Key, "EQ_RES1"},
    {pid::kEqBands[0].gain, Kind::Key, "EQ_GAIN1"},
    {pid::kEqBands[0].on, Kind::Key, "EQ_F1_ON"},
    {pid::kEqBands[1].frequency, Kind::Key, "EQ_FREQ2"},
    {pid::kEqBands[1].resonance, Kind::Key, "EQ_RES2"},
    {pid::kEqBands[1].gain, Kind::Key, "EQ_GAIN2"},
    {pid::kEqBands[1].on, Kind::Key, "EQ_F2_ON"},
    {pid::kResonatorBands[0].frequency, Kind::Key, "RESO1_FREQ"},
    {pid::kResonatorBands[0].emphasis, Kind::Key, "RESO1_EMPH"},
    {pid::kResonatorBands[0].gain, Kind::Key, "RESO1_GAIN"},
    {pid::kResonatorBands[1].frequency, Kind::Key, "RESO2_FREQ"},
    {pid::kResonatorBands[1].emphasis, Kind::Key, "RESO2_EMPH"},
    {pid::kResonatorBands[1].gain, Kind::Key, "RESO2_GAIN"},
    {pid::kResonatorBands[2].frequency, Kind::Key, "RESO3_FREQ"},
    {pid::kResonatorBands[2].emphasis, Kind::Key, "RESO3_EMPH"},
    {pid::kResonatorBands[2].gain, Kind::Key, "RESO3_GAIN"},
    // The parameter road's and the presets' names.
    {pid::kPulseOn1, Kind::Key, "PULSE_ON1"},
    {pid::kLineOn1, Kind::Key, "LINE1_ON"},
    {pid::kLineOn2, Kind::Key, "LINE2_ON"},
    {pid::kLineOn3, Kind::Key, "LINE3_ON"},
    {pid::kMixerTrajectoryOn, Kind::Key, "MIXER_TRAJ_ON"},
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
    pid::kSettingsMenu,
    pid::kMiscMenu,
    pid::kDisplayMenu,
    pid::kGuiSizeMenu,
    pid::kPanelClose,
    pid::kManualButton,
    pid::kHintPopup,
    pid::kCopyLine1,
    pid::kCopyLine3,
    pid::kBrowserView,
    pid::kMidiImport,
    pid::kMidiExport,
    pid::kOctaveUp,
    pid::kOctaveDown,
    // The parameter road's and the presets' names.
    pid::kMemorySelector,
    pid::kMemoryCopy,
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

// Runs three passes: the named ids against the key table, the long names and the record's options;
// the unnamed controls against all three; and the numbered families (modulation slots, voice
// selections and indexed runs) against their key patterns and spans.
TEST(ParamIds, NamesMatchTheKeyAndParameterTables)
{
    // option(id) returns a non-null field only for ids that the record keeps an option for, which
    // is the test used for the Option kind.
    auto record = std::make_unique<ParamRecord>();
    for (const Named& n : kNamed)
    {
        SCOPED_TRACE(n.id);
        // An out-of-range id would make the table lookups meaningless. ASSERT returns from the
        // whole test, so the first such id ends it.
        ASSERT_TRUE(isParamId(n.id));
        const char* key = PresetKeyTable::keyOf(n.id);
        switch (n.kind)
        {
        case Kind::Key:
            // Requires a key, then compares the text. Because this is an ASSERT, a missing key
            // stops the test at the first failing entry.
            ASSERT_NE(key, nullptr);
            EXPECT_STREQ(key, n.text);
            break;
        case Kind::Name:
            // A Name entry must have no preset key, so its long name is what identifies it.
            EXPECT_EQ(key, nullptr);
            EXPECT_STREQ(ParamTable::name(n.id), n.text);
            break;
        case Kind::Option:
            // Only the presence of the field is checked; its value is not.
            EXPECT_NE(record->option(n.id), nullptr);
            break;
        }
    }
    // The controls must stay unnamed in all three places.
    for (ParamId id : kControls)
    {
        SCOPED_TRACE(id);
        ASSERT_TRUE(isParamId(id));
        EXPECT_EQ(PresetKeyTable::keyOf(id), nullptr);
        EXPECT_EQ(record->option(id), nullptr);
        // "DEFAULT" is the long name expected for ids that have no name of their own, the same
        // text the line role test skips.
        EXPECT_STREQ(ParamTable::name(id), "DEFAULT");
    }
    // The modulation slots: amount, source menu (the first nine) and destination menu.
    const char* slotNames[14] = {"1", "2", "3",    "4",     "5",     "6",    "7",
                                 "8", "9", "VELO", "AFTER", "WHEEL", "ARP1", "ARP2"};
    // Slot 0 must have "MOD1_AMOUNT", "MENU_DESTINATION1" and "MENU_SOURCE1". Slot 9 must have
    // "MODVELO_AMOUNT" and "MENU_DESTINATION_VELO", with an underscore before the word, and no
    // source.
    for (int32_t s = 0; s < 14; ++s)
    {
        const pid::ModulationSlotIds& slot = pid::kModulationSlots[s];
        const std::string n = slotNames[s];
        EXPECT_STREQ(PresetKeyTable::keyOf(slot.amount), ("MOD" + n + "_AMOUNT").c_str());
        EXPECT_STREQ(PresetKeyTable::keyOf(slot.destination),
                     ("MENU_DESTINATION" + (s < 9 ? n : "_" + n)).c_str());
        // Only the first nine slots have a source menu. The later ones mark the missing source
        // with -1 rather than an id.
        if (s < 9)
            EXPECT_STREQ(PresetKeyTable::keyOf(slot.source), ("MENU_SOURCE" + n).c_str());
        else
            EXPECT_EQ(slot.source, -1);
    }
    // The line voice selections: three runs of eleven.
    EXPECT_EQ(pid::kLineVoice2 - pid::kLineVoice1, 11);
    // kLineVoiceLast is inclusive, so a distance of 10 from kLineVoice3 gives eleven ids, and 33
    // in all across the three runs.
    EXPECT_EQ(pid::kLineVoice3 - pid::kLineVoice2, 11);
    EXPECT_EQ(pid::kLineVoiceLast - pid::kLineVoice3, 10);
    // The runs the synth object indexes by id: six tag lists, six line copies, nine page buttons,
    // three line amounts.
    EXPECT_EQ(pid::kLastTagList - pid::kFirstTagList, 5);
    // These distances are inclusive spans: 5, 5, 8 and 2 give 6, 6, 9 and 3 ids. The
    // ParamBehaviour test uses the same first and last ids to keep its id-indexed reactions inside
    // each run.
    EXPECT_EQ(pid::kLastLineCopy - pid::kFirstLineCopy, 5);
    EXPECT_EQ(pid::kLastPageButton - pid::kFirstPageButton, 8);
    EXPECT_EQ(pid::kLineAmount3 - pid::kLineAmount1, 2);
}
