// ParamIds: names for the ParamIds that code handles one by one, each defined once here.
//
// A name says what the id is; a test holds each one against what the tables know of the id (its
// preset key, its long name, its option field), so that a wrong number shows there.
#pragma once

#include "params/ParamId.h"

namespace pid
{
constexpr ParamId kBrilliance = 83;
constexpr ParamId kResonance = 84;
// Key scaling: brilliance and level at the low and high end of the keyboard.
constexpr ParamId kKeyBrillianceLow = 85;
constexpr ParamId kKeyBrillianceHigh = 86;
constexpr ParamId kKeyLevelLow = 87;
constexpr ParamId kKeyLevelHigh = 88;
// The sub-oscillator LFO: shape, speed and its depths on pitch, filter and amplifier.
constexpr ParamId kSubOscShape = 89;
constexpr ParamId kSubOscSpeed = 90;
constexpr ParamId kSubOscPitch = 91;
constexpr ParamId kSubOscFilter = 92;
constexpr ParamId kSubOscAmp = 93;
constexpr ParamId kVelocityBend = 94;
// Aftertouch on the LFO speed, the pitch and the filter.
constexpr ParamId kAfterSpeed = 95;
constexpr ParamId kAfterPitch = 96;
constexpr ParamId kAfterFilter = 97;
// The line mixer's three pair balances.
constexpr ParamId kMixer12 = 98;
constexpr ParamId kMixer23 = 99;
constexpr ParamId kMixer31 = 100;
// The ring modulator.
constexpr ParamId kRingAttack = 101;
constexpr ParamId kRingDecay = 102;
constexpr ParamId kRingDepth = 103;
constexpr ParamId kRingSpeed = 104;
constexpr ParamId kRingModulation = 105;
constexpr ParamId kSustainTime = 106;
constexpr ParamId kVolume = 107;
constexpr ParamId kGlobalTune = 108;
constexpr ParamId kPitchBend = 123;
constexpr ParamId kModWheel = 124;
constexpr ParamId kClockRate = 125;
constexpr ParamId kGlide = 126;
constexpr ParamId kDrift = 127;
// The delay.
constexpr ParamId kDelayTimeLeft = 128;
constexpr ParamId kDelayTimeRight = 129;
constexpr ParamId kDelayFeedbackLeft = 130;
constexpr ParamId kDelayFeedbackRight = 131;
constexpr ParamId kDelayDryWet = 132;
constexpr ParamId kChorusSpeed = 133;
constexpr ParamId kChorusAmount = 134;
constexpr ParamId kArpSwing = 136;
constexpr ParamId kArpGate = 137;
// The phaser.
constexpr ParamId kPhaserSpeed = 138;
constexpr ParamId kPhaserAmount = 139;
constexpr ParamId kPhaserDephase = 140;
constexpr ParamId kPhaserResonance = 141;
constexpr ParamId kPhaserSweep = 142;
constexpr ParamId kPhaserDryWet = 143;
// The reverb.
constexpr ParamId kReverbPreDelay = 150;
constexpr ParamId kReverbTime = 151;
constexpr ParamId kReverbDamping = 152;
constexpr ParamId kReverbLevel = 153;
constexpr ParamId kGeneralOn = 163;
// The tempo-sync switches: the three lines' LFOs, the arpeggiator clock, the delay.
constexpr ParamId kPwmSync1 = 167;
constexpr ParamId kPwmSync2 = 171;
constexpr ParamId kPwmSync3 = 175;
constexpr ParamId kSubOscSync = 179;
// The arpeggiator's switches.
constexpr ParamId kArpOn = 180;
constexpr ParamId kArpPoly = 181;
constexpr ParamId kArpUp = 182;
constexpr ParamId kArpDown = 183;
constexpr ParamId kArpOctave = 184;
constexpr ParamId kArpLast = 185;
constexpr ParamId kArpBreak = 186;
constexpr ParamId kClockRateSync = 187;
constexpr ParamId kExpressionOn = 188;
constexpr ParamId kExpressionWahOn = 189;
constexpr ParamId kLegatoOn = 190;
// The performance pedal switches.
constexpr ParamId kSustainOn = 191;
constexpr ParamId kSustainMode = 192;
constexpr ParamId kPortamentoOn = 193;
constexpr ParamId kGlissandoOn = 194;
constexpr ParamId kBendRange = 195;
constexpr ParamId kAfterRange = 196;
constexpr ParamId kDelaySync = 197;
constexpr ParamId kDelayOn = 198;
constexpr ParamId kChorusOn = 199;
constexpr ParamId kChorusType = 200;
constexpr ParamId kReverbOn = 201;
constexpr ParamId kReverbType = 202;
constexpr ParamId kReverbHighPass = 203;
constexpr ParamId kPhaserOn = 204;
constexpr ParamId kEqOn = 205;
// The resonator's filter type, slope and switch.
constexpr ParamId kResonatorType = 208;
constexpr ParamId kResonator12dB = 209;
constexpr ParamId kResonatorOn = 210;
constexpr ParamId kOctave = 211;
// The performance controllers a MIDI controller drives by default (a preset file lists them,
// always as 0).
constexpr ParamId kSustain = 212;
constexpr ParamId kFootExpression = 213;
constexpr ParamId kAftertouch = 214;
constexpr ParamId kPresetUp = 215;
constexpr ParamId kPresetDown = 216;
// The step arpeggiator's three rows of 16 values.
constexpr ParamId kStepRowExt1 = 232;
constexpr ParamId kStepRowExt2 = 233;
constexpr ParamId kStepRowMute = 234;
constexpr ParamId kStepArpLength = 235;
constexpr ParamId kTypeRandomMixer = 259;
constexpr ParamId kReverseTrajectory = 262;
constexpr ParamId kRandomMixerAmplitude = 263;
constexpr ParamId kRandomMixerSpeed = 264;
// The arpeggiator's note-list update mode, chord sequence and restart length.
constexpr ParamId kArpKeyUpdate = 265;
constexpr ParamId kArpChordSequence = 266;
constexpr ParamId kArpSteps = 267;
// The play mode, its unison voices and the polyphony.
constexpr ParamId kUnisonVoices = 268;
constexpr ParamId kPlayMode = 269;
constexpr ParamId kPolyphony = 274;
// The editor's panel choices.
constexpr ParamId kSelectAffichage = 271;
constexpr ParamId kOpenTrappe = 272;
constexpr ParamId kOpenGrille = 273;
constexpr ParamId kEffectsBypass = 276;
// Where each effect's output goes.
constexpr ParamId kReverbRoute = 277;
constexpr ParamId kDelayRoute = 278;
constexpr ParamId kPhaserRoute = 279;
constexpr ParamId kEqRoute = 280;
constexpr ParamId kResonatorRoute = 281;
constexpr ParamId kFineTuning = 282;
// The last sound parameter: a whole-memory pass applies the ids from 0 up to it.
constexpr ParamId kLastSoundParameter = 288;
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
// The octave buttons of the keyboard band.
constexpr ParamId kOctaveUp = 328;
constexpr ParamId kOctaveDown = 329;
constexpr ParamId kPresetNameTag = 336;
constexpr ParamId kLoadedTag = 347;
constexpr ParamId kHelpSwitch = 381;
// The MIDI-learn page's controller display, learn switch, parameter name display and menu.
constexpr ParamId kLearnController = 388;
constexpr ParamId kLearnSwitch = 389;
constexpr ParamId kLearnParameterName = 390;
constexpr ParamId kLearnMenu = 391;
// The editor's own controls: the top band's menus, the panels' close button, the manual button,
// the hint pop-up, the line copy buttons, the preset browser's view and the MIDI assignment
// import and export buttons.
constexpr ParamId kSettingsMenu = 368;
constexpr ParamId kMiscMenu = 369;
constexpr ParamId kDisplayMenu = 370;
constexpr ParamId kGuiSizeMenu = 371;
constexpr ParamId kPanelClose = 372;
constexpr ParamId kManualButton = 382;
constexpr ParamId kHintPopup = 384;
constexpr ParamId kCopyLine1 = 451;
constexpr ParamId kCopyLine3 = 453;
constexpr ParamId kBrowserView = 460;
constexpr ParamId kMidiImport = 488;
constexpr ParamId kMidiExport = 489;
// The line mixer's point.
constexpr ParamId kMixerPointX = 409;
constexpr ParamId kMixerPointY = 410;
// The voice selections of the three lines, 11 each (418..428, 429..439, 440..450).
constexpr ParamId kLineVoice1 = 418;
constexpr ParamId kLineVoice2 = 429;
constexpr ParamId kLineVoice3 = 440;
constexpr ParamId kLineVoiceLast = 450;
constexpr ParamId kStepCountTag = 490;
// The equaliser's two bands.
struct EqBandIds
{
    ParamId frequency, resonance, gain, on;
};
constexpr EqBandIds kEqBands[2] = {{144, 145, 146, 206}, {147, 148, 149, 207}};
// The resonator's three bands.
struct ResonatorBandIds
{
    ParamId frequency, emphasis, gain;
};
constexpr ResonatorBandIds kResonatorBands[3] = {{154, 155, 156}, {157, 158, 159}, {160, 161, 162}};
// The modulation matrix's 14 slots: nine with a source menu, then VELO, AFTER, WHEEL, ARP1 and
// ARP2, whose source is fixed (no source id: -1).
struct ModulationSlotIds
{
    ParamId amount, source, destination;
};
constexpr ModulationSlotIds kModulationSlots[14] = {
    {109, 236, 245}, {110, 237, 246}, {111, 238, 247}, {112, 239, 248}, {113, 240, 249},
    {114, 241, 250}, {115, 242, 251}, {116, 243, 252}, {117, 244, 253}, {118, -1, 254},
    {119, -1, 255},  {120, -1, 256},  {121, -1, 257},  {122, -1, 258},
};
// The step arpeggiator's rows in the engine's order.
constexpr ParamId kStepRows[3] = {kStepRowExt1, kStepRowExt2, kStepRowMute};
// The ids the synth object's parameter road, its editor actions and the presets name.
// Line 1's pulse switch, the first of the lines' waveform and sync switches (164..175).
constexpr ParamId kPulseOn1 = 164;
// The three lines' on switches.
constexpr ParamId kLineOn1 = 229;
constexpr ParamId kLineOn2 = 230;
constexpr ParamId kLineOn3 = 231;
constexpr ParamId kMixerTrajectoryOn = 261;
// The A/B memory selector; from here up the ids are options and editor controls.
constexpr ParamId kMemorySelector = 289;
constexpr ParamId kMultiThreadOption = 295;
// The memory copy button, which is also the tag whose look shows the current memory.
constexpr ParamId kMemoryCopy = 315;
constexpr ParamId kSaveInfoPage = 319;
constexpr ParamId kBrowseInfoPage = 320;
// The browser's tag lists: bank, author, style, type, feeling, project.
constexpr ParamId kFirstTagList = 355;
constexpr ParamId kLastTagList = 360;
constexpr ParamId kMemoryA = 379;
constexpr ParamId kMemoryB = 380;
// The line mixer's pad and the three line amounts.
constexpr ParamId kMixerPad = 408;
constexpr ParamId kMixerPadRedraw = 413;
constexpr ParamId kLineAmount1 = 415;
constexpr ParamId kLineAmount2 = 416;
constexpr ParamId kLineAmount3 = 417;
// The line copies 1 into 2, 1 into 3, 2 into 1, 2 into 3, 3 into 1, 3 into 2.
constexpr ParamId kFirstLineCopy = 454;
constexpr ParamId kLastLineCopy = 459;
constexpr ParamId kLearnRemove = 484;
constexpr ParamId kLearnRemoveAll = 485;
// The MIDI panel's texts: the parameters the chosen controller moves, and the panel's notice.
constexpr ParamId kLearnBoundList = 486;
constexpr ParamId kLearnNotice = 487;
// The panel page knob and the eight page buttons (492..500 without 496).
constexpr ParamId kPageKnob = 491;
constexpr ParamId kFirstPageButton = 492;
constexpr ParamId kLastPageButton = 500;
} // namespace pid
