/*
 * Turns the editor's menu indices into patch ids through the two constant tables below, classifies
 * source and destination ids, and keeps for each slot the connection last stored in it. The static
 * helpers need no object and give the values a Connection carries: ids, scaled amount, voice
 * selector and range flag. Only setConnection, clearConnection and reset change the slot state in
 * on_ and connections_. Entry 0 of each table is the empty choice, and every lookup treats it like
 * an index outside the table.
 */
#include "dsp/engine/ModulationMatrix.h"

#include <iterator>

namespace
{
struct SourceEntry
{
    int16_t id;
    const char* label;
};

// Source menu: index -> SourceId.
constexpr SourceEntry kSources[] = {
    {-1, ""},
    {62, "Env VCA1"},
    {66, "Env VCA2"},
    {70, "Env VCA3"},
    {74, "Env FLT1"},
    {78, "Env FLT2"},
    {82, "Env FLT3"},
    {105, "Velocity"},
    {98, "AfterTch"},
    {107, "KeybFol"},
    {86, "Wheel"},
    {89, "Express"},
    {122, "LFO PWM1 Sine"},
    {127, "LFO PWM2 Sine"},
    {132, "LFO PWM3 Sine"},
    {183, "Sub Osc"},
    {115, "Arp Mod1"},
    {116, "Arp Mod2"},
    {0, "Osc 1"},
    {6, "Osc 2"},
    {12, "Osc 3"},
    {124, "LFO PWM1 Squr"},
    {125, "LFO PWM1 Saw"},
    {129, "LFO PWM2 Squr"},
    {130, "LFO PWM2 Saw"},
    {134, "LFO PWM3 Squr"},
    {135, "LFO PWM3 Saw"},
    {167, "Noise"},
    {88, "PitchBend"},
};

struct DestinationEntry
{
    int16_t id;
    double factor;
    const char* label;
};

constexpr double kPitch = 48.0;
constexpr double kHighPass = 96.0 * 0.33;
constexpr double kLowPass = 96.0;
constexpr double kResonance = 0.1;
constexpr double kWidth = 0.5;
constexpr double kSpeed = 24.0;
constexpr double kSweep = 12.0;

// Destination menu: index -> DestinationId and the factor that scales the slot's amount.
constexpr DestinationEntry kDestinations[] = {
    {-1, 1.0, ""},
    {200, 1.0, "EnvVCA1 AT"},
    {201, 1.0, "EnvVCA1 DT"},
    {202, 1.0, "EnvVCA1 SU"},
    {199, 1.0, "EnvVCA1 RT"},
    {212, 1.0, "EnvVCA2 AT"},
    {213, 1.0, "EnvVCA2 DT"},
    {214, 1.0, "EnvVCA2 SU"},
    {211, 1.0, "EnvVCA2 RT"},
    {224, 1.0, "EnvVCA3 AT"},
    {225, 1.0, "EnvVCA3 DT"},
    {226, 1.0, "EnvVCA3 SU"},
    {223, 1.0, "EnvVCA3 RT"},
    {236, 1.0, "EnvFlt1 AT"},
    {237, 1.0, "EnvFlt1 DT"},
    {235, 1.0, "EnvFlt1 RT"},
    {248, 1.0, "EnvFlt2 AT"},
    {249, 1.0, "EnvFlt2 DT"},
    {247, 1.0, "EnvFlt2 RT"},
    {260, 1.0, "EnvFlt3 AT"},
    {261, 1.0, "EnvFlt3 DT"},
    {259, 1.0, "EnvFlt3 RT"},
    {315, kHighPass, "FiltHP1 Fr"},
    {316, kResonance, "FiltHP1 Re"},
    {318, kLowPass, "FiltLP1 Fr"},
    {319, kResonance, "FiltLP1 Re"},
    {321, kHighPass, "FiltHP2 Fr"},
    {322, kResonance, "FiltHP2 Re"},
    {324, kLowPass, "FiltLP2 Fr"},
    {325, kResonance, "FiltLP2 Re"},
    {327, kHighPass, "FiltHP3 Fr"},
    {328, kResonance, "FiltHP3 Re"},
    {330, kLowPass, "FiltLP3 Fr"},
    {331, kResonance, "FiltLP3 Re"},
    {0, kPitch, "O1 Freq"},
    {1, kWidth, "O1 Width"},
    {368, 1.0, "O1 Level"},
    {8, kPitch, "O2 Freq"},
    {9, kWidth, "O2 Width"},
    {369, 1.0, "O2 Level"},
    {16, kPitch, "O3 Freq"},
    {17, kWidth, "O3 Width"},
    {370, 1.0, "O3 Level"},
    {270, kPitch, "LFO PWM1 Fre"},
    {271, 1.0, "LFO PWM1 Lev"},
    {272, 1.0, "LFO PWM1 Wid"},
    {275, kPitch, "LFO PWM2 Fre"},
    {276, 1.0, "LFO PWM2 Lev"},
    {277, 1.0, "LFO PWM2 Wid"},
    {280, kPitch, "LFO PWM3 Fre"},
    {281, 1.0, "LFO PWM3 Lev"},
    {282, 1.0, "LFO PWM3 Wid"},
    {348, 1.0, "DelayL"},
    {349, 1.0, "DelayR"},
    {350, kSpeed, "Chorus Speed"},
    {352, kSpeed, "Phaser Speed"},
    {358, 1.0, ""}, // the keyboard's glide time
    {367, kPitch, "GBL Pitc"},
    {366, kPitch, "O1-2 Frq"},
    {372, 1.0, "GblLevel"},
    {359, kLowPass, "Filt1   Fr"},
    {361, kLowPass, "Filt2   Fr"},
    {363, kLowPass, "Filt3   Fr"},
    {241, 1.0, "EnvFlt1 AL"},
    {253, 1.0, "EnvFlt2 AL"},
    {265, 1.0, "EnvFlt3 AL"},
    {351, 1.0, ""}, // the chorus's second input
    {353, kSweep, "Phaser Sweep"},
    {354, 1.0, "Phaser DryWet"},
    {386, kPitch, "RingMod Speed"},
    {387, 1.0, "RingMod Modul"},
    {388, 1.0, "RingMod Depth"},
    {381, kPitch, "SubOsc Fre"},
    {382, 1.0, "SubOsc Lev"},
    {378, 1.0, "O1 Pan"},
    {379, 1.0, "O2 Pan"},
    {380, 1.0, "O3 Pan"},
    {84, 1.0, "O1 Sin"},
    {94, 1.0, "O2 Sin"},
    {104, 1.0, "O3 Sin"},
    {373, 1.0, "GlobalFlt AL"},
    {374, 1.0, "GlobalVCA Att"},
    {375, 1.0, "GlobalVCA Dec"},
    {376, 1.0, "GlobalVCA Rel"},
    {377, 1.0, "GlobalVCA Sust"},
    {81, 1.0, "O1 Noise"},
    {91, 1.0, "O2 Noise"},
    {101, 1.0, "O3 Noise"},
};

// These asserts tie the table lengths to the header's counts, which the range checks below use as
// array bounds. Adding or removing a menu entry without changing the count stops the build instead
// of letting a lookup read past the array.
static_assert(std::size(kSources) == ModulationMatrix::kSourceEntries);
static_assert(std::size(kDestinations) == ModulationMatrix::kDestinationEntries);

// Source menu indices of VELO, AFTER, WHEEL, ARP1 and ARP2 (slots 9..13).
constexpr int32_t kFixedSources[5] = {7, 8, 10, 16, 17};

// Index 0 is rejected together with out-of-range indices, so the empty first entry gives kNone and
// "" through this check rather than through its table values.
bool inSourceMenu(int32_t i)
{
    return i > 0 && i < ModulationMatrix::kSourceEntries;
}

bool inDestinationMenu(int32_t i)
{
    return i > 0 && i < ModulationMatrix::kDestinationEntries;
}
} // namespace

