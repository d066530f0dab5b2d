// ParamIds: names for the ParamIds that code handles one by one, each defined once here.
//
// A name says what the id is; a test holds each one against what the tables know of the id (its
// preset key, its long name, its option field), so that a wrong number shows there.
#pragma once

#include "params/ParamId.h"

namespace pid
{
// The line mixer's three pair balances.
constexpr ParamId kMixer12 = 98;
constexpr ParamId kMixer23 = 99;
constexpr ParamId kMixer31 = 100;
constexpr ParamId kGlobalTune = 108;
constexpr ParamId kPitchBend = 123;
constexpr ParamId kModWheel = 124;
constexpr ParamId kGeneralOn = 163;
// The tempo-sync switches: the three lines' LFOs, the arpeggiator clock, the delay.
constexpr ParamId kPwmSync1 = 167;
constexpr ParamId kPwmSync2 = 171;
constexpr ParamId kPwmSync3 = 175;
constexpr ParamId kClockRateSync = 187;
constexpr ParamId kBendRange = 195;
constexpr ParamId kDelaySync = 197;
constexpr ParamId kDelayOn = 198;
constexpr ParamId kChorusOn = 199;
constexpr ParamId kReverbOn = 201;
constexpr ParamId kPhaserOn = 204;
constexpr ParamId kOctave = 211;
// The performance controllers a MIDI controller drives by default.
constexpr ParamId kSustain = 212;
constexpr ParamId kFootExpression = 213;
constexpr ParamId kAftertouch = 214;
constexpr ParamId kPresetUp = 215;
constexpr ParamId kPresetDown = 216;
// The step arpeggiator's three rows of 16 values.
constexpr ParamId kStepRowExt1 = 232;
constexpr ParamId kStepRowExt2 = 233;
constexpr ParamId kStepRowMute = 234;
constexpr ParamId kTypeRandomMixer = 259;
// The editor's panel choices.
constexpr ParamId kSelectAffichage = 271;
constexpr ParamId kOpenTrappe = 272;
constexpr ParamId kOpenGrille = 273;
constexpr ParamId kEffectsBypass = 276;
constexpr ParamId kFineTuning = 282;
// Options (fields of the ParamRecord).
constexpr ParamId kGuiSizeOption = 291;
constexpr ParamId kNoDownsizeOption = 292;
constexpr ParamId kWheelStepOption = 293;
constexpr ParamId kExpressionAsAfterOption = 294;
constexpr ParamId kGuiFollowPresetOption = 296;
constexpr ParamId kFxDontFollowOption = 297;
constexpr ParamId kBenderDontFollowOption = 298;
// The value hints: shown at all, shown on hover, shown with the parameter's name.
constexpr ParamId kPopUpOption = 299;
constexpr ParamId kPopUpSwitchOption = 300;
constexpr ParamId kNamePopUpOption = 301;
constexpr ParamId kFreqAsBpmOption = 302;
constexpr ParamId kSubGroupSortOption = 304;
constexpr ParamId kGroupSortOption = 305;
constexpr ParamId kSustainPedalOption = 306;
constexpr ParamId kSecondSubGroupSortOption = 307;
constexpr ParamId kSecondGroupSortOption = 308;
// The preset browser's controls.
constexpr ParamId kGroupTag = 310;
constexpr ParamId kSubGroupTag = 311;
constexpr ParamId kIndexTag = 312;
constexpr ParamId kFactoryLookTag = 316;
constexpr ParamId kFirstLabelTag = 321;
constexpr ParamId kSecondLabelTag = 322;
constexpr ParamId kPresetNameTag = 336;
constexpr ParamId kLoadedTag = 347;
constexpr ParamId kHelpSwitch = 381;
// The MIDI-learn page's controller display, learn switch, parameter name display and menu.
constexpr ParamId kLearnController = 388;
constexpr ParamId kLearnSwitch = 389;
constexpr ParamId kLearnParameterName = 390;
constexpr ParamId kLearnMenu = 391;
// The voice selections of the three lines, 11 each (418..428, 429..439, 440..450).
constexpr ParamId kLineVoice1 = 418;
constexpr ParamId kLineVoice2 = 429;
constexpr ParamId kLineVoice3 = 440;
constexpr ParamId kLineVoiceLast = 450;
constexpr ParamId kStepCountTag = 490;
// The ids the synth object's parameter road, its editor actions and the presets name.
// Line 1's pulse switch, the first of the lines' waveform and sync switches (164..175).
constexpr ParamId kPulseOn1 = 164;
constexpr ParamId kChorusType = 200;
// The three lines' on switches.
constexpr ParamId kLineOn1 = 229;
constexpr ParamId kLineOn2 = 230;
constexpr ParamId kLineOn3 = 231;
// The step arpeggiator's step count.
constexpr ParamId kStepCount = 235;
constexpr ParamId kMixerTrajectoryOn = 261;
constexpr ParamId kArpType = 265;
constexpr ParamId kChordSequence = 266;
constexpr ParamId kArpRestartLength = 267;
constexpr ParamId kUnison = 268;
constexpr ParamId kPlayMode = 269;
constexpr ParamId kPolyphony = 274;
// The effect routes.
constexpr ParamId kReverbRoute = 277;
constexpr ParamId kDelayRoute = 278;
constexpr ParamId kPhaserRoute = 279;
constexpr ParamId kEqualiserRoute = 280;
constexpr ParamId kResonatorRoute = 281;
// The A/B memory selector; from here up the ids are options and editor controls.
constexpr ParamId kMemorySelector = 289;
constexpr ParamId kMultiThreadOption = 295;
// The memory copy button, which is also the tag whose look shows the current memory.
constexpr ParamId kMemoryCopy = 315;
constexpr ParamId kSaveInfoPage = 319;
constexpr ParamId kBrowseInfoPage = 320;
constexpr ParamId kOctaveUp = 328;
constexpr ParamId kOctaveDown = 329;
// The browser's tag lists: bank, author, style, type, feeling, project.
constexpr ParamId kFirstTagList = 355;
constexpr ParamId kLastTagList = 360;
constexpr ParamId kMemoryA = 379;
constexpr ParamId kMemoryB = 380;
// The line mixer's pad, its point and the three line amounts.
constexpr ParamId kMixerPad = 408;
constexpr ParamId kMixerPointX = 409;
constexpr ParamId kMixerPointY = 410;
constexpr ParamId kMixerPadRedraw = 413;
constexpr ParamId kLineAmount1 = 415;
constexpr ParamId kLineAmount2 = 416;
constexpr ParamId kLineAmount3 = 417;
// The line copies 1 into 2, 1 into 3, 2 into 1, 2 into 3, 3 into 1, 3 into 2.
constexpr ParamId kFirstLineCopy = 454;
constexpr ParamId kLastLineCopy = 459;
constexpr ParamId kLearnRemove = 484;
constexpr ParamId kLearnRemoveAll = 485;
// The panel page knob and the eight page buttons (492..500 without 496).
constexpr ParamId kPageKnob = 491;
constexpr ParamId kFirstPageButton = 492;
constexpr ParamId kLastPageButton = 500;
} // namespace pid
