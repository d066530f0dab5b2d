#include "dsp/voice/FilterDesignTables.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace
{
template <class T, std::size_t N>
constexpr std::array<T, N> filled(T value)
{
    std::array<T, N> a{};
    for (auto& v : a) v = value;
    return a;
}

constexpr int32_t kHp = FilterDesignTables::kHighPassPoints;
constexpr int32_t kLp = FilterDesignTables::kLowPassPoints;

// High-pass grid, one value per frequency point.
constexpr int32_t kHighPassLength[kHp] = {0, 0, 0, 0, 0, 0, 2, 5, 5, 10, 10, 10, 10, 10, 10, 10};
constexpr float kHighPassCentre[kHp] = {0.5f,   0.5f,   0.5f,   0.5f,   0.5f,   0.452f,
                                        0.474f, 0.483f, 0.491f, 0.516f, 0.525f, 0.532f,
                                        0.539f, 0.544f, 0.55f,  0.556f};
constexpr int32_t kHighPassSinc[kHp] = {0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
constexpr float kHighPassFlat[kHp] = {0,     0,    0,    0,    0,    0,    0,    0,
                                      0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
constexpr int32_t kHighPassKind[kHp] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1};

// Low-pass-1 grid: the first-order low-pass realised as a high shelf whose stop-band level
// falls from -60 dB towards -3.2 dB as the cutoff rises.
constexpr float kLowPass1Frequency[kLp] = {200,   1000,  3000,  3500,  5000,  10000, 11000, 12000,
                                           13000, 13000, 13500, 13500, 13500, 14000, 14000, 15000,
                                           15000, 15000, 15000, 15000, 15000, 15000, 15000, 15000};
constexpr float kLowPass1Gain[kLp] = {
    -60.0f, -47.0f, -41.0f, -33.0f, -27.0f, -21.0f, -17.5f, -15.3f, -13.5f, -12.0f, -10.3f, -9.4f,
    -8.6f,  -7.8f,  -7.2f,  -6.5f,  -5.9f,  -5.6f,  -5.1f,  -4.8f,  -4.3f,  -3.9f,  -3.8f,  -3.2f};
constexpr float kLowPass1Q2[kLp] = {0.3f, 0.45f, 0.45f, 0.45f, 0.43f, 0.4f,  0.4f,  0.4f,
                                    0.4f, 0.4f,  0.4f,  0.4f,  0.4f,  0.4f,  0.4f,  0.4f,
                                    0.4f, 0.4f,  0.41f, 0.41f, 0.41f, 0.41f, 0.41f, 0.41f};
constexpr float kLowPass1Q[kLp] = {0.1f,  0.1f,  0.07f, 0.14f, 0.18f, 0.16f, 0.2f,  0.23f,
                                   0.25f, 0.28f, 0.3f,  0.32f, 0.34f, 0.34f, 0.36f, 0.34f,
                                   0.35f, 0.37f, 0.38f, 0.39f, 0.39f, 0.39f, 0.4f,  0.4f};
constexpr auto kLowPass1Centre = filled<float, kLp>(0.5f);
constexpr auto kLowPass1Kind = filled<int32_t, kLp>(7);

constexpr auto kLowPass2Centre = filled<float, 360>(0.5f);
constexpr auto kLowPass2Kind = filled<int32_t, 360>(7);

constexpr int32_t kShelfCells = FilterDesignTables::kShelfCells;
constexpr auto kShelfACentre = filled<float, kShelfCells>(0.5f);
constexpr auto kShelfAKind = filled<int32_t, kShelfCells>(6);

template <class T>
T lerp(T a, T b, float f)
{
    return static_cast<T>((1.0f - f) * a + f * b);
}
} // namespace

const int32_t FilterDesignTables::kSincLengths[kSincLengthCount] = {
    5, 11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 201, 301, 401, 501, 601, 701, 801, 925, 1801};

const float FilterDesignTables::kHighPassAxis[kHighPassPoints] = {
    20, 40, 80, 160, 300, 500, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
const float FilterDesignTables::kLowPassAxis[kLowPassPoints] = {
    20,   100,   200,   500,   1000,  2000,  3000,  4000,  5000,  6000,  7000,  8000,
    9000, 10000, 11000, 12000, 13000, 14000, 15000, 16000, 17000, 18000, 19000, 20000};
const float FilterDesignTables::kLowPass2QAxis[kLowPass2QPoints] = {
    0.01f, 0.05f, 0.1f, 0.3f, 0.5f, 0.7f, 1.0f, 2.0f, 4.0f, 6.0f, 9.0f, 12.0f, 20.0f, 30.0f, 40.0f};
const float FilterDesignTables::kShelfAxis[kShelfPoints] = {
    20,   100,  200,   300,   500,   700,   1000,  1400,  2000,  3000, 4000,
    5000, 7000, 10000, 12000, 14000, 16000, 17000, 18000, 19000, 20000};
const float FilterDesignTables::kShelfQAxis[kShelfQPoints] = {0.3f, 0.5f, 0.7f, 1.0f, 1.4f, 2.0f};
const float FilterDesignTables::kBellQAxis[kBellQPoints] = {0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f,
                                                            1.0f,  1.4f, 2.0f, 3.0f, 5.0f, 7.0f};

const float FilterDesignTables::kBellTopGainAxis[kBellTopPoints] = {-15, -10, -5, -2, -0.01f,
                                                                    0,   2,   5,  10, 15};
// Above the grid the bell is the correction alone, one shape per gain for every frequency and
// Q: each row is a bell placed at 25 to 50 kHz, whose correction rises or falls towards the top
// of the band and leaves the bass alone (at 44.1 kHz a single bell moves it by about 1 dB at most
// up to 200 Hz).
const float FilterDesignTables::kBellTopGain[kBellTopPoints] = {-40, -38, -31, -23, 0,
                                                                0,   10,  15,  20,  30};
const float FilterDesignTables::kBellTopFrequency[kBellTopPoints] = {
    25000, 30000, 30000, 25000, 30000, 50000, 50000, 45000, 40000, 30000};
const float FilterDesignTables::kBellTopQ[kBellTopPoints] = {5,     8,     10,    12,    10,
                                                             0.35f, 0.35f, 0.35f, 0.38f, 0.875f};
#define TS_BELL_TOP_CENTRE                                                                         \
    {                                                                                              \
        0.4442f, 0.3862f, 0.395f, 0.4469f, 0.5f, 0.5f, 0.5511f, 0.5572f, 0.5554f, 0.5551f          \
    }
#define TS_BELL_TOP_LENGTH                                                                         \
    {                                                                                              \
        44, 44, 44, 44, 44, 24, 24, 24, 24, 24                                                     \
    }
#define TS_BELL_TOP_GAIN                                                                           \
    {                                                                                              \
        1.0033f, 1.0089f, 1.017f, 1.0177f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f                      \
    }
const float FilterDesignTables::kBellTopSincCentre[4][kBellTopPoints] = {
    TS_BELL_TOP_CENTRE, TS_BELL_TOP_CENTRE, TS_BELL_TOP_CENTRE, TS_BELL_TOP_CENTRE};
const int32_t FilterDesignTables::kBellTopCorrectionLength[4][kBellTopPoints] = {
    TS_BELL_TOP_LENGTH, TS_BELL_TOP_LENGTH, TS_BELL_TOP_LENGTH, TS_BELL_TOP_LENGTH};
const float FilterDesignTables::kBellTopOutputGain[4][kBellTopPoints] = {
    TS_BELL_TOP_GAIN, TS_BELL_TOP_GAIN, TS_BELL_TOP_GAIN, TS_BELL_TOP_GAIN};
const BellTopRows& FilterDesignTables::bellTopRows()
{
    static const BellTopRows rows = []
    {
        BellTopRows r;
        r.gainAxis = kBellTopGainAxis;
        r.gain = kBellTopGain;
        r.frequency = kBellTopFrequency;
        r.q = kBellTopQ;
        for (int32_t copy = 0; copy < 4; ++copy)
        {
            r.sincCentre[copy] = kBellTopSincCentre[copy];
            r.correctionLength[copy] = kBellTopCorrectionLength[copy];
            r.outputGain[copy] = kBellTopOutputGain[copy];
        }
        return r;
    }();
    return rows;
}

#undef TS_BELL_TOP_CENTRE
#undef TS_BELL_TOP_LENGTH
#undef TS_BELL_TOP_GAIN

const float FilterDesignTables::kRowFrequencyAxis[kRowFrequencyPoints] = {
    20, 80, 200, 500, 1000, 3000, 7000, 12000, 20000};
const float FilterDesignTables::kRowGainAxis[kRowGainPoints] = {-18, -12, -6, 0, 6, 12, 18};
const float FilterDesignTables::kRowScale[2][kRowFrequencyPoints] = {
    {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.49f, 0.35f, 0.18f, 0.0f},
    {0.0f, 0.18f, 0.35f, 0.49f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}};
const float FilterDesignTables::kRowGain[2][kRowGainPoints] = {{-8, -8, -8, 0, 8, 8, 8},
                                                               {-29, -18, -12, 0, 12, 18, 29}};
const float FilterDesignTables::kRowFrequency[2][kRowGainPoints] = {
    {30, 40, 60, 80, 60, 40, 30}, {7000, 10000, 12000, 14000, 12000, 10000, 7000}};
const float FilterDesignTables::kRowQ2[2][kRowGainPoints] = {
    {0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.2f, 0.1f}, {0.45f, 0.43f, 0.42f, 0.41f, 0.42f, 0.43f, 0.45f}};
const float FilterDesignTables::kRowQ[2][kRowGainPoints] = {
    {1.4f, 0.7f, 0.5f, 0.4f, 0.5f, 0.7f, 1.4f}, {0.26f, 0.38f, 0.45f, 0.5f, 0.45f, 0.38f, 0.26f}};

int32_t FilterDesignTables::sincLength(int32_t index)
{
    if (index < 0) index = 0;
    if (index >= kSincLengthCount) index = kSincLengthCount - 1;
    return kSincLengths[index];
}

const DesignGrid& FilterDesignTables::highPass()
{
    static const DesignGrid grid{kHighPassLength, kHighPassCentre, kHighPassSinc, kHighPassFlat,
                                 kHighPassKind,   nullptr,         nullptr,       nullptr,
                                 nullptr,         nullptr};
    return grid;
}

const DesignGrid& FilterDesignTables::lowPass1()
{
    static const DesignGrid grid{nullptr,
                                 kLowPass1Centre.data(),
                                 nullptr,
                                 nullptr,
                                 kLowPass1Kind.data(),
                                 kLowPass1Frequency,
                                 kLowPass1Q,
                                 kLowPass1Q2,
                                 kLowPass1Gain,
                                 nullptr};
    return grid;
}

const DesignGrid& FilterDesignTables::lowPass2()
{
    static const DesignGrid grid{nullptr,         kLowPass2Centre.data(), nullptr,
                                 nullptr,         kLowPass2Kind.data(),   kLowPass2Grid.frequency,
                                 kLowPass2Grid.q, kLowPass2Grid.q2,       kLowPass2Grid.gain,
                                 nullptr};
    return grid;
}

const DesignGrid& FilterDesignTables::shelfSetA()
{
    static const DesignGrid grid{nullptr,      kShelfACentre.data(), nullptr,
                                 nullptr,      kShelfAKind.data(),   kShelfSetA.frequency,
                                 kShelfSetA.q, kShelfSetA.q2,        kShelfSetA.gain,
                                 nullptr};
    return grid;
}

const DesignGrid& FilterDesignTables::shelfSetB()
{
    static const DesignGrid grid{kShelfSetB.correctionLength,
                                 kShelfSetB.sincCentre,
                                 kShelfSetB.sincIndex,
                                 kShelfSetB.windowFlat,
                                 kShelfSetB.kind,
                                 kShelfSetB.frequency,
                                 kShelfSetB.q,
                                 kShelfSetB.q, // one table serves as Q and Q2
                                 kShelfSetB.gain,
                                 nullptr};
    return grid;
}

const DesignGrid& FilterDesignTables::bell()
{
    static const DesignGrid grid{kBellGrid.correctionLength,
                                 kBellGrid.sincCentre,
                                 kBellGrid.sincIndex,
                                 kBellGrid.windowFlat,
                                 kBellGrid.kind,
                                 kBellGrid.frequency,
                                 kBellGrid.q,
                                 kBellGrid.q, // one table serves as Q and Q2
                                 kBellGrid.gain,
                                 kBellGrid.outputGain};
    return grid;
}

// ---------------------------------------------------------------------------------------------
// Lookups

void FilterDesignLookup::startSets(int32_t kind)
{
    main = FilterParameterSet{appliedQ, appliedQ, appliedFrequency, appliedGain, kind};
    reference = main;
    sectionEnable = 1;
}

bool FilterDesignLookup::frequencyPosition(const float* axis, int32_t points)
{
    const float r = rateRatio;
    const float f = appliedFrequency;
    if (!(f >= r * axis[0])) return false; // below the axis (or not a number)
    int32_t i = points - 1;
    while (i > 0 && !(f >= r * axis[i])) --i;
    frequencyIndex = i;
    frequencyFraction = i < points - 1 ? (r * axis[i] - f) / ((axis[i] - axis[i + 1]) * r) : 0.0f;
    return true;
}

void FilterDesignLookup::qPosition(const float* axis, int32_t points, float q)
{
    int32_t j = points - 1;
    while (j > 0 && !(q >= axis[j])) --j;
    qIndex = j;
    // Below the first point the fraction goes negative and the interpolation extrapolates.
    qFraction = j < points - 1 ? (axis[j] - q) / (axis[j] - axis[j + 1]) : 0.0f;
}

void FilterDesignLookup::shelfGainPosition(float gain, int32_t& k, float& fraction)
{
    const float half = gain * 0.5f;
    const double pos = static_cast<double>(half) + static_cast<double>(0.001f);
    if (!(pos > -100.0 && pos < 100.0))
    {
        // Far outside the axis, or not a number: an end cell (0 dB for a NaN).
        k = pos > 0.0 ? 30 : (pos < 0.0 ? 0 : 15);
        fraction = 0.0f;
        return;
    }
    const int32_t whole = static_cast<int32_t>(pos);
    k = gain >= 0.0f ? whole + 15 : whole + 14;
    fraction = half - static_cast<float>(k) + 15.0f;
    if (k < 0)
    {
        k = 0;
        fraction = 0.0f;
    }
    if (k > 30)
    {
        k = 30;
        fraction = 0.0f;
    }
}

void FilterDesignLookup::bellGainPosition(float gain, int32_t& k, float& fraction)
{
    fraction = 0.0f;
    if (!(gain == gain))
    {
        k = 15; // not a number: the 0 dB cell
        return;
    }
    // A cut below the axis takes the first cell: truncation towards zero would otherwise put
    // gains just below -30 dB on cell 0 with a fraction down to -1, and extrapolated cells can
    // hold negative Q values.
    if (gain < -30.0f)
    {
        k = 0;
        return;
    }
    if (gain > 60.0f)
    {
        k = 30;
        return;
    }
    const float half = gain * 0.5f;
    const double pos = static_cast<double>(half) + static_cast<double>(0.0001f) + 15.0;
    k = static_cast<int32_t>(pos);
    fraction = half - static_cast<float>(k) + 15.0f;
    if (k > 30)
    {
        k = 30;
        fraction = 0.0f;
    }
}

namespace
{
// The corners of a grid cell with their interpolation weights. An axis at its last point has
// no upper corner; an upper corner with fraction 0 is still a corner (with weight 0).
struct Corners
{
    int32_t index[8];
    float weight[8];
    bool atLowerFrequency[8];
    int32_t count = 0;
};

Corners makeCorners(int32_t i, float ff, int32_t nF, int32_t j, float fq, int32_t nQ, int32_t k,
                    float fg, int32_t nG)
{
    Corners c;
    const int32_t di = i < nF - 1 ? 2 : 1;
    const int32_t dj = j < nQ - 1 ? 2 : 1;
    const int32_t dk = k < nG - 1 ? 2 : 1;
    for (int32_t a = 0; a < di; ++a)
        for (int32_t b = 0; b < dj; ++b)
            for (int32_t g = 0; g < dk; ++g)
            {
                const float wf = di == 1 ? 1.0f : (a ? ff : 1.0f - ff);
                const float wq = dj == 1 ? 1.0f : (b ? fq : 1.0f - fq);
                const float wg = dk == 1 ? 1.0f : (g ? fg : 1.0f - fg);
                c.index[c.count] = ((i + a) * nQ + (j + b)) * nG + (k + g);
                c.weight[c.count] = wf * wq * wg;
                c.atLowerFrequency[c.count] = a == 0;
                ++c.count;
            }
    return c;
}

float interpolate(const Corners& c, const float* table)
{
    if (!table) return 0.0f;
    float v = 0.0f;
    for (int32_t n = 0; n < c.count; ++n) v += c.weight[n] * table[c.index[n]];
    return v;
}

// A parameter member: missing corners take the applied value.
float interpolateParameter(const Corners& c, const float* table, float applied, bool gainTable,
                           bool threeDimensional)
{
    float v = 0.0f;
    for (int32_t n = 0; n < c.count; ++n)
    {
        float cell = table ? table[c.index[n]] : 0.0f;
        bool missing;
        if (gainTable)
            missing = threeDimensional ? cell == 0.0f : cell <= -400.0f;
        else
            missing = cell <= 0.0f;
        if (missing) cell = applied;
        v += c.weight[n] * cell;
    }
    return v;
}

int32_t correctionLengthOf(const Corners& c, const int32_t* table)
{
    if (!table) return 0;
    float v = 0.0f;
    for (int32_t n = 0; n < c.count; ++n)
    {
        const int32_t cell = table[c.index[n]];
        if (c.atLowerFrequency[n] && cell <= 0) return 0;
        v += c.weight[n] * static_cast<float>(cell);
    }
    return static_cast<int32_t>(v + 0.5f);
}

int32_t largestSincIndex(const Corners& c, const int32_t* table)
{
    if (!table) return 0;
    int32_t m = table[c.index[0]];
    for (int32_t n = 1; n < c.count; ++n)
        if (table[c.index[n]] > m) m = table[c.index[n]];
    return m;
}
} // namespace

void FilterDesignLookup::lookupGrid1(const DesignGrid& grid, int32_t frequencyPoints)
{
    const int32_t i = frequencyIndex;
    const Corners c = makeCorners(i, frequencyFraction, frequencyPoints, 0, 0.0f, 1, 0, 0.0f, 1);
    correctionLength = correctionLengthOf(c, grid.correctionLength);
    sincCentre = interpolate(c, grid.sincCentre);
    windowFlat = interpolate(c, grid.windowFlat);
    sincIndex = largestSincIndex(c, grid.sincIndex);
    if (grid.outputGain) designedOutputGain = interpolate(c, grid.outputGain);
    const int32_t kind = grid.kind ? grid.kind[i] : 0;
    if (kind != 0) main.kind = kind;
    if (kind == 1) sectionEnable = 0;
    if (!sectionEnable) return;
    // The missing test is made on cell i alone; a missing cell i uses the applied value for both
    // corners.
    auto member = [&](const float* table, float applied, bool gainTable)
    {
        const float cell = table ? table[i] : 0.0f;
        const bool missing = gainTable ? cell <= -400.0f : cell <= 0.0f;
        if (missing) return applied;
        return interpolate(c, table);
    };
    main.frequency = member(grid.frequency, appliedFrequency, false);
    main.gain = member(grid.gain, appliedGain, true);
    main.q2 = member(grid.q2, appliedQ, false);
    main.q = member(grid.q, appliedQ, false);
}

void FilterDesignLookup::lookupGrid2(const DesignGrid& grid, int32_t qPoints,
                                     int32_t frequencyPoints)
{
    const Corners c = makeCorners(frequencyIndex, frequencyFraction, frequencyPoints, qIndex,
                                  qFraction, qPoints, 0, 0.0f, 1);
    correctionLength = correctionLengthOf(c, grid.correctionLength);
    sincCentre = interpolate(c, grid.sincCentre);
    windowFlat = interpolate(c, grid.windowFlat);
    sincIndex = largestSincIndex(c, grid.sincIndex);
    if (grid.outputGain) designedOutputGain = interpolate(c, grid.outputGain);
    if (grid.kind)
    {
        const int32_t first = grid.kind[c.index[0]];
        const int32_t last = grid.kind[c.index[c.count - 1]];
        if (first != 0) main.kind = first;
        if (first == 1 && last == 1) sectionEnable = 0;
    }
    if (!sectionEnable) return;
    main.frequency = interpolateParameter(c, grid.frequency, appliedFrequency, false, false);
    main.gain = interpolateParameter(c, grid.gain, appliedGain, true, false);
    main.q2 = interpolateParameter(c, grid.q2, appliedQ, false, false);
    main.q = interpolateParameter(c, grid.q, appliedQ, false, false);
}

void FilterDesignLookup::lookupGrid3(const DesignGrid& grid, int32_t gainPoints, int32_t qPoints,
                                     int32_t frequencyPoints)
{
    const Corners c = makeCorners(frequencyIndex, frequencyFraction, frequencyPoints, qIndex,
                                  qFraction, qPoints, gainIndex, gainFraction, gainPoints);
    correctionLength = correctionLengthOf(c, grid.correctionLength);
    sincCentre = interpolate(c, grid.sincCentre);
    windowFlat = interpolate(c, grid.windowFlat);
    sincIndex = largestSincIndex(c, grid.sincIndex);
    if (grid.outputGain) designedOutputGain = interpolate(c, grid.outputGain);
    if (grid.kind)
    {
        bool agree = true;
        const int32_t first = grid.kind[c.index[0]];
        for (int32_t n = 0; n < c.count; ++n)
        {
            const int32_t kind = grid.kind[c.index[n]];
            if (kind == 1) sectionEnable = 0;
            if (kind != first) agree = false;
        }
        if (agree) main.kind = first;
    }
    if (!sectionEnable) return;
    main.frequency = interpolateParameter(c, grid.frequency, appliedFrequency, false, true);
    main.q = interpolateParameter(c, grid.q, appliedQ, false, true);
    main.q2 = interpolateParameter(c, grid.q2, appliedQ, false, true);
    main.gain = interpolateParameter(c, grid.gain, appliedGain, true, true);
}

void FilterDesignLookup::lookupHighPass()
{
    startSets(2);
    correctionLength = 0;
    if (!tableMatching) return;
    if (!frequencyPosition(FilterDesignTables::kHighPassAxis, FilterDesignTables::kHighPassPoints))
        return;
    correctionLength = FilterDesignTables::highPass().correctionLength[frequencyIndex];
    if (correctionLength != 0)
    {
        lookupGrid1(FilterDesignTables::highPass(), FilterDesignTables::kHighPassPoints);
        sincLength = FilterDesignTables::sincLength(sincIndex);
    }
}

void FilterDesignLookup::lookupLowPass1()
{
    startSets(4);
    correctionLength = 0;
    if (!tableMatching) return;
    if (!frequencyPosition(FilterDesignTables::kLowPassAxis, FilterDesignTables::kLowPassPoints))
        return;
    lookupGrid1(FilterDesignTables::lowPass1(), FilterDesignTables::kLowPassPoints);
    correctionLength = 0;
    sincLength = FilterDesignTables::sincLength(sincIndex);
}

void FilterDesignLookup::lookupLowPass2()
{
    startSets(5);
    correctionLength = 0;
    if (!tableMatching) return;
    if (!frequencyPosition(FilterDesignTables::kLowPassAxis, FilterDesignTables::kLowPassPoints))
        return;
    qPosition(FilterDesignTables::kLowPass2QAxis, FilterDesignTables::kLowPass2QPoints, appliedQ);
    lookupGrid2(FilterDesignTables::lowPass2(), FilterDesignTables::kLowPass2QPoints,
                FilterDesignTables::kLowPassPoints);
    correctionLength = 0;
    sincLength = FilterDesignTables::sincLength(sincIndex);
}

void FilterDesignLookup::lookupShelf(int32_t type)
{
    const bool low = type == 11 || type == 13;
    startSets(low ? 8 : 6);
    correctionLength = 0;
    if (!tableMatching) return;
    const float gain = appliedGain;
    // A low shelf reads the grid on the other side of 0 dB: a boost reads the cut cells.
    if (low) appliedGain = -appliedGain;
    if (!frequencyPosition(FilterDesignTables::kShelfAxis, FilterDesignTables::kShelfPoints))
    {
        appliedGain = gain;
        return;
    }
    qPosition(FilterDesignTables::kShelfQAxis, FilterDesignTables::kShelfQPoints, appliedQ);
    shelfGainPosition(appliedGain, gainIndex, gainFraction);
    lookupGrid3(type <= 11 ? *shelfSetAGrid : *shelfSetBGrid, FilterDesignTables::kGainPoints,
                FilterDesignTables::kShelfQPoints, FilterDesignTables::kShelfPoints);
    sincLength = FilterDesignTables::sincLength(sincIndex);
    if (main.q2 == 0.0f) main.q2 = main.q;
    if (low)
    {
        if (main.kind != 1) main.kind = 8;
        appliedGain = gain;
        main.gain = gain;
    }
}

void FilterDesignLookup::lookupBell(int32_t type)
{
    float q = appliedQ;
    float gain = appliedGain;
    if (type == 19)
    {
        q *= 0.25f;
        gain *= 0.5f;
    }
    reference.q = q;
    reference.frequency = appliedFrequency;
    reference.gain = gain;
    reference.kind = 10;
    main.q = q;
    main.frequency = appliedFrequency;
    main.gain = gain;
    main.kind = 12;
    sectionEnable = 1;
    designedOutputGain = 1.0f;
    correctionLength = 0;
    if (!tableMatching) return;
    if (!(appliedFrequency >= rateRatio * FilterDesignTables::kShelfAxis[0])) return;
    // The doubled bell is two equal sections, each the bell of Q / 4 and G / 2. It reads the
    // grid and the top rows at one section's values, so that the stored corrections and the
    // values standing in for missing cells belong to the section it designs: read at the
    // applied values, its two sections would give twice the gain.
    const float appliedQWas = appliedQ;
    const float appliedGainWas = appliedGain;
    appliedQ = q;
    appliedGain = gain;
    if (appliedFrequency > rateRatio * 20000.0f)
    {
        bellTopRows();
    }
    else
    {
        frequencyPosition(FilterDesignTables::kShelfAxis, FilterDesignTables::kShelfPoints);
        qPosition(FilterDesignTables::kBellQAxis, FilterDesignTables::kBellQPoints, appliedQ);
        bellGainPosition(appliedGain, gainIndex, gainFraction);
        lookupGrid3(*bellGrid, FilterDesignTables::kGainPoints, FilterDesignTables::kBellQPoints,
                    FilterDesignTables::kShelfPoints);
        sincLength = FilterDesignTables::sincLength(sincIndex);
    }
    appliedQ = appliedQWas;
    appliedGain = appliedGainWas;
}

void FilterDesignLookup::bellTopRows()
{
    using T = FilterDesignTables;
    const BellTopRows& rows = *bellTop;
    sincIndex = 12;
    sincLength = T::sincLength(12);
    windowFlat = 0.8f;
    int32_t copy = 3;
    if (sampleRate == 44100.0f)
        copy = 0;
    else if (sampleRate == 48000.0f)
        copy = 1;
    else if (sampleRate == 88200.0f)
        copy = 2;
    const float g = appliedGain;
    int32_t k = T::kBellTopPoints - 1;
    float f = 0.0f;
    if (!(g >= rows.gainAxis[k]))
    {
        k = T::kBellTopPoints - 2;
        while (k > 0 && !(g >= rows.gainAxis[k])) --k;
        f = (rows.gainAxis[k] - g) / (rows.gainAxis[k] - rows.gainAxis[k + 1]);
        // Cuts deeper than the first row take the first row: extrapolating would give negative Q.
        if (!(f >= 0.0f)) f = 0.0f;
    }
    const int32_t k1 = f > 0.0f ? k + 1 : k;
    const float q = lerp(rows.q[k], rows.q[k1], f);
    const float frequency = lerp(rows.frequency[k], rows.frequency[k1], f);
    const float gain = lerp(rows.gain[k], rows.gain[k1], f);
    sincCentre = lerp(rows.sincCentre[copy][k], rows.sincCentre[copy][k1], f);
    designedOutputGain = lerp(rows.outputGain[copy][k], rows.outputGain[copy][k1], f);
    correctionLength =
        static_cast<int32_t>((1.0f - f) * static_cast<float>(rows.correctionLength[copy][k]) +
                             f * static_cast<float>(rows.correctionLength[copy][k1]));
    for (FilterParameterSet* set : {&main, &reference})
    {
        set->q = q;
        set->frequency = frequency;
        set->gain = gain;
        set->kind = 10;
    }
    sectionEnable = 0;
}

namespace
{
// Reads a row at a position 0..last: the first value at or below 0, the last at or above it.
float readRow(const float* row, int32_t points, float x)
{
    if (x >= 1.0f) return row[points - 1];
    if (!(x > 0.0f)) return row[0];
    const float p = x * static_cast<float>(points - 1);
    const int32_t m = static_cast<int32_t>(p);
    if (m >= points - 1) return row[points - 1];
    const float f = p - static_cast<float>(m);
    return (1.0f - f) * row[m] + f * row[m + 1];
}
} // namespace

void FilterDesignLookup::lookupRows(int32_t row)
{
    using T = FilterDesignTables;
    row = row == 0 ? 0 : 1;
    sectionEnable = 1;
    correctionLength = 0;
    const float f = appliedFrequency;
    int32_t i = T::kRowFrequencyPoints - 1;
    while (i > 0 && !(f >= T::kRowFrequencyAxis[i])) --i;
    const float ff = i < T::kRowFrequencyPoints - 1
                         ? (T::kRowFrequencyAxis[i] - f) /
                               (T::kRowFrequencyAxis[i] - T::kRowFrequencyAxis[i + 1])
                         : 0.0f;
    const float x = (static_cast<float>(i) + ff) * 0.125f;
    const float s = readRow(T::kRowScale[row], T::kRowFrequencyPoints, x);
    const float gs = appliedGain * s;
    int32_t k = T::kRowGainPoints - 1;
    while (k > 0 && !(gs >= T::kRowGainAxis[k])) --k;
    const float fg = k < T::kRowGainPoints - 1
                         ? (T::kRowGainAxis[k] - gs) / (T::kRowGainAxis[k] - T::kRowGainAxis[k + 1])
                         : 0.0f;
    const float y = (static_cast<float>(k) + fg) * 0.16666667f;
    main.gain = readRow(T::kRowGain[row], T::kRowGainPoints, y);
    main.q = readRow(T::kRowQ[row], T::kRowGainPoints, y);
    main.q2 = readRow(T::kRowQ2[row], T::kRowGainPoints, y);
    main.frequency = readRow(T::kRowFrequency[row], T::kRowGainPoints, y);
    main.kind = row == 0 ? 9 : 7;
}
