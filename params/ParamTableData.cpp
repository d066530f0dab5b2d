// ParamTableData: the descriptor of every ParamId 0..502, in id order.
//
// Columns: long name, short name, unit rule, display rule, curve, curve input, linked id (the sync
// switch or selector the text and unit read), storage, slot, factory value of the init memory, and
// whether the host's default reads the init memory. nullptr names answer "DEFAULT" and "none".
#include "params/ParamTable.h"

namespace
{
using U = ParamUnitRule;
using T = ParamTextRule;
using C = ParamCurveId;
using I = ParamCurveInput;
using S = ParamStorage;
} // namespace

// clang-format off
extern const ParamDescriptor kParamDescriptors[kParamCount] = {
    {"PWM Speed1", "PWMSped1", U::None, T::LfoRate, C::LfoRate, I::X, 167, S::Value, 1, 0.5f, true}, // 0
    {"PWM Amount1", "PWMAmnt1", U::None, T::Curve3, C::ModAmount, I::X, -1, S::Value, 2, 0.0f, true}, // 1
    {"FM Amount1", "FMAmnt1", U::None, T::Curve3, C::ModAmount, I::X, -1, S::Value, 13, 0.0f, true}, // 2
    {"Pulse Width1", "PulsWid1", U::None, T::Curve3, C::PulseWidth, I::X, -1, S::Value, 14, 0.5f, true}, // 3
    {"Noise Level1", "NoisLvl1", U::None, T::Plain3, C::Level, I::X, -1, S::Value, 18, 0.0f, true}, // 4
    {"HighPass Freq1", "HigPFrq1", U::None, T::CurveFrequencyA, C::HighPassFrequency, I::X, -1, S::Value, 19, 0.0f, true}, // 5
    {"HighPass Res1", "HigPRes1", U::None, T::Curve3, C::LineResonance, I::X, -1, S::Value, 20, 0.0f, true}, // 6
    {"LowPass Freq1", "LowPFrq1", U::None, T::CurveFrequencyA, C::LowPassFrequency, I::X, -1, S::Value, 21, 1.0f, true}, // 7
    {"LowPass Res1", "LowPRes1", U::None, T::Curve3, C::LineResonance, I::X, -1, S::Value, 22, 0.0f, true}, // 8
    {"Flt Initial Level1", "FlInLvl1", U::None, T::Plain3, C::None, I::X, -1, S::Value, 23, 0.0f, true}, // 9
    {"Flt Attack Level1", "FlAtLvl1", U::None, T::Plain3, C::None, I::X, -1, S::Value, 24, 0.0f, true}, // 10
    {"Flt Attack Time1", "FlAtTim1", U::None, T::CurveTime, C::AttackTime, I::X, -1, S::Value, 25, 0.0f, true}, // 11
    {"Flt Decay Time1", "FlDeTim1", U::None, T::CurveTime, C::DecayTime, I::X, -1, S::Value, 26, 0.5f, true}, // 12
    {"Flt Release Time1", "FlReTim1", U::None, T::CurveTime, C::ReleaseTime, I::X, -1, S::Value, 27, 0.3f, true}, // 13
    {"Flt Level1", "FltLevl1", U::None, T::Plain3, C::None, I::X, -1, S::Value, 30, 0.5f, true}, // 14
    {"Sine Level1", "SinLevl1", U::None, T::Plain3, C::None, I::X, -1, S::Value, 31, 0.0f, true}, // 15
    {"VCA Attack1", "VCAAttk1", U::None, T::CurveTime, C::AttackTime, I::X, -1, S::Value, 32, 0.0f, true}, // 16
    {"VCA Decay1", "VCADeca1", U::None, T::CurveTime, C::DecayTime, I::X, -1, S::Value, 33, 0.2f, true}, // 17
    {"VCA Sustain1", "VCASust1", U::None, T::Plain3, C::Level, I::X, -1, S::Value, 34, 1.0f, true}, // 18
    {"VCA Release1", "VCARels1", U::None, T::CurveTime, C::ReleaseTime, I::X, -1, S::Value, 35, 0.5f, true}, // 19
    {"VCA Level1", "VCALevl1", U::None, T::Plain3, C::None, I::X, -1, S::Value, 36, 1.0f, true}, // 20
    {"Initial Brilliance1", "InitBri1", U::None, T::Plain3, C::None, I::X, -1, S::Value, 37, 0.0f, true}, // 21
    {"Initial Level1", "InitLvl1", U::None, T::Plain3, C::None, I::X, -1, S::Value, 38, 0.0f, true}, // 22
    {"After Brilliance1", "AftrBri1", U::None, T::Plain3, C::None, I::X, -1, S::Value, 39, 0.0f, true}, // 23
    {"After Level1", "AftrLvl1", U::None, T::Plain3, C::None, I::X, -1, S::Value, 40, 0.0f, true}, // 24
    {"OSC1 Feet", "Osc1Feet", U::None, T::Feet, C::None, I::X, -1, S::Value, 41, 0.0f, true}, // 25
    {"OSC1 Detune", "Osc1Detu", U::None, T::OneMinusTwoX, C::None, I::X, -1, S::Value, 42, 0.5f, true}, // 26
    {"Pan1", "Pan1    ", U::None, T::Plain3, C::None, I::X, -1, S::Value, 6, 0.5f, true}, // 27
    {"PWM Speed2", "PWMSped2", U::None, T::LfoRate, C::LfoRate, I::X, 171, S::Value, 81, 0.5f, true}, // 28
    {"PWM Amount2", "PWMAmnt2", U::None, T::Curve3, C::ModAmount, I::X, -1, S::Value, 82, 0.0f, true}, // 29
    {"FM Amount2", "FMAmnt2", U::None, T::Curve3, C::ModAmount, I::X, -1, S::Value, 93, 0.0f, true}, // 30
    {"Pulse Width2", "PulsWid2", U::None, T::Curve3, C::PulseWidth, I::X, -1, S::Value, 94, 0.5f, true}, // 31
    {"Noise Level2", "NoisLvl2", U::None, T::Plain3, C::Level, I::X, -1, S::Value, 98, 0.0f, true}, // 32
    {"HighPass Freq2", "HigPFrq2", U::None, T::CurveFrequencyA, C::HighPassFrequency, I::X, -1, S::Value, 99, 0.0f, true}, // 33
    {"HighPass Res2", "HigPRes2", U::None, T::Curve3, C::LineResonance, I::X, -1, S::Value, 100, 0.0f, true}, // 34
    {"LowPass Freq2", "LowPFrq2", U::None, T::CurveFrequencyA, C::LowPassFrequency, I::X, -1, S::Value, 101, 1.0f, true}, // 35
    {"LowPass Res2", "LowPRes2", U::None, T::Curve3, C::LineResonance, I::X, -1, S::Value, 102, 0.0f, true}, // 36
    {"Flt Initial Level2", "FlInLvl2", U::None, T::Plain3, C::None, I::X, -1, S::Value, 103, 0.0f, true}, // 37
    {"Flt Attack Level2", "FlAtLvl2", U::None, T::Plain3, C::None, I::X, -1, S::Value, 104, 0.0f, true}, // 38
    {"Flt Attack Time2", "FlAtTim2", U::None, T::CurveTime, C::AttackTime, I::X, -1, S::Value, 105, 0.0f, true}, // 39
    {"Flt Decay Time2", "FlDeTim2", U::None, T::CurveTime, C::DecayTime, I::X, -1, S::Value, 106, 0.5f, true}, // 40
    {"Flt Release Time2", "FlReTim2", U::None, T::CurveTime, C::ReleaseTime, I::X, -1, S::Value, 107, 0.3f, true}, // 41
    {"Flt Level2", "FltLevl2", U::None, T::Plain3, C::None, I::X, -1, S::Value, 110, 0.5f, true}, // 42
    {"Sine Level2", "SinLevl2", U::None, T::Plain3, C::None, I::X, -1, S::Value, 111, 0.0f, true}, // 43
    {"VCA Attack2", "VCAAttk2", U::None, T::CurveTime, C::AttackTime, I::X, -1, S::Value, 112, 0.0f, true}, // 44
    {"VCA Decay2", "VCADeca2", U::None, T::CurveTime, C::DecayTime, I::X, -1, S::Value, 113, 0.2f, true}, // 45
    {"VCA Sustain2", "VCASust2", U::None, T::Plain3, C::Level, I::X, -1, S::Value, 114, 1.0f, true}, // 46
    {"VCA Release2", "VCARels2", U::None, T::CurveTime, C::ReleaseTime, I::X, -1, S::Value, 115, 0.5f, true}, // 47
    {"VCA Level2", "VCALevl2", U::None, T::Plain3, C::None, I::X, -1, S::Value, 116, 1.0f, true}, // 48
    {"OSC2 Feet", "Osc2Feet", U::None, T::Feet, C::None, I::X, -1, S::Value, 121, 0.0f, true}, // 49
    {"Initial Brilliance2", "InitBri2", U::None, T::Plain3, C::None, I::X, -1, S::Value, 117, 0.0f, true}, // 50
    {"Initial Level2", "InitLvl2", U::None, T::Plain3, C::None, I::X, -1, S::Value, 118, 0.0f, true}, // 51
    {"After Brilliance2", "AftrBri2", U::None, T::Plain3, C::None, I::X, -1, S::Value, 119, 0.0f, true}, // 52
    {"After Level2", "AftrLvl2", U::None, T::Plain3, C::None, I::X, -1, S::Value, 120, 0.0f, true}, // 53
    {"Pan2", "Pan2    ", U::None, T::Plain3, C::None, I::X, -1, S::Value, 86, 0.5f, true}, // 54
    {"PWM Speed3", "PWMSped3", U::None, T::LfoRate, C::LfoRate, I::X, 175, S::Value, 161, 0.5f, true}, // 55
    {"PWM Amount3", "PWMAmnt3", U::None, T::Curve3, C::ModAmount, I::X, -1, S::Value, 162, 0.0f, true}, // 56
    {"FM Amount3", "FMAmnt3", U::None, T::Curve3, C::ModAmount, I::X, -1, S::Value, 173, 0.0f, true}, // 57
    {"Pulse Width3", "PulsWid3", U::None, T::Curve3, C::PulseWidth, I::X, -1, S::Value, 174, 0.5f, true}, // 58
    {"Noise Level3", "NoisLvl3", U::None, T::Plain3, C::Level, I::X, -1, S::Value, 178, 0.0f, true}, // 59
    {"HighPass Freq3", "HigPFrq3", U::None, T::CurveFrequencyA, C::HighPassFrequency, I::X, -1, S::Value, 179, 0.0f, true}, // 60
    {"HighPass Res3", "HigPRes3", U::None, T::Curve3, C::LineResonance, I::X, -1, S::Value, 180, 0.0f, true}, // 61
    {"LowPass Freq3", "LowPFrq3", U::None, T::CurveFrequencyA, C::LowPassFrequency, I::X, -1, S::Value, 181, 1.0f, true}, // 62
    {"LowPass Res3", "LowPRes3", U::None, T::Curve3, C::LineResonance, I::X, -1, S::Value, 182, 0.0f, true}, // 63
    {"Flt Initial Level3", "FlInLvl3", U::None, T::Plain3, C::None, I::X, -1, S::Value, 183, 0.0f, true}, // 64
    {"Flt Attack Level3", "FlAtLvl3", U::None, T::Plain3, C::None, I::X, -1, S::Value, 184, 0.0f, true}, // 65
    {"Flt Attack Time3", "FlAtTim3", U::None, T::CurveTime, C::AttackTime, I::X, -1, S::Value, 185, 0.0f, true}, // 66
    {"Flt Decay Time3", "FlDeTim3", U::None, T::CurveTime, C::DecayTime, I::X, -1, S::Value, 186, 0.5f, true}, // 67
    {"Flt Release Time3", "FlReTim3", U::None, T::CurveTime, C::ReleaseTime, I::X, -1, S::Value, 187, 0.3f, true}, // 68
    {"Flt Level3", "FltLevl3", U::None, T::Plain3, C::None, I::X, -1, S::Value, 190, 0.5f, true}, // 69
    {"Sine Level3", "SinLevl3", U::None, T::Plain3, C::None, I::X, -1, S::Value, 191, 0.0f, true}, // 70
    {"VCA Attack3", "VCAAttk3", U::None, T::CurveTime, C::AttackTime, I::X, -1, S::Value, 192, 0.0f, true}, // 71
    {"VCA Decay3", "VCADeca3", U::None, T::CurveTime, C::DecayTime, I::X, -1, S::Value, 193, 0.2f, true}, // 72
    {"VCA Sustain3", "VCASust3", U::None, T::Plain3, C::Level, I::X, -1, S::Value, 194, 1.0f, true}, // 73
    {"VCA Release3", "VCARels3", U::None, T::CurveTime, C::ReleaseTime, I::X, -1, S::Value, 195, 0.5f, true}, // 74
    {"VCA Level3", "VCALevl3", U::None, T::Plain3, C::None, I::X, -1, S::Value, 196, 1.0f, true}, // 75
    {"OSC3 Feet", "Osc3Feet", U::None, T::Feet, C::None, I::X, -1, S::Value, 201, 0.0f, true}, // 76
    {"OSC3 Detune", "Osc3Detu", U::None, T::OneMinusTwoX, C::None, I::X, -1, S::Value, 202, 0.5f, true}, // 77
    {"Initial Brilliance3", "InitBri3", U::None, T::Plain3, C::None, I::X, -1, S::Value, 197, 0.0f, true}, // 78
    {"Initial Level3", "InitLvl3", U::None, T::Plain3, C::None, I::X, -1, S::Value, 198, 0.0f, true}, // 79
    {"After Brilliance3", "AftrBri3", U::None, T::Plain3, C::None, I::X, -1, S::Value, 199, 0.0f, true}, // 80
    {"After Level3", "AftrLvl3", U::None, T::Plain3, C::None, I::X, -1, S::Value, 200, 0.0f, true}, // 81
    {"Pan3", "Pan3    ", U::None, T::Plain3, C::None, I::X, -1, S::Value, 166, 0.5f, true}, // 82
    {"Brilliance", "Brillian", U::None, T::OneMinusTwoX, C::None, I::X, -1, S::Value, 247, 0.5f, true}, // 83
    {"Resonance", "resonanc", U::None, T::OneMinusX, C::None, I::X, -1, S::Value, 248, 0.5f, true}, // 84
    {"Key Brill Low", "KyBriLow", U::None, T::TwoXMinusOne, C::None, I::X, -1, S::Value, 249, 0.5f, true}, // 85
    {"Key Brill High", "KyBriHig", U::None, T::TwoXMinusOne, C::None, I::X, -1, S::Value, 250, 0.5f, true}, // 86
    {"Key Level Low", "KyLvlLow", U::None, T::TwoXMinusOne, C::None, I::X, -1, S::Value, 251, 0.5f, true}, // 87
    {"Key Level High", "KyLvlHig", U::None, T::TwoXMinusOne, C::None, I::X, -1, S::Value, 252, 0.5f, true}, // 88
    {"SubOsc Function", "LfoFunct", U::None, T::SubOscFunction, C::None, I::X, -1, S::Value, 253, 1.0f, true}, // 89
    {"SubOsc Speed", "LfoSpeed", U::None, T::LfoRate, C::LfoRate, I::X, 179, S::Value, 254, 0.15f, true}, // 90
    {"SubOsc VCO", "LfoAmVCO", U::None, T::Curve3, C::SubOscDepth, I::OneMinusX, -1, S::Value, 255, 1.0f, true}, // 91
    {"SubOsc VCF", "LfoAmVCF", U::None, T::Curve3, C::SubOscDepth, I::OneMinusX, -1, S::Value, 256, 1.0f, true}, // 92
    {"SubOsc VCA", "LfoAmVCA", U::None, T::Curve3, C::SubOscDepth, I::OneMinusX, -1, S::Value, 257, 1.0f, true}, // 93
    {"Velo Pitch", "VeloPitc", U::None, T::OneMinusX, C::None, I::X, -1, S::Value, 258, 1.0f, true}, // 94
    {"After Speed", "AftSpeed", U::None, T::OneMinusX, C::None, I::X, -1, S::Value, 259, 1.0f, true}, // 95
    {"After VCO", "AfterVCO", U::None, T::OneMinusX, C::None, I::X, -1, S::Value, 260, 1.0f, true}, // 96
    {"After VCF", "AfterVCF", U::None, T::OneMinusX, C::None, I::X, -1, S::Value, 261, 1.0f, true}, // 97
    {"Mix 1-2", "Mix  1-2", U::Percent, T::Mix, C::None, I::X, -1, S::Value, 400, 0.5f, true}, // 98
    {"Mix 2-3", "Mix  2-3", U::Percent, T::Mix, C::None, I::X, -1, S::Value, 401, 0.5f, true}, // 99
    {"Mix 3-1", "Mix  3-1", U::Percent, T::Mix, C::None, I::X, -1, S::Value, 402, 0.5f, true}, // 100
    {"RingMod Attack", "RingAtta", U::None, T::CurveTime, C::RingEnvelopeTime, I::OneMinusX, -1, S::Value, 262, 0.5f, true}, // 101
    {"RingMod Decay", "RingDecy", U::None, T::CurveTime, C::RingEnvelopeTime, I::OneMinusX, -1, S::Value, 263, 0.5f, true}, // 102
    {"RingMod Depth", "RingDept", U::None, T::InvertedPercent, C::None, I::X, -1, S::Value, 264, 0.5f, true}, // 103
    {"RingMod Speed", "RingSpee", U::None, T::RingSpeed, C::RingSpeed, I::OneMinusX, -1, S::Value, 265, 0.5f, true}, // 104
    {"RingMod Mod", "RingModu", U::None, T::InvertedPercent, C::None, I::X, -1, S::Value, 266, 0.0f, true}, // 105
    {"Sustain Time", "Sus Time", U::None, T::CurveTime, C::SustainTime, I::X, -1, S::Value, 267, 0.0f, true}, // 106
    {"General Output Level ", "Gen Lev ", U::None, T::Plain3, C::OutputLevel, I::X, -1, S::Value, 296, 1.0f, true}, // 107
    {"Global Tuning ", "GlobTune", U::Semitone, T::Tuning, C::None, I::X, -1, S::Value, 298, 0.5f, true}, // 108
    {"Source1 Mod Level", "Mod1 Lvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 268, 0.5f, true}, // 109
    {"Source2 Mod Level", "Mod2 Lvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 269, 0.5f, true}, // 110
    {"Source3 Mod Level", "Mod3 Lvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 270, 0.5f, true}, // 111
    {"Source4 Mod Level", "Mod4 Lvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 271, 0.5f, true}, // 112
    {"Source5 Mod Level", "Mod5 Lvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 272, 0.5f, true}, // 113
    {"Source6 Mod Level", "Mod6 Lvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 273, 0.5f, true}, // 114
    {"Source7 Mod Level", "Mod7 Lvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 4586, 0.5f, true}, // 115
    {"Source8 Mod Level", "Mod8 Lvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 4587, 0.5f, true}, // 116
    {"Source9 Mod Level", "Mod9 Lvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 4588, 0.5f, true}, // 117
    {"Velo Mod Level", "ModVeLvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 291, 0.5f, true}, // 118
    {"After Mod Level", "ModAfLvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 292, 0.5f, true}, // 119
    {"Wheel Mod Level", "ModWeLvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 293, 0.5f, true}, // 120
    {"Arp1 Mod Level", "MdAp1Lvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 294, 0.5f, true}, // 121
    {"Arp2 Mod Level", "MdAp2Lvl", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 295, 0.5f, true}, // 122
    {"Pitch Bend", "PitcBend", U::Percent, T::Percent, C::None, I::X, -1, S::Value, 303, 0.5f, false}, // 123
    {"Modulation Wheel", "ModWheel", U::Percent, T::Percent, C::None, I::X, -1, S::Value, 304, 0.0f, true}, // 124
    {"Clock Rate", "ClkRate ", U::ClockRate, T::ClockRate, C::ClockRate, I::X, 187, S::Value, 300, 0.5f, true}, // 125
    {"Glide", "Glide   ", U::None, T::CurveTime, C::GlideTime, I::X, -1, S::Value, 302, 0.0f, true}, // 126
    {"Drift", "Detune  ", U::Percent, T::Percent, C::None, I::X, -1, S::Value, 299, 0.5f, true}, // 127
    {"Delay Left Time", "DelLeftT", U::DelayTime, T::DelayTime, C::DelayTime, I::X, 197, S::Value, 393, 0.5f, true}, // 128
    {"Delay Right Time", "DelRighT", U::DelayTime, T::DelayTime, C::DelayTime, I::X, 197, S::Value, 394, 0.5f, true}, // 129
    {"Delay Left FeedBack Level", "DelLeftF", U::Percent, T::Percent, C::None, I::X, -1, S::Value, 395, 0.5f, true}, // 130
    {"Delay Right FeedBackLevel", "DelRighF", U::Percent, T::Percent, C::None, I::X, -1, S::Value, 396, 0.5f, true}, // 131
    {"Delay Dry/Wet Level", "DelDryWe", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 397, 0.5f, true}, // 132
    {"Chorus Speed", "ChorSpee", U::ChorusSpeed, T::ChorusSpeed, C::None, I::X, 200, S::Value, 387, 0.5f, true}, // 133
    {"Chorus Amount Level", "ChorAmou", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 389, 0.5f, true}, // 134
    {"Chorus Dry/Wet Level", "ChorDryW", U::Percent, T::BipolarPercent, C::None, I::X, -1, S::Value, 391, 0.5f, true}, // 135
    {"Arpeggiator swing", "ArpSwing", U::None, T::Percent, C::None, I::X, -1, S::Value, 4553, 0.0f, true}, // 136
    {"Arpeggiator Gate Time", "ArpGate", U::None, T::Percent, C::None, I::X, -1, S::Value, 4554, 1.0f, true}, // 137
    {"Phaser Speed", "PhaserSp", U::Hertz, T::LfoRate, C::LfoRate, I::X, -1, S::Value, 4556, 0.2f, true}, // 138
    {"Phaser Amount", "PhaserAm", U::None, T::Percent, C::None, I::X, -1, S::Value, 4557, 0.7f, true}, // 139
    {"Phaser Stereo Width", "PhaserSt", U::None, T::Percent, C::None, I::X, -1, S::Value, 4558, 0.5f, true}, // 140
    {"Phaser Resonnance", "PhaserRe", U::None, T::Percent, C::None, I::X, -1, S::Value, 4559, 0.1f, true}, // 141
    {"Phaser Sweep", "PhaserSw", U::Hertz, T::CurveFrequencyA, C::PhaserSweep, I::X, -1, S::Value, 4560, 0.2f, true}, // 142
    {"Phaser Dry/Wet", "PhaserDW", U::None, T::Percent, C::None, I::X, -1, S::Value, 4561, 0.5f, true}, // 143
    {"EQ Filter1 Frequency", "EQF1 Frq", U::Hertz, T::CurveFrequencyA, C::EqFrequency1, I::X, -1, S::Value, 4565, 0.5f, true}, // 144
    {"EQ Filter1 Resonance", "EQF1 Res", U::None, T::Curve3, C::EqResonance, I::X, -1, S::Value, 4566, 0.5f, true}, // 145
    {"EQ Filter1 Gain", "EQF1 Gn ", U::Decibel, T::Curve3, C::EqGain, I::X, -1, S::Value, 4567, 0.5f, true}, // 146
    {"EQ Filter2 Frequency", "EQF2 Frq", U::Hertz, T::CurveFrequencyA, C::EqFrequency2, I::X, -1, S::Value, 4568, 0.5f, true}, // 147
    {"EQ Filter2 Resonance", "EQF2 Res", U::None, T::Curve3, C::EqResonance, I::X, -1, S::Value, 4569, 0.5f, true}, // 148
    {"EQ Filter2 Gain", "EQF2 Gn ", U::Decibel, T::Curve3, C::EqGain, I::X, -1, S::Value, 4570, 0.5f, true}, // 149
    {"Reverb PreDelay", "RevPreDe", U::None, T::CurveTime, C::PreDelay, I::X, -1, S::Value, 4572, 0.33f, true}, // 150
    {"Reverb Time", "Rev Time", U::None, T::PercentFormat, C::None, I::X, -1, S::Value, 4573, 0.25f, true}, // 151
    {"Reverb HPDamp", "RevHPDam", U::None, T::PercentFormat, C::None, I::X, -1, S::Value, 4574, 0.2f, true}, // 152
    {"Reverb Level", "RevLevel", U::None, T::PercentFormat, C::None, I::X, -1, S::Value, 4577, 0.3f, true}, // 153
    {"Resonator Freq1", "ResFreq1", U::Hertz, T::CurveFrequencyB, C::ResonatorFrequency1, I::X, -1, S::Value, 4599, 0.5f, true}, // 154
    {"Resonator Emph1", "ResEmph1", U::Percent, T::PercentFormat, C::ResonatorEmphasis, I::X, -1, S::Value, 4600, 0.5f, true}, // 155
    {"Resonator Gain1", "ResGain1", U::Percent, T::PercentFormat, C::ResonatorGain, I::X, -1, S::Value, 4601, 0.5f, true}, // 156
    {"Resonator Freq2", "ResFreq2", U::Hertz, T::CurveFrequencyB, C::ResonatorFrequency2, I::X, -1, S::Value, 4602, 0.5f, true}, // 157
    {"Resonator Emph2", "ResEmph2", U::Percent, T::PercentFormat, C::ResonatorEmphasis, I::X, -1, S::Value, 4603, 0.5f, true}, // 158
    {"Resonator Gain2", "ResGain2", U::Percent, T::PercentFormat, C::ResonatorGain, I::X, -1, S::Value, 4604, 0.5f, true}, // 159
    {"Resonator Freq3", "ResFreq3", U::Hertz, T::CurveFrequencyB, C::ResonatorFrequency3, I::X, -1, S::Value, 4605, 0.5f, true}, // 160
    {"Resonator Emph3", "ResEmph3", U::Percent, T::PercentFormat, C::ResonatorEmphasis, I::X, -1, S::Value, 4606, 0.5f, true}, // 161
    {"Resonator Gain3", "ResGain3", U::Percent, T::PercentFormat, C::ResonatorGain, I::X, -1, S::Value, 4607, 0.5f, true}, // 162
    {"General On/Off", "OnGenOn ", U::None, T::OnOff, C::None, I::X, -1, S::Value, 0, 1.0f, true}, // 163
    {"OSC1 PulseON", "O1PulsON", U::None, T::None, C::None, I::X, -1, S::Value, 15, 0.0f, false}, // 164
    {"OSC1 TriangleON", "O1TriaON", U::None, T::None, C::None, I::X, -1, S::Value, 16, 0.0f, false}, // 165
    {"OSC1 SawON", "O1 SawON", U::None, T::None, C::None, I::X, -1, S::Value, 17, 1.0f, false}, // 166
    {"PWM MidiSync1", "PWMSync1", U::None, T::None, C::None, I::X, -1, S::Value, 12, 0.0f, false}, // 167
    {"OSC2 PulseON", "O2PulsON", U::None, T::None, C::None, I::X, -1, S::Value, 95, 0.0f, false}, // 168
    {"OSC2 TriangleON", "O2TriaON", U::None, T::None, C::None, I::X, -1, S::Value, 96, 0.0f, false}, // 169
    {"OSC2 SawON", "O2 SawON", U::None, T::None, C::None, I::X, -1, S::Value, 97, 1.0f, false}, // 170
    {"PWM MidiSync2", "PWMSync2", U::None, T::None, C::None, I::X, -1, S::Value, 92, 0.0f, false}, // 171
    {"OSC3 PulseON", "O3PulsON", U::None, T::None, C::None, I::X, -1, S::Value, 175, 0.0f, false}, // 172
    {"OSC3 TriangleON", "O3TriaON", U::None, T::None, C::None, I::X, -1, S::Value, 176, 0.0f, false}, // 173
    {"OSC3 SawON", "O3 SawON", U::None, T::None, C::None, I::X, -1, S::Value, 177, 1.0f, false}, // 174
    {"PWM MidiSync3", "PWMSync3", U::None, T::None, C::None, I::X, -1, S::Value, 172, 0.0f, false}, // 175
    {"OSC1 Mute", "Osc1Mute", U::None, T::None, C::None, I::X, -1, S::Value, 244, 0.0f, true}, // 176
    {"OSC2 Mute", "Osc2Mute", U::None, T::None, C::None, I::X, -1, S::Value, 245, 0.0f, true}, // 177
    {"OSC3 Mute", "Osc3Mute", U::None, T::None, C::None, I::X, -1, S::Value, 246, 0.0f, true}, // 178
    {"SubOsc SYNC", "Lfo SYNC", U::None, T::None, C::None, I::X, -1, S::Value, 4595, 0.0f, true}, // 179
    {"Arpeggiator On/Off", "ArpOnOff", U::None, T::OnOff, C::None, I::X, -1, S::Value, 314, 0.0f, true}, // 180
    {"Arpeggiator Polyphonic", "Arp Poly", U::None, T::OnOff, C::None, I::X, -1, S::Value, 318, 0.0f, true}, // 181
    {"Arpeggiator Up", "Arp   Up", U::None, T::OnOff, C::None, I::X, -1, S::Value, 315, 0.0f, true}, // 182
    {"Arpeggiator Down", "Arp Down", U::None, T::OnOff, C::None, I::X, -1, S::Value, 316, 0.0f, true}, // 183
    {"Arpeggiator Octave", "ArpOctav", U::None, T::OnOff, C::None, I::X, -1, S::Value, 317, 0.0f, true}, // 184
    {"Arpeggiator Last", "Arp Last", U::None, T::OnOff, C::None, I::X, -1, S::Value, 319, 0.0f, true}, // 185
    {"Arpeggiator Break", "ArpBreak", U::None, T::OnOff, C::None, I::X, -1, S::Value, 320, 0.0f, true}, // 186
    {"Clock Rate MIDI Sync.", "ClkRSync", U::None, T::OnOff, C::None, I::X, -1, S::Value, 301, 0.0f, true}, // 187
    {"Exp On/Off", "Exp   On", U::None, T::OnOff, C::None, I::X, -1, S::Value, 373, 0.0f, true}, // 188
    {"ExpWha On/Off", "ExpWhaOn", U::None, T::OnOff, C::None, I::X, -1, S::Value, 374, 0.0f, true}, // 189
    {"Legato On/Off", "LegatoOn", U::None, T::OnOff, C::None, I::X, -1, S::Value, 4608, 0.0f, true}, // 190
    {"Sustain On/Off", "SustaiOn", U::None, T::OnOff, C::None, I::X, -1, S::Value, 375, 0.0f, true}, // 191
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 376, 0.0f, true}, // 192
    {"Glide On/Off", "PortamOn", U::None, T::OnOff, C::None, I::X, -1, S::Value, 381, 0.0f, true}, // 193
    {"Pitch (Glissendo) On/Off", "GlisseOn", U::None, T::OnOff, C::None, I::X, -1, S::Value, 377, 0.0f, true}, // 194
    {"Pitch Bend Range", "PitchBRa", U::None, T::SemitoneRange, C::SemitoneRange, I::X, -1, S::Value, 309, 0.5f, true}, // 195
    {"AfterTouch Range", "AfterTRa", U::None, T::Percent, C::None, I::X, -1, S::Value, 312, 1.0f, true}, // 196
    {"Delay Tempo Syncro", "DelTempo", U::None, T::OnOff, C::None, I::X, -1, S::Value, 398, 0.0f, true}, // 197
    {"Delay On/Off", "DelayOn ", U::None, T::OnOff, C::None, I::X, -1, S::Value, 399, 0.0f, true}, // 198
    {"Chorus On/Off", "ChorusOn", U::None, T::OnOff, C::None, I::X, -1, S::Value, 392, 0.0f, true}, // 199
    {"Chorus Type", "ChorType", U::None, T::ChorusType, C::None, I::X, -1, S::Value, 388, 0.0f, true}, // 200
    {"Reverb On/Off", "RevOn/Of", U::None, T::OnOff, C::None, I::X, -1, S::Value, 4571, 0.0f, true}, // 201
    {"Reverb Type", "Rev Type", U::None, T::ReverbType, C::None, I::X, -1, S::Value, 4575, 0.0f, true}, // 202
    {"Reverb HP On", "RevHP On", U::None, T::OnOff, C::None, I::X, -1, S::Value, 4576, 0.0f, true}, // 203
    {"Phaser On/Off", "PhaserOn", U::None, T::OnOff, C::None, I::X, -1, S::Value, 4555, 0.0f, true}, // 204
    {"EQ On/Off", "EQOn/Off", U::None, T::OnOff, C::None, I::X, -1, S::Value, 4562, 0.0f, true}, // 205
    {"EQ Filter1 On/Off", "EQF1 On ", U::None, T::OnOff, C::None, I::X, -1, S::Value, 4563, 0.0f, true}, // 206
    {"EQ Filter2 On/Off", "EQF2 On ", U::None, T::OnOff, C::None, I::X, -1, S::Value, 4564, 0.0f, true}, // 207
    {"Resonator Type", "Res Type", U::None, T::None, C::None, I::X, -1, S::Value, 4597, 0.0f, true}, // 208
    {"Resonator Slop", "Res Slop", U::None, T::None, C::None, I::X, -1, S::Value, 4596, 0.0f, true}, // 209
    {"Resonator Enable", "ResEnabl", U::None, T::OnOff, C::None, I::X, -1, S::Value, 4598, 0.0f, true}, // 210
    {"Octave Up/Down", "OctUpDow", U::None, T::None, C::None, I::X, -1, S::Value, 4583, 0.0f, false}, // 211
    {"SUSTAIN", "SUSTAIN ", U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 212
    {"FOOTEXP", "FOOTEXP ", U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 213
    {"AFTERTOUCH", "AFTERTCH", U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 214
    {"PresetUP", "PresetUP", U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 215
    {"PresetDO", "PresetDO", U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 216
    {"Noise HighFilter", nullptr, U::None, T::OnOffInverted, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 217
    {"Type Noise", nullptr, U::None, T::NoiseColour, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 218
    {"OSC2 Detune", "Osc2Detu", U::None, T::OneMinusTwoX, C::None, I::X, -1, S::Value, 122, 0.5f, true}, // 219
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 28, 0.0f, false}, // 220
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 29, 0.0f, false}, // 221
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 108, 0.0f, false}, // 222
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 109, 0.0f, false}, // 223
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 188, 0.0f, false}, // 224
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 189, 0.0f, false}, // 225
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4, 0.0f, false}, // 226
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 84, 0.0f, false}, // 227
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 164, 0.0f, false}, // 228
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 241, 1.0f, true}, // 229
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 242, 1.0f, true}, // 230
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 243, 1.0f, true}, // 231
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::StepRow, 322, 0.0f, false}, // 232
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::StepRow, 338, 0.0f, false}, // 233
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::StepRow, 354, 0.0f, false}, // 234
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 372, 0.0f, false}, // 235
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 274, 0.0f, false}, // 236
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 275, 0.0f, false}, // 237
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 276, 0.0f, false}, // 238
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 277, 0.0f, false}, // 239
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 278, 0.0f, false}, // 240
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 279, 0.0f, false}, // 241
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4589, 0.0f, false}, // 242
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4590, 0.0f, false}, // 243
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4591, 0.0f, false}, // 244
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 280, 0.0f, false}, // 245
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 281, 0.0f, false}, // 246
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 282, 0.0f, false}, // 247
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 283, 0.0f, false}, // 248
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 284, 0.0f, false}, // 249
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 285, 0.0f, false}, // 250
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4592, 0.0f, false}, // 251
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4593, 0.0f, false}, // 252
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4594, 0.0f, false}, // 253
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 286, 0.0f, false}, // 254
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 287, 0.0f, false}, // 255
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 288, 0.0f, false}, // 256
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 289, 0.0f, false}, // 257
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 290, 0.0f, false}, // 258
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4549, 0.0f, true}, // 259
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 260
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4550, 0.0f, true}, // 261
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4551, 0.0f, true}, // 262
    {"Mixer Random Amount", "MxRndAmt", U::None, T::Percent, C::None, I::X, -1, S::Value, 4548, 0.0f, true}, // 263
    {"Mixer Random Speed", "MxRndSpe", U::None, T::Percent, C::None, I::X, -1, S::Value, 4547, 0.0f, true}, // 264
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 321, 0.0f, true}, // 265
    {nullptr, nullptr, U::None, T::ChordText, C::None, I::X, -1, S::ChordText, 4992, 0.0f, false}, // 266
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 385, 0.0f, true}, // 267
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 306, 0.0f, true}, // 268
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 305, 0.0f, true}, // 269
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 270
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 307, 0.0f, true}, // 271
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 308, 0.0f, true}, // 272
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 311, 0.0f, true}, // 273
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 310, 0.0f, true}, // 274
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 275
    {"Effects ByPass", "FXByPass", U::None, T::OnOff, C::None, I::X, -1, S::Value, 4585, 0.0f, false}, // 276
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4579, 4.0f, true}, // 277
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4581, 1.0f, true}, // 278
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4580, 3.0f, true}, // 279
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4582, 2.0f, true}, // 280
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 4578, 0.0f, true}, // 281
    {nullptr, nullptr, U::None, T::FineTuning, C::None, I::X, -1, S::Value, 4584, 0.0f, false}, // 282
    {"Test1 1", nullptr, U::None, T::Plain3, C::None, I::X, -1, S::Value, 3, 0.5f, false}, // 283
    {"Test1 2", nullptr, U::None, T::Plain3, C::None, I::X, -1, S::Value, 83, 0.5f, false}, // 284
    {"Test1 3", nullptr, U::None, T::Plain3, C::None, I::X, -1, S::Value, 163, 0.5f, false}, // 285
    {"Test2 1", nullptr, U::None, T::Plain3, C::None, I::X, -1, S::Value, 5, 0.5f, false}, // 286
    {"Test2 2", nullptr, U::None, T::Plain3, C::None, I::X, -1, S::Value, 85, 0.5f, false}, // 287
    {"Test2 3", nullptr, U::None, T::Plain3, C::None, I::X, -1, S::Value, 165, 0.5f, false}, // 288
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 289
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 290
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 291
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 292
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 293
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 294
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 295
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 296
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 297
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 298
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 299
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 300
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 301
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 302
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 303
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 304
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 305
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 306
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 307
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 308
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 309
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 310
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 311
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 312
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 313
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 314
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 315
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 316
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 317
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 318
    {"Save the settings of the current preset", nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 319
    {"Browse,Load,Tag,Delete,Export presets", nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 320
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 321
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 322
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 323
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 324
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 325
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 326
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 327
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 328
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 329
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 330
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 331
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 332
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 333
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 334
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 335
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 336
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 337
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 338
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 339
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 340
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 341
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 342
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 343
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 344
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 345
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 346
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 347
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 348
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 349
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 350
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 351
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 352
    {nullptr, nullptr, U::None, T::PresetBrowser, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 353
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 354
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 355
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 356
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 357
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 358
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 359
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 360
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 361
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 362
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 363
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 364
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 365
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 366
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 367
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 368
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 369
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 370
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 371
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 372
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 373
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 374
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 375
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 376
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 377
    {nullptr, nullptr, U::None, T::Version, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 378
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 379
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 380
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 381
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 382
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 383
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 384
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 385
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 386
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 387
    {nullptr, nullptr, U::None, T::Version, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 388
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 389
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 390
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 391
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 392
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 393
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 394
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 395
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 396
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 397
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 398
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 399
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 400
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 401
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 402
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 403
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 404
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 405
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 406
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 407
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 408
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 403, 0.5f, false}, // 409
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 419, 0.5f, false}, // 410
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 411
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 412
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 413
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 414
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 415
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 416
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 417
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 49, 0.0f, false}, // 418
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 50, 0.0f, false}, // 419
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 51, 0.0f, false}, // 420
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 52, 0.0f, false}, // 421
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 53, 0.0f, false}, // 422
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 54, 0.0f, false}, // 423
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 55, 0.0f, false}, // 424
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 56, 0.0f, false}, // 425
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 57, 0.0f, false}, // 426
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 58, 0.0f, false}, // 427
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 59, 0.0f, false}, // 428
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 129, 0.0f, false}, // 429
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 130, 0.0f, false}, // 430
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 131, 0.0f, false}, // 431
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 132, 0.0f, false}, // 432
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 133, 0.0f, false}, // 433
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 134, 0.0f, false}, // 434
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 135, 0.0f, false}, // 435
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 136, 0.0f, false}, // 436
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 137, 0.0f, false}, // 437
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 138, 0.0f, false}, // 438
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 139, 0.0f, false}, // 439
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 209, 0.0f, false}, // 440
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 210, 0.0f, false}, // 441
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 211, 0.0f, false}, // 442
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 212, 0.0f, false}, // 443
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 213, 0.0f, false}, // 444
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 214, 0.0f, false}, // 445
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 215, 0.0f, false}, // 446
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 216, 0.0f, false}, // 447
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 217, 0.0f, false}, // 448
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 218, 0.0f, false}, // 449
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::Value, 219, 0.0f, false}, // 450
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 451
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 452
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 453
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 454
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 455
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 456
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 457
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 458
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 459
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 460
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 461
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 462
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 463
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 464
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 465
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 466
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 467
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 468
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 469
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 470
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 471
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 472
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 473
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 474
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 475
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 476
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 477
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 478
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 479
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 480
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 481
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 482
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 483
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 484
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 485
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 486
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 487
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 488
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 489
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 490
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 491
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 492
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 493
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 494
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 495
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 496
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 497
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 498
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 499
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 500
    {nullptr, nullptr, U::None, T::None, C::None, I::X, -1, S::None, -1, 0.0f, false}, // 501
    {"Balance", "Balance ", U::None, T::Balance, C::None, I::X, -1, S::Value, 297, 0.5f, true}, // 502
};
// clang-format on