// Each slot gets its own block of 184 keys. For example, slot 3 gives 1840 + 184 x 3 = 2392 and
// slot 13 gives 4232; slot -1 or 14 gives kNone.
int32_t ModulationMatrix::keyOffset(int32_t slot)
{
    return slot >= 0 && slot < kSlots ? kFirstKeyOffset + kKeyOffsetStep * slot : kNone;
}

int32_t ModulationMatrix::sourceId(int32_t menuIndex)
{
    return inSourceMenu(menuIndex) ? kSources[menuIndex].id : kNone;
}

int32_t ModulationMatrix::destinationId(int32_t menuIndex)
{
    return inDestinationMenu(menuIndex) ? kDestinations[menuIndex].id : kNone;
}

const char* ModulationMatrix::sourceLabel(int32_t menuIndex)
{
    return inSourceMenu(menuIndex) ? kSources[menuIndex].label : "";
}

const char* ModulationMatrix::destinationLabel(int32_t menuIndex)
{
    return inDestinationMenu(menuIndex) ? kDestinations[menuIndex].label : "";
}

// Slot 9 maps to kFixedSources[0]. For example, slot 11 gives kFixedSources[2] = 10, and
// kSources[10] is the Wheel entry with id 86.
int32_t ModulationMatrix::fixedSourceIndex(int32_t slot)
{
    return slot >= 9 && slot < kSlots ? kFixedSources[slot - 9] : kNone;
}

