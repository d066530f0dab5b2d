/*
 * Holds the routing and MIDI-learn menu tables as constexpr arrays in an unnamed namespace, and
 * hands them out as spans or finds a sub-menu by its tag. Each routing sub-menu pairs a tag and a
 * title with a list of text and code entries. Each learn sub-menu pairs a tag and a title with a
 * list of learnable-parameter indexes. The arrays have static storage, so the returned spans and
 * pointers stay valid for the whole run, and nothing here changes them.
 */
#include "gui/editor/MenuTables.h"

namespace menus
{

namespace
{

// One separator object is shared by every list. Its code -1 is not a routing value, so dispatch
// and reverse lookup have to pass over it.
constexpr RoutingEntry kSep{"-", -1};

// A source code can equal a destination code that means something else: 22 is LFO PWM1 Saw here
// and FiltHP1 Fr below. A code therefore only has a meaning together with the family of menu it
// came from.
constexpr RoutingEntry kSourceOscillators[] = {
    {"LFO PWM1 Sine", 12}, {"LFO PWM1 Squr", 21},
    {"LFO PWM1 Saw", 22},  {"LFO PWM2 Sine", 13},
    {"LFO PWM2 Squr", 23}, {"LFO PWM2 Saw", 24},
    {"LFO PWM3 Sine", 14}, {"LFO PWM3 Squr", 25},
    {"LFO PWM3 Saw", 26},  kSep,
    {"Noise", 27},         kSep,
    {"Sub Osc", 15},       kSep,
    {"Osc 1", 18},         {"Osc 2", 19},
    {"Osc 3", 20},
};

constexpr RoutingEntry kSourceEnvelopes[] = {
    {"Env VCA1", 1}, {"Env FLT1", 4}, kSep, {"Env VCA2", 2}, {"Env FLT2", 5}, kSep,
    {"Env VCA3", 3}, {"Env FLT3", 6},
};

constexpr RoutingEntry kSourceModulators[] = {
    {"Velocity", 7}, {"AfterTch", 8},   {"KeybFol", 9}, {"Express", 11},  kSep,
    {"Wheel", 10},   {"PitchBend", 28}, kSep,           {"Arp Mod1", 16}, {"Arp Mod2", 17},
};

// Entries are grouped by oscillator rather than sorted by code, so menu position and code are
// unrelated. For example, O1 Freq (34) follows O1 Level (36).
constexpr RoutingEntry kDestOscillators[] = {
    {"O1 Width", 35},
    {"O1 Level", 36},
    {"O1 Freq", 34},
    {"O1 Pan", 74},
    {"O1 Sin", 77},
    {"O1 Noise", 85},
    kSep,
    {"O2 Width", 38},
    {"O2 Level", 39},
    {"O2 Freq", 37},
    {"O2 Pan", 75},
    {"O2 Sin", 78},
    {"O2 Noise", 86},
    kSep,
    {"O3 Width", 41},
    {"O3 Level", 42},
    {"O3 Freq", 40},
    {"O3 Pan", 76},
    {"O3 Sin", 79},
    {"O3 Noise", 87},
    kSep,
    {"O1-2 Frq", 58},
    kSep,
    {"GBL Pitc", 57},
};

constexpr RoutingEntry kDestFilters[] = {
    {"FiltHP1 Fr", 22},
    {"FiltHP1 Re", 23},
    {"FiltLP1 Fr", 24},
    {"FiltLP1 Re", 25},
    kSep,
    {"Filt1   Fr", 60},
    kSep,
    {"FiltHP2 Fr", 26},
    {"FiltHP2 Re", 27},
    {"FiltLP2 Fr", 28},
    {"FiltLP2 Re", 29},
    kSep,
    {"Filt2   Fr", 61},
    kSep,
    {"FiltHP3 Fr", 30},
    {"FiltHP3 Re", 31},
    {"FiltLP3 Fr", 32},
    {"FiltLP3 Re", 33},
    kSep,
    {"Filt3   Fr", 62},
};

constexpr RoutingEntry kDestEnvelopes[] = {
    {"GlobalVCA Att", 81},
    {"GlobalVCA Dec", 82},
    {"GlobalVCA Sust", 84},
    {"GlobalVCA Rel", 83},
    kSep,
    {"EnvVCA1 AT", 1},
    {"EnvVCA1 DT", 2},
    {"EnvVCA1 SU", 3},
    {"EnvVCA1 RT", 4},
    kSep,
    {"EnvVCA2 AT", 5},
    {"EnvVCA2 DT", 6},
    {"EnvVCA2 SU", 7},
    {"EnvVCA2 RT", 8},
    kSep,
    {"EnvVCA3 AT", 9},
    {"EnvVCA3 DT", 10},
    {"EnvVCA3 SU", 11},
    {"EnvVCA3 RT", 12},
    kSep,
    {"GlobalFlt AL", 80},
    kSep,
    {"EnvFlt1 AT", 13},
    {"EnvFlt1 DT", 14},
    {"EnvFlt1 RT", 15},
    {"EnvFlt1 AL", 63},
    kSep,
    {"EnvFlt2 AT", 16},
    {"EnvFlt2 DT", 17},
    {"EnvFlt2 RT", 18},
    {"EnvFlt2 AL", 64},
    kSep,
    {"EnvFlt3 AT", 19},
    {"EnvFlt3 DT", 20},
    {"EnvFlt3 RT", 21},
    {"EnvFlt3 AL", 65},
};

constexpr RoutingEntry kDestModulators[] = {
    {"LFO PWM1 Fre", 43}, {"LFO PWM1 Lev", 44}, {"LFO PWM1 Wid", 45}, kSep,
    {"LFO PWM2 Fre", 46}, {"LFO PWM2 Lev", 47}, {"LFO PWM2 Wid", 48}, kSep,
    {"LFO PWM3 Fre", 49}, {"LFO PWM3 Lev", 50}, {"LFO PWM3 Wid", 51}, kSep,
    {"SubOsc Fre", 72},   {"SubOsc Lev", 73},
};

constexpr RoutingEntry kDestEffects[] = {
    {"DelayL", 52},
    {"DelayR", 53},
    kSep,
    {"Chorus Speed", 54},
    kSep,
    {"Phaser Speed", 55},
    {"Phaser Sweep", 67},
    {"Phaser DryWet", 68},
    kSep,
    {"RingMod Speed", 69},
    {"RingMod Modul", 70},
    {"RingMod Depth", 71},
};

// Tags 464-466 are the sub-menus' own tags, and the array order is the order of the top-level
// entries.
constexpr RoutingSubMenu kSources[] = {
    {464, "Oscillators", kSourceOscillators},
    {465, "Envelopes", kSourceEnvelopes},
    {466, "Modulators", kSourceModulators},
};

// Tags 467-471 follow the source tags without overlap, which lets routingSubMenu search both
// arrays with a single tag.
constexpr RoutingSubMenu kDestinations[] = {
    {467, "Oscillators", kDestOscillators}, {468, "Filters", kDestFilters},
    {469, "Envelopes", kDestEnvelopes},     {470, "Modulators", kDestModulators},
    {471, "Effects", kDestEffects},
};

// The oscillator list repeats 56, 57 and 68 as it was laid out; kept so that entry positions
// stay those users know.
constexpr int32_t kLearnOscillators[] = {0,  1,  2,  3,  4,  15, 25,  26,  151, 152, 153, 160, 27,
                                         28, 29, 30, 31, 42, 48, 154, 155, 156, 161, 56,  57,  68,
                                         53, 54, 55, 56, 57, 68, 74,  75,  157, 158, 159, 162};
// Each value is an index into the learnable-parameter list, not a parameter id. A menu position
// maps to one index through learnableIndexes.
constexpr int32_t kLearnFilters[] = {5,  6,  7,  8,  9,  14, 32, 33, 34,
                                     35, 36, 41, 58, 59, 60, 61, 62, 67};
constexpr int32_t kLearnEnvelopes[] = {10, 11, 12, 13, 16, 17, 18, 19, 37, 38, 39, 40,
                                       43, 44, 45, 46, 63, 64, 65, 66, 69, 70, 71, 72};
constexpr int32_t kLearnLfo[] = {86, 87, 88, 89, 90, 92, 93, 94};
constexpr int32_t kLearnMix[] = {104, 105, 80, 81, 82, 83,  84,  85,  91,
                                 95,  96,  97, 98, 99, 100, 101, 102, 103};
constexpr int32_t kLearnFx[] = {125, 126, 127, 128, 129, 130, 131, 132, 135, 136, 137, 138,
                                139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150};

// Tags 476-481 are in menu order. Some titles repeat those of the routing menus, but the tag
// ranges keep the two families apart.
constexpr LearnSubMenu kLearn[] = {
    {476, "Oscillators", kLearnOscillators}, {477, "Filters", kLearnFilters},
    {478, "Envelopes", kLearnEnvelopes},     {479, "LFO", kLearnLfo},
    {480, "Mix Levels", kLearnMix},          {481, "FX", kLearnFx},
};

// A linear scan that returns the first row whose tag matches, or null when none does. The tables
// hold three to six rows.
template <typename T, size_t N>
const T* byTag(const T (&rows)[N], int32_t tag)
{
    for (const T& r : rows)
        if (r.tag == tag) return &r;
    return nullptr;
}

} // namespace

// The span views the static array directly, so no entries are copied and it stays valid after the
// call.
std::span<const RoutingSubMenu> sourceSubMenus()
{
    return kSources;
}

std::span<const RoutingSubMenu> destinationSubMenus()
{
    return kDestinations;
}

const RoutingSubMenu* routingSubMenu(int32_t tag)
{
    // Sources are tried first, then destinations. The two tag ranges are disjoint, so for the tags
    // shown the order decides nothing, and any tag outside 464-471 gives null.
    if (const RoutingSubMenu* s = byTag(kSources, tag)) return s;
    return byTag(kDestinations, tag);
}

std::span<const LearnSubMenu> learnSubMenus()
{
    return kLearn;
}

// Gives null for any tag outside 476-481, including the routing tags.
const LearnSubMenu* learnSubMenu(int32_t tag)
{
    return byTag(kLearn, tag);
}

} // namespace menus
