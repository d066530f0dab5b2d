/*
 * Describes as plain data where each control and section of the editor sits: the main panel, three
 * pages, the lid over the 2D pad, and the controls of each dialog bitmap. Each builder fills a
 * vector of PanelControl records (tag, kind, skin row, position, label, label place). That vector
 * is built once into a function-local static, so callers get a reference that lasts the whole run.
 * Vector order is creation order, and later controls lie on top for presses, as buildControls
 * relies on. labelBox turns a control's size and label into a text box, and controlBitmapId turns
 * its kind and skin row into a bitmap id from the skin tables.
 */
#include "gui/editor/PanelLayout.h"

#include "gui/editor/SkinTables.h"
#include "params/LineRoles.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <map>

namespace skin
{

namespace
{

// One column of a synth line's strip. Kind, skin, x, label and place are shared by all three
// lines; dy is added to the line's row from kLineRows to give y.
struct LineColumn
{
    ControlKind kind;
    int32_t skin;
    int32_t x, dy;
    LineRole role;
    const char* label;
    LabelPlace place = LabelPlace::Below;
};

// These one-letter aliases keep each table row on a single line.
constexpr ControlKind K = ControlKind::Knob;
constexpr ControlKind X = ControlKind::SwitchXPos;

constexpr LineColumn kLineColumns[] = {
    {K, 6, 803, 0, LineRole::PwmSpeed, "PWM\nRATE"},
    {K, 9, 870, 0, LineRole::FmAmount, "FM"},
    {K, 7, 939, 0, LineRole::PwmAmount, "PWM"},
    {K, 7, 1004, 0, LineRole::PulseWidth, "PW"},
    {K, 9, 1200, 0, LineRole::NoiseLevel, "NOISE"},
    {X, 19, 769, 149, LineRole::PwmSync, "SYNC", LabelPlace::Right},
    {X, 3, 1064, 20, LineRole::PulseOn, "PUL"},
    // The wave switches stand closer than their names are wide: the middle one is named above.
    {X, 3, 1102, 20, LineRole::TriangleOn, "TRI", LabelPlace::Above},
    {X, 3, 1140, 20, LineRole::SawOn, "SAW"},
    {K, 7, 1268, 0, LineRole::HighPassFrequency, "HP\nFREQ"},
    {K, 5, 1335, 0, LineRole::HighPassResonance, "HP\nRES"},
    {K, 7, 1402, 0, LineRole::LowPassFrequency, "LP\nFREQ"},
    {K, 5, 1469, 0, LineRole::LowPassResonance, "LP\nRES"},
    {X, 19, 1317, 1, LineRole::HighPassOn, "", LabelPlace::Right},
    {X, 19, 1451, 1, LineRole::LowPassOn, "", LabelPlace::Right},
    {X, 19, 1865, 1, LineRole::KeyFollow, "", LabelPlace::Right},
    {K, 4, 1536, 0, LineRole::FilterInitialLevel, "INITIAL"},
    {K, 4, 1603, 0, LineRole::FilterAttackLevel, "ATK\nLVL"},
    {K, 4, 1670, 0, LineRole::FilterAttackTime, "ATK"},
    {K, 4, 1737, 0, LineRole::FilterDecayTime, "DEC"},
    {K, 8, 1804, 0, LineRole::FilterReleaseTime, "REL"},
    {K, 9, 1895, 0, LineRole::FilterLevel, "FLT\nLVL"},
    {K, 9, 1962, 0, LineRole::SineLevel, "SINE"},
    {K, 4, 2029, 0, LineRole::VcaAttack, "ATK"},
    {K, 4, 2096, 0, LineRole::VcaDecay, "DEC"},
    {K, 4, 2163, 0, LineRole::VcaSustain, "SUS"},
    {K, 8, 2230, 0, LineRole::VcaRelease, "REL"},
    {K, 9, 2297, 0, LineRole::VcaLevel, "LEVEL"},
    {K, 7, 2382, 0, LineRole::InitialBrilliance, "INIT\nBRI"},
    {K, 9, 2449, 0, LineRole::InitialLevel, "INIT\nLVL"},
    {K, 7, 2516, 0, LineRole::AfterBrilliance, "AFT\nBRI"},
    {K, 9, 2583, 0, LineRole::AfterLevel, "AFT\nLVL"},
    {K, 1, 2633, 40, LineRole::Pan, "PAN"},
};

// The ring radius of the two large knobs' art (skins 0 and 1), whose strips are larger.
constexpr double kLargeKnobRing[2] = {46, 38};
// How much lower the second row of names stands: a name's height and the gap between names.
constexpr double kSecondRowStep = 22;

constexpr LabelPlace kAbove = LabelPlace::Above;
constexpr LabelPlace kLeft = LabelPlace::Left;
constexpr LabelPlace kRight = LabelPlace::Right;
constexpr LabelPlace kOn = LabelPlace::On;

std::vector<PanelControl> buildControls()
{
    std::vector<PanelControl> c;
    for (int line = 0; line < 3; ++line)
        for (const LineColumn& col : kLineColumns)
            c.push_back({LineRoles::id(col.role, line), col.kind, col.skin, col.x,
                         kLineRows[line] + col.dy, col.label, col.place});

    // The global knobs down to the mix knobs, the two large ones first. A press goes to the
    // topmost control its hit area holds, and the large knobs' hit circles reach over the knobs
    // beside them (TUNE's over the whole LINE 1 knob): created first, they lie beneath, so each
    // smaller knob keeps its own face and the large knob the rest of its circle.
    c.push_back({pid::kGlobalTune, K, 0, 76, 980, "TUNE"});
    c.push_back({pid::kVolume, K, 0, 2594, 980, "VOLUME"});
    // FEET 1 to 3 stand 60 apart at x 1013, 1073 and 1133, all on y 965, and each name is split
    // over two lines.
    const char* feet[3] = {"FEET\n1", "FEET\n2", "FEET\n3"};
    for (int i = 0; i < 3; ++i)
        c.push_back({LineRoles::id(LineRole::Feet, i), K, 6, 1013 + 60 * i, 965, feet[i]});
    c.push_back({pid::kBrilliance, K, 12, 2005, 1003, "BRILL"});
    c.push_back({pid::kResonance, K, 11, 2065, 1003, "RESO"});
    c.push_back({pid::kKeyBrillianceLow, K, 12, 2365, 1003, "BRI\nLO"});
    c.push_back({pid::kKeyBrillianceHigh, K, 12, 2425, 1003, "BRI\nHI"});
    c.push_back({pid::kKeyLevelLow, K, 14, 2485, 1003, "LVL\nLO"});
    c.push_back({pid::kKeyLevelHigh, K, 14, 2545, 1003, "LVL\nHI"});
    // The detune knobs of lines 1 and 3 (line 2's detune has no knob).
    c.push_back({LineRoles::id(LineRole::Detune, 0), K, 13, 185, 1003, "LINE 1", kAbove});
    c.push_back({LineRoles::id(LineRole::Detune, 2), K, 13, 245, 1003, "LINE 3", kAbove});
    c.push_back({pid::kSubOscShape, K, 4, 683, 965, "SHAPE"});
    c.push_back({pid::kSubOscSpeed, K, 13, 743, 1003, "SPEED"});
    c.push_back({pid::kSubOscPitch, K, 13, 803, 1003, "PITCH"});
    c.push_back({pid::kSubOscFilter, K, 12, 863, 1003, "FLT"});
    c.push_back({pid::kSubOscAmp, K, 14, 923, 1003, "AMP"});
    c.push_back({pid::kVelocityBend, K, 13, 2125, 1003, "VEL\nBEND", kAbove});
    c.push_back({pid::kAfterSpeed, K, 13, 2185, 1003, "SPEED"});
    c.push_back({pid::kAfterPitch, K, 13, 2245, 1003, "PITCH"});
    c.push_back({pid::kAfterFilter, K, 12, 2305, 1003, "FLT"});
    c.push_back({pid::kRingAttack, K, 10, 320, 1003, "ATK"});
    c.push_back({pid::kRingDecay, K, 10, 392, 1003, "DEC"});
    c.push_back({pid::kRingDepth, K, 14, 452, 1003, "DEPTH"});
    c.push_back({pid::kRingSpeed, K, 13, 512, 1003, "RATE"});
    c.push_back({pid::kRingModulation, K, 14, 572, 1003, "RING"});
    c.push_back({pid::kMixer12, K, 10, 1805, 1003, "1-2"});
    c.push_back({pid::kMixer23, K, 10, 1865, 1003, "2-3"});
    c.push_back({pid::kMixer31, K, 10, 1925, 1003, "3-1"});

    // The line switches.
    for (int i = 0; i < 3; ++i)
    {
        // Each line's ON and MUTE switches share x 737 and sit 45 and 107 below the line's row, so
        // they move with kLineRows as the strip does.
        c.push_back(
            {LineRoles::id(LineRole::LineOn, i), X, 19, 737, kLineRows[i] + 45, "ON", kRight});
        c.push_back(
            {LineRoles::id(LineRole::LineMute, i), X, 19, 737, kLineRows[i] + 107, "MUTE", kRight});
    }

    // The rest of the global controls.
    c.push_back({pid::kSubOscSync, X, 19, 758, 1102, "SYNC", kRight});
    c.push_back({pid::kModWheel, K, 4, 623, 1181, "MOD"});
    c.push_back({pid::kDrift, K, 4, 545, 1181, "DRIFT"});
    c.push_back({pid::kChorusSpeed, K, 1, 343, 1236, "SPEED"});
    c.push_back({pid::kChorusAmount, K, 1, 426, 1236, "DEPTH"});
    c.push_back({pid::kPitchBend, ControlKind::Fader, 0, 749, 1145, "BEND", kRight});
    c.push_back({pid::kSustainTime, K, 4, 179, 1181, "SUSTAIN"});
    c.push_back({pid::kGlide, K, 4, 257, 1181, "GLIDE"});
    c.push_back({pid::kExpressionOn, X, 18, 106, 1228, "EXP", kLeft});
    c.push_back({pid::kExpressionWahOn, X, 18, 106, 1296, "WAH", kLeft});
    // The four pedal switches stand 60 apart from x 86, all on y 1382: SUST at 86, PORTA 146, MODE
    // 206 and GLISS 266.
    const int32_t pedalTags[4] = {pid::kSustainOn, pid::kPortamentoOn, pid::kSustainMode,
                                  pid::kGlissandoOn};
    const char* pedal[4] = {"SUST", "PORTA", "MODE", "GLISS"};
    for (int i = 0; i < 4; ++i) c.push_back({pedalTags[i], X, 3, 86 + 60 * i, 1382, pedal[i]});
    const int32_t fxTags[6] = {pid::kChorusType, pid::kChorusOn, pid::kDelayOn,
                               pid::kPhaserOn,   pid::kReverbOn, pid::kEqOn};
    // The spacing is uneven: TYPE and CHORUS are 50 apart, then a gap of 74 leads to DELAY. The
    // odd positions (CHORUS, PHASER, EQ) take the second name row.
    const int32_t fxX[6] = {379, 429, 503, 553, 603, 653};
    const char* fx[6] = {"TYPE", "CHORUS", "DELAY", "PHASER", "REVERB", "EQ"};
    // Named a row lower every other one: the switches stand closer than their names are wide.
    for (int i = 0; i < 6; ++i)
        c.push_back({fxTags[i], X, 3, fxX[i], 1382, fx[i],
                     i % 2 == 0 ? LabelPlace::Below : LabelPlace::BelowSecondRow});

    // The line voice selectors: one row per line.
    const int32_t selectorSkins[3][11] = {{25, 27, 43, 23, 31, 34, 37, 20, 40, 47, 49},
                                          {26, 28, 44, 45, 32, 35, 38, 21, 41, 48, 50},
                                          {29, 30, 46, 24, 33, 36, 39, 22, 42, 51, 52}};
    const int32_t selectorRows[3] = {964, 1016, 1068};
    for (int line = 0; line < 3; ++line)
        for (int col = 0; col < 11; ++col)
            c.push_back({418 + 11 * line + col, X, selectorSkins[line][col], 1201 + 49 * col,
                         selectorRows[line], ""});

    // Each line's menu takes tag 451 + line, right after the selector tags, on the same row as
    // that line's selectors.
    for (int line = 0; line < 3; ++line)
        c.push_back({451 + line, ControlKind::Menu, 15, 1740, selectorRows[line], ""});
    c.push_back({pid::kSelectAffichage, X, 17, 1025, 56, ""});
    // The keyboard is created last, so it lies on top of any control its area overlaps.
    c.push_back({383, ControlKind::Keyboard, 0, 721, 1205, ""});
    return c;
}

} // namespace

const std::vector<PanelControl>& mainPanelControls()
{
    // Built on the first call. The static keeps the vector, so every caller gets the same
    // reference and the same order.
    static const std::vector<PanelControl> controls = buildControls();
    return controls;
}

const std::vector<PanelSection>& mainPanelSections()
{
    // The five top sections share y 346 and height 560, and the bottom row shares 930 and 210. The
    // untitled entry at 716, 1142 holds the pitch-bend fader placed at 749, 1145.
    static const std::vector<PanelSection> sections = {
        {"OSCILLATOR", 730, 346, 530, 560},
        {"FILTERS", 1264, 346, 264, 560},
        {"FILTER ENVELOPE", 1532, 346, 424, 560},
        {"AMPLIFIER", 1960, 346, 410, 560},
        {"DYNAMICS", 2374, 346, 386, 560},
        // The bottom row: one height for all; the pitch-bend fader has a plate of its own.
        {"TUNING", 40, 930, 270, 210},
        {"RING MODULATION", 314, 930, 322, 210},
        {"LFO", 672, 930, 320, 210},
        {"VOICES", 1000, 930, 796, 210},
        {"MIX", 1800, 930, 188, 210},
        {"TONE", 1992, 930, 129, 210},
        {"TOUCH", 2121, 930, 241, 210},
        {"KEY SCALING", 2366, 930, 236, 210},
        {"OUTPUT", 2606, 930, 154, 210},
        {"", 716, 1142, 280, 56},
        {"PERFORMANCE", 40, 1150, 290, 320},
        {"CHORUS", 336, 1150, 200, 190},
        {"WHEELS", 540, 1150, 172, 190},
        {"EFFECTS", 336, 1344, 376, 126},
    };
    return sections;
}

namespace
{

// Builds page 0 in page-local positions. All its knobs use skin 3, and the on switches use skin
// 15.
std::vector<PanelControl> effectsPage()
{
    std::vector<PanelControl> c;
    struct Row
    {
        int32_t tag, x, y;
        const char* label;
    };
    // Some knobs stand higher, at y 50. Reverb DAMP sits over TIME at x 1361. Resonator band 2
    // sits between bands 1 and 3 on the upper row, its FREQ 2 sharing x 2269 with GAIN 1 and its
    // GAIN 2 sharing 2411 with FREQ 3.
    const Row knobs[] = {
        {pid::kDelayDryWet, 128, 135, "MIX"},
        {pid::kDelayTimeLeft, 199, 135, "TIME L"},
        {pid::kDelayFeedbackLeft, 270, 135, "FDBK L"},
        {pid::kDelayTimeRight, 341, 135, "TIME R"},
        {pid::kDelayFeedbackRight, 412, 135, "FDBK R"},
        {pid::kPhaserDryWet, 554, 135, "MIX"},
        {pid::kPhaserSpeed, 625, 135, "SPEED"},
        {pid::kPhaserAmount, 696, 135, "DEPTH"},
        {pid::kPhaserSweep, 767, 135, "SWEEP"},
        {pid::kPhaserResonance, 838, 135, "RESO"},
        {pid::kPhaserDephase, 909, 135, "PHASE"},
        {pid::kReverbPreDelay, 1219, 135, "PRE\nDELAY"},
        {pid::kReverbLevel, 1290, 135, "LEVEL"},
        {pid::kReverbTime, 1361, 135, "TIME"},
        {pid::kReverbDamping, 1361, 50, "DAMP"},
        {pid::kEqBands[0].frequency, 1499, 135, "FREQ 1"},
        {pid::kEqBands[0].resonance, 1585, 135, "Q 1"},
        {pid::kEqBands[0].gain, 1671, 135, "GAIN 1"},
        {pid::kEqBands[1].frequency, 1764, 135, "FREQ 2"},
        {pid::kEqBands[1].resonance, 1850, 135, "Q 2"},
        {pid::kEqBands[1].gain, 1936, 135, "GAIN 2"},
        {pid::kResonatorBands[0].frequency, 2127, 135, "FREQ 1"},
        {pid::kResonatorBands[0].emphasis, 2198, 135, "EMPH 1"},
        {pid::kResonatorBands[0].gain, 2269, 135, "GAIN 1"},
        {pid::kResonatorBands[1].frequency, 2269, 50, "FREQ 2"},
        {pid::kResonatorBands[1].emphasis, 2340, 50, "EMPH 2"},
        {pid::kResonatorBands[1].gain, 2411, 50, "GAIN 2"},
        {pid::kResonatorBands[2].frequency, 2411, 135, "FREQ 3"},
        {pid::kResonatorBands[2].emphasis, 2482, 135, "EMPH 3"},
        {pid::kResonatorBands[2].gain, 2553, 135, "GAIN 3"},
    };
    for (const Row& r : knobs) c.push_back({r.tag, K, 3, r.x, r.y, r.label});
    // The effects' on switches are named beside them, the section titles being centred.
    const Row switches[] = {
        {pid::kDelaySync, 74, 138, "SYNC"},
        {pid::kDelayOn, 39, 13, "ON"},
        {pid::kPhaserOn, 522, 13, "ON"},
        {pid::kReverbHighPass, 1165, 115, "HP"},
        {pid::kReverbOn, 1013, 13, "ON"},
        {pid::kEqBands[0].on, 1597, 100, "BAND 1"},
        {pid::kEqBands[1].on, 1862, 100, "BAND 2"},
        {pid::kEqOn, 1465, 13, "ON"},
        {pid::kResonatorOn, 2040, 13, "ON"},
        {pid::kResonator12dB, 2074, 109, "12 DB"},
    };
    // Switches above y 110 are named on their right and the rest below. ON at y 13, BAND 1 at 100
    // and 12 DB at 109 get Right; SYNC at 138 and HP at 115 get Below.
    for (const Row& r : switches)
        c.push_back({r.tag, X, 15, r.x, r.y, r.label,
                     r.y < 110 && r.tag != pid::kReverbHighPass ? kRight : LabelPlace::Below});
    // The two type selectors use skin 14, while the other switches on this page use skin 15.
    c.push_back({pid::kReverbType, X, 14, 1102, 100, "TYPE"});
    c.push_back({pid::kResonatorType, X, 14, 2528, 13, "TYPE", kLeft});
    // The route menus: where each effect's output goes.
    const Row routes[] = {
        {pid::kDelayRoute, 74, 59, "OUTPUT"},       {pid::kPhaserRoute, 556, 59, "OUTPUT"},
        {pid::kReverbRoute, 1047, 59, "OUTPUT"},    {pid::kEqRoute, 1499, 59, "OUTPUT"},
        {pid::kResonatorRoute, 2074, 59, "OUTPUT"},
    };
    // Every route menu uses skin 9, with OUTPUT written above it.
    for (const Row& r : routes)
        c.push_back({r.tag, ControlKind::Menu, 9, r.x, r.y, r.label, kAbove});
    return c;
}

// Builds page 1. The controller rows use modulation slots 11, 10 and 9, and the matrix blocks use
// slots 0 to 8; the arpeggiator page takes 12 and 13, so no slot index is placed on two pages.
std::vector<PanelControl> modulationPage()
{
    std::vector<PanelControl> c;
    constexpr ControlKind Menu = ControlKind::Menu;
    // Named above: the reference tuning field lies right under them.
    c.push_back({pid::kBendRange, K, 3, 656, 109, "BEND", kAbove});
    c.push_back({pid::kAfterRange, K, 3, 746, 109, "AT RANGE", kAbove});
    c.push_back({pid::kFineTuning, ControlKind::Text, 4, 641, 190, "TUNING (HZ)"});
    c.push_back({pid::kLegatoOn, X, 15, 712, 44, "LEGATO", kLeft});
    c.push_back({pid::kPlayMode, Menu, 9, 813, 44, "MODE", kAbove});
    c.push_back({pid::kUnisonVoices, Menu, 9, 813, 117, "UNISON", kAbove});
    c.push_back({pid::kPolyphony, Menu, 9, 813, 190, "VOICES", kAbove});
    const char* sources[3] = {"WHEEL", "AFTER", "VELO"};
    const int32_t rows[3] = {37, 109, 181};
    const int32_t menuRows[3] = {44, 117, 190};
    // Row i takes slot 11 - i: WHEEL is slot 11, AFTER slot 10 and VELO slot 9. Only the first
    // destination menu is named; the others sit under its title.
    for (int i = 0; i < 3; ++i)
    {
        c.push_back({pid::kModulationSlots[11 - i].amount, K, 3, 331, rows[i], sources[i], kLeft});
        c.push_back({pid::kModulationSlots[11 - i].destination, Menu, 9, 400, menuRows[i],
                     i == 0 ? "DESTINATION" : "", kAbove});
    }
    // Three blocks of three slots, 500 apart, with slot 3 * block + i. For example, block 1, row 2
    // is slot 5: its source menu is at x 1557, its amount knob at 1746 and its destination menu at
    // 1815. Only row 0 of each block carries the column titles.
    for (int block = 0; block < 3; ++block)
        for (int i = 0; i < 3; ++i)
        {
            const bool head = i == 0;
            const pid::ModulationSlotIds& slot = pid::kModulationSlots[3 * block + i];
            c.push_back({slot.source, Menu, 9, 1057 + 500 * block, menuRows[i],
                         head ? "SOURCE" : "", kAbove});
            c.push_back(
                {slot.amount, K, 3, 1246 + 500 * block, rows[i], head ? "AMOUNT" : "", kAbove});
            c.push_back({slot.destination, Menu, 9, 1315 + 500 * block, menuRows[i],
                         head ? "DESTINATION" : "", kAbove});
        }
    return c;
}

// Builds page 2: clock and arpeggiator mode, the two arpeggiator modulation slots, and the step
// rows.
std::vector<PanelControl> arpeggiatorPage()
{
    std::vector<PanelControl> c;
    // The note-list update mode and the chord sequence.
    c.push_back({pid::kArpKeyUpdate, ControlKind::Menu, 9, 656, 126, "KEY UPDATE", kAbove});
    c.push_back({pid::kArpChordSequence, ControlKind::Text, 8, 656, 43, "CHORDS", kAbove});
    c.push_back({pid::kClockRate, K, 3, 92, 143, "RATE"});
    c.push_back({pid::kArpGate, K, 3, 216, 143, "GATE"});
    c.push_back({pid::kArpSwing, K, 3, 331, 143, "SWING"});
    // Five mode switches on y 43. Their x values step 70 apart, except for a gap of 84 between
    // DOWN and POLY.
    const int32_t tags[5] = {pid::kArpOn, pid::kArpUp, pid::kArpDown, pid::kArpPoly, pid::kArpLast};
    const int32_t xs[5] = {100, 170, 240, 324, 394};
    const char* labels[5] = {"ON", "UP", "DOWN", "POLY", "LAST"};
    for (int i = 0; i < 5; ++i) c.push_back({tags[i], X, 15, xs[i], 43, labels[i]});
    c.push_back({pid::kArpOctave, X, 14, 542, 43, "OCTAVE"});
    c.push_back({pid::kArpBreak, X, 14, 471, 43, "BREAK"});
    c.push_back({pid::kClockRateSync, X, 15, 158, 194, "SYNC"});
    c.push_back({pid::kModulationSlots[12].amount, K, 3, 1193, 58, "ARP 1", kRight});
    c.push_back({pid::kStepArpLength, ControlKind::Menu, 9, 1429, 81, "STEPS", kAbove});
    c.push_back({pid::kModulationSlots[13].amount, K, 3, 1193, 112, "ARP 2", kRight});
    c.push_back({pid::kModulationSlots[12].destination, ControlKind::Menu, 9, 1004, 65,
                 "DESTINATION", kAbove});
    c.push_back({pid::kModulationSlots[13].destination, ControlKind::Menu, 9, 1004, 119, ""});
    // The step rows the window lays over the page: the two rows of values that drive ARP 1 and
    // ARP 2, and the row that plays or rests each step.
    const char* rows[3] = {"ARP 1", "ARP 2", "ACTIVE"};
    // Tags 232-234 take one row each. The ACTIVE row uses skin 1 and the value rows skin 0, which
    // controlBitmapId turns into bitmaps 410 and 409. Subtracting kPageX and kPageY turns the
    // window positions of the rows into page-local ones.
    for (int i = 0; i < 3; ++i)
        c.push_back({232 + i, ControlKind::Steps, i == 2 ? 1 : 0, kStepRowX - kPageX,
                     kStepRowY[i] - kPageY, rows[i], kLeft});
    return c;
}

} // namespace

const std::vector<PanelControl>& pageControls(int page)
{
    // Built once, in page order: 0 effects, 1 modulation, 2 arpeggiator. Any other page number
    // gets the shared empty vector instead of indexing past the array.
    static const std::vector<PanelControl> pages[3] = {effectsPage(), modulationPage(),
                                                       arpeggiatorPage()};
    static const std::vector<PanelControl> none;
    return page >= 0 && page < 3 ? pages[page] : none;
}

const std::vector<PanelSection>& pageSections(int page)
{
    // Uses the same page order as pageControls. Page 1's third section has no title and spans the
    // three matrix blocks.
    static const std::vector<PanelSection> pages[3] = {
        {{"DELAY", 20, 6, 478, 245},
         {"PHASER", 508, 6, 484, 245},
         {"REVERB", 1002, 6, 454, 245},
         {"EQUALIZER", 1462, 6, 562, 245},
         {"RESONATOR", 2030, 6, 602, 245}},
        {{"CONTROLLERS", 20, 6, 600, 245}, {"VOICES", 630, 6, 420, 245}, {"", 1040, 6, 1592, 245}},
        {{"ARPEGGIATOR", 20, 6, 976, 245},
         {"MODULATION", 1002, 6, 410, 245},
         {"STEPS", 1420, 6, 1212, 245}},
    };
    static const std::vector<PanelSection> none;
    return page >= 0 && page < 3 ? pages[page] : none;
}

const std::vector<PanelControl>& lidControls()
{
    // The level knob of each line sits beside its corner of the triangle: line 1 above its top
    // corner, lines 2 and 3 beside its lower corners. Line 1's and line 3's reach over the pad's
    // corners, where the lid's art leaves them room. The random motion's controls share the top.
    static const std::vector<PanelControl> controls = {
        {408, ControlKind::Pad, 2, 133, 185, ""},
        {pid::kLineAmount1, K, 3, 285, 146, "LINE 1", kAbove},
        {pid::kLineAmount2, K, 3, 481, 423, "LINE 2", kAbove},
        {pid::kLineAmount3, K, 3, 92, 423, "LINE 3", kLeft},
        {pid::kRandomMixerSpeed, K, 3, 139, 60, "SPEED", kAbove},
        {pid::kRandomMixerAmplitude, K, 3, 229, 60, "AMOUNT", kAbove},
        {pid::kTypeRandomMixer, ControlKind::Menu, 9, 319, 66, "RANDOM", kAbove},
    };
    return controls;
}

const std::vector<PanelControl>& dialogControls(int32_t bitmapId)
{
    constexpr ControlKind Kick = ControlKind::Kick;
    // Keyed by dialog bitmap id, and a dialog absent from the map gets the empty vector, so it
    // shows no controls. Dialogs 8005 and 8006 carry the same YES and NO buttons, tags 376 and
    // 375; tag 376 also serves as the OK of 8003.
    static const std::map<int32_t, std::vector<PanelControl>> dialogs = {
        {8000,
         {{390, ControlKind::Text, 5, 324, 137, ""},
          {388, ControlKind::Text, 5, 324, 177, "CC NUMBER", kLeft},
          {389, X, 16, 46, 294, "LEARN", kOn},
          {484, Kick, 3, 204, 294, "REMOVE", kOn},
          {485, Kick, 3, 410, 294, "REMOVE ALL", kOn},
          {488, Kick, 3, 609, 294, "IMPORT", kOn},
          {489, Kick, 3, 766, 294, "EXPORT", kOn},
          {391, ControlKind::Menu, 8, 140, 140, "PARAMETER", kAbove},
          {372, Kick, 12, 687, 74, ""}}},
        // Halfway between the two bars' OK buttons, so that the name lies on both.
        {8003,
         {{354, ControlKind::Text, 5, kNamingBarPlaces.fieldX, kNamingBarPlaces.fieldY, ""},
          {376, Kick, 4, (kNamingBarPlaces.okX + kRenamingBarPlaces.okX) / 2,
           (kNamingBarPlaces.okY + kRenamingBarPlaces.okY) / 2, "OK", kOn}}},
        {8004, {{378, ControlKind::Text, 3, 559, 147, "VERSION", kLeft}}},
        {8005, {{376, Kick, 3, 273, 191, "YES", kOn}, {375, Kick, 4, 557, 191, "NO", kOn}}},
        {8006, {{376, Kick, 3, 273, 191, "YES", kOn}, {375, Kick, 4, 557, 191, "NO", kOn}}},
        {8009, {{382, Kick, 3, 700, 84, "MANUAL", kOn}}},
    };
    static const std::vector<PanelControl> none;
    auto it = dialogs.find(bitmapId);
    return it != dialogs.end() ? it->second : none;
}

// Counts newlines plus one: a label with one newline, as PRE over DELAY, gives 2, and TUNE gives
// 1. A null or empty label gives 0.
int labelLineCount(const char* label)
{
    if (label == nullptr || label[0] == 0) return 0;
    int lines = 1;
    for (const char* p = label; *p != 0; ++p) lines += *p == '\n' ? 1 : 0;
    return lines;
}

// Works out where a control's name goes from its position, its size w by h and the measured
// textWidth. The Below placement is set first as the default, then the label place overrides
// anchor, baseline and alignment. Align -1 starts the text at anchorX, 0 centres it there, and 1
// ends it there. The box bounds are derived last from those three values.
LabelBox labelBox(const PanelControl& c, double w, double h, double textWidth)
{
    // At least one line is counted, so even an empty label gets a box one line high.
    const int lines = std::max(1, labelLineCount(c.label));
    const double extra = (lines - 1) * kLabelLineStep;
    // Capitals and digits: from the cap height down to the baseline, with a little room below.
    const double cap = 0.72 * kLabelSize;
    // For example, with the default Below place, a control at y 1003 with h 60 gets baseline 1069
    // + 0.72 * kLabelSize.
    LabelBox b{c.x + w / 2, c.y + h + 6 + cap, 0, lines, 0, 0, 0, 0};
    // Beside the control: the lines centred on its middle.
    const double beside = c.y + h / 2 + cap / 2 - extra / 2;
    switch (c.place)
    {
    case LabelPlace::Left:
        b.anchorX = c.x - 6.0;
        b.baseline = beside;
        b.align = 1;
        break;
    case LabelPlace::Right:
        b.anchorX = c.x + w + 6;
        b.baseline = beside;
        b.align = -1;
        break;
    case LabelPlace::Above:
        // The last line ends 5 above the control, and extra raises the first baseline so that
        // every line fits above.
        b.baseline = c.y - 5.0 - extra;
        break;
    case LabelPlace::On:
        b.baseline = beside;
        break;
    case LabelPlace::Below:
    case LabelPlace::BelowSecondRow:
        // The two large knobs' art is smaller than their strips: named just under the ring.
        if (c.kind == ControlKind::Knob && (c.skin == 0 || c.skin == 1))
            b.baseline = c.y + h / 2 + kLargeKnobRing[c.skin] + 4 + cap;
        // Applied after the large-knob case, so a second-row name moves 22 lower from whichever
        // baseline applies. CHORUS, PHASER and EQ end up 22 below TYPE, DELAY and REVERB.
        if (c.place == LabelPlace::BelowSecondRow) b.baseline += kSecondRowStep;
        break;
    }
    // For example, a Left label at x 331 with textWidth 40 gets anchorX 325, left 285 and right
    // 325.
    b.left = b.align < 0 ? b.anchorX
                         : (b.align == 0 ? b.anchorX - textWidth / 2 : b.anchorX - textWidth);
    b.right = b.left + textWidth;
    b.top = b.baseline - cap;
    // Top is one cap height above the first baseline. Bottom runs 0.2 of the text size past the
    // last line, leaving room below the baseline.
    b.bottom = b.baseline + extra + 0.2 * kLabelSize;
    return b;
}

// Gives the baseline of a dialog's message text: 84 for bitmap 8006, 100 for a titled dialog, and
// otherwise 7 below the middle, for example 107 for a height of 200.
double dialogTextBaseline(int32_t bitmapId, bool titled, double height)
{
    // The delete panel's question stands close under its title: the delete dialog of a tag
    // places its YES and NO buttons on the panel's middle band.
    if (bitmapId == 8006) return 84;
    return titled ? 100 : height / 2 + 7;
}

// Maps a control's kind and skin to the bitmap id of its skin row. Skin is the row index into that
// kind's table, so it has to lie within that table. Each kind reads its own field of the row.
int32_t controlBitmapId(const PanelControl& c)
{
    // Stays 0 for any kind the switch does not list.
    int32_t id = 0;
    switch (c.kind)
    {
    case ControlKind::Knob:
        id = knobRows()[size_t(c.skin)].id;
        break;
    case ControlKind::Fader:
        id = faderRows()[size_t(c.skin)].background;
        break;
    case ControlKind::Switch:
        id = switchRows()[size_t(c.skin)].look0;
        break;
    case ControlKind::SwitchXPos:
        id = switchXPosRows()[size_t(c.skin)].bitmap;
        break;
    case ControlKind::Kick:
        id = kickRows()[size_t(c.skin)].look0;
        break;
    case ControlKind::Menu:
        id = menuRows()[size_t(c.skin)].background;
        break;
    case ControlKind::Text:
        id = textRows()[size_t(c.skin)].id;
        break;
    case ControlKind::Keyboard:
        id = keyboardRows()[size_t(c.skin)].background;
        break;
    case ControlKind::Pad:
        id = padRows()[size_t(c.skin)].id;
        break;
    case ControlKind::Steps:
        // Step rows have no skin table: skin 0 gives 409 and skin 1 (ACTIVE) gives 410.
        id = 409 + c.skin;
        break;
    }
    return id;
}

} // namespace skin