// Linear search from entry 1, so the empty entry's factor is never returned and the first entry
// with a matching id wins. An id not in the table, including kNone, gives 1.0. For example, id 0
// gives kPitch = 48.
double ModulationMatrix::factor(int32_t destination)
{
    for (int32_t i = 1; i < kDestinationEntries; ++i)
        if (kDestinations[i].id == destination) return kDestinations[i].factor;
    return 1.0;
}

// The product is computed in double before the single rounding to float. For example, 0.5 at id
// 318 gives 0.5 x 96 = 48; 0.5 at id 316 gives 0.05, rounded to the nearest float.
float ModulationMatrix::scaleAmount(int32_t destination, float amount)
{
    return static_cast<float>(static_cast<double>(amount) * factor(destination));
}

// The check goes by id, not by menu: 102 is in the list but has no entry in the source menu.
bool ModulationMatrix::isSharedSource(int32_t source)
{
    // Wheel, expression, channel pressure, the two step-value rows and the sub-oscillator LFO.
    // Pitch bend is not among them: a route from it reaches an engine input from every voice.
    switch (source)
    {
    case 86:
    case 89:
    case 102:
    case 115:
    case 116:
    case 183:
        return true;
    default:
        return false;
    }
}

// Ids listed in neither group give 0, for example the oscillators 0, 6 and 12 and the noise source
// 167.
int32_t ModulationMatrix::rangeFlag(int32_t source)
{
    switch (source)
    {
    case 62:
    case 66:
    case 70:
    case 74:
    case 78:
    case 82:
    case 86:
    case 89:
    case 90:
    case 98:
    case 99:
    case 100:
    case 101:
    case 102:
    case 105:
    case 115:
    case 116:
        return 1;
    case 88:
    case 107:
    case 122:
    case 127:
    case 132:
        return 2;
    default:
        return 0;
    }
}

// Only 348..355, 381, 382 and 386..388 count as engine inputs. Every other id, including unknown
// ids and kNone, counts as per-voice: 350 gives false and 372 gives true.
bool ModulationMatrix::isVoiceDestination(int32_t destination)
{
    const bool engine = (destination >= 348 && destination <= 355) || destination == 381 ||
                        destination == 382 || (destination >= 386 && destination <= 388);
    return !engine;
}

// Both conditions must hold. Source 86 with destination 348 gives 0, while 86 with 318 gives -1.
// Pitch bend (88) with 348 also gives -1, because 88 is not a shared source.
int32_t ModulationMatrix::voiceSelector(int32_t source, int32_t destination)
{
    return isSharedSource(source) && !isVoiceDestination(destination) ? 0 : -1;
}

int32_t ModulationMatrix::isOn(int32_t slot) const
{
    return slot >= 0 && slot < kSlots ? on_[slot] : 0;
}

// An out-of-range slot is ignored without any signal. A call on a slot that is already on
// overwrites the stored connection.
void ModulationMatrix::setConnection(int32_t slot, const Connection& c)
{
    if (slot < 0 || slot >= kSlots) return;
    connections_[slot] = c;
    on_[slot] = 1;
}

// Resetting to a default Connection means connection() on an off slot reads kNone ids, selector -1
// and flag 0, never stale values.
void ModulationMatrix::clearConnection(int32_t slot)
{
    if (slot < 0 || slot >= kSlots) return;
    connections_[slot] = Connection{};
    on_[slot] = 0;
}

// Goes through clearConnection, so all 14 slots end up off and holding defaults.
void ModulationMatrix::reset()
{
    for (int32_t s = 0; s < kSlots; ++s) clearConnection(s);
}
