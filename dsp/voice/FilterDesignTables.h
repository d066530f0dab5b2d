// FilterDesignTables: the stored design grids of the table-matched filter and the line filters,
// and the lookups that read them.
//
// A grid holds, over frequency (and Q, and gain), corrected section parameters that make a
// bilinear section follow its analog prototype, and the parameters of a short correction FIR.
// Frequency axes are stored for 44100 Hz and scaled by sample rate / 44100 before they are
// compared with a frequency. Nothing here is computed at run time: the small grids are typed in
// below, the large ones are generated offline into dsp/voice/generated/.
//
// FilterDesignLookup holds the state that a lookup reads (applied frequency, Q and gain, rate
// ratio, table-matching flag) and writes (grid position, main and reference parameter sets,
// section-enable flag, correction and sinc parameters). The table-matched filter drives it.
#pragma once

#include <cstdint>

// One set of parameters a section is designed from.
struct FilterParameterSet
{
    float q = 0.7f;
    float q2 = 0.7f;
    float frequency = 1000.0f;
    float gain = 1.0f;
    int32_t kind = 7;
};

// Up to ten parallel tables over one grid; a null member behaves as a table of zeros.
struct DesignGrid
{
    const int32_t* correctionLength = nullptr;
    const float* sincCentre = nullptr;
    const int32_t* sincIndex = nullptr;
    const float* windowFlat = nullptr;
    const int32_t* kind = nullptr;
    const float* frequency = nullptr;
    const float* q = nullptr;
    const float* q2 = nullptr;
    const float* gain = nullptr;
    const float* outputGain = nullptr;
};

// Generated grids (their sources live in dsp/voice/generated/).
struct LowPass2GridData
{
    float frequency[360]; // corrected frequency, Hz; 0: missing
    float gain[360];      // stop-band level of the realised shelf, dB
    float q2[360];        // Q of the shelf's numerator
    float q[360];         // corrected Q; 0: missing
};
extern const LowPass2GridData kLowPass2Grid;

struct ShelfGridData
{
    int32_t correctionLength[3906];
    float sincCentre[3906];
    int32_t sincIndex[3906];
    float windowFlat[3906];
    int32_t kind[3906];
    float frequency[3906]; // 0: missing
    float q[3906];         // serves as Q and Q2; 0: missing
    float gain[3906];      // exactly 0: missing
};
extern const ShelfGridData kShelfSetB;

// Shelf set A: no correction; the corrected section parameters alone (kind 6, sinc centre 0.5).
struct ShelfSetAData
{
    float frequency[3906]; // 0: missing
    float q[3906];         // 0: missing
    float q2[3906];        // 0: missing
    float gain[3906];      // exactly 0: missing
};
extern const ShelfSetAData kShelfSetA;

struct BellGridData
{
    int32_t correctionLength[7812]; // 0 or less: no correction
    float sincCentre[7812];
    int32_t sincIndex[7812];
    float windowFlat[7812];
    int32_t kind[7812];
    float frequency[7812]; // 0: missing
    float q[7812];         // serves as Q and Q2; 0: missing
    float gain[7812];      // exactly 0: missing
    float outputGain[7812];
};
extern const BellGridData kBellGrid;

// The bell top rows as a lookup reads them: the gain axis and, per gain point, the section
// values and the correction of each sample-rate copy (44100, 48000, 88200, any other rate).
struct BellTopRows
{
    const float* gainAxis = nullptr;
    const float* gain = nullptr;
    const float* frequency = nullptr;
    const float* q = nullptr;
    const float* sincCentre[4] = {};
    const int32_t* correctionLength[4] = {};
    const float* outputGain[4] = {};
};

class FilterDesignTables
{
public:
    static constexpr int32_t kSincLengthCount = 20;
    static const int32_t kSincLengths[kSincLengthCount];

    static constexpr int32_t kHighPassPoints = 16;
    static const float kHighPassAxis[kHighPassPoints];
    static constexpr int32_t kLowPassPoints = 24;
    static const float kLowPassAxis[kLowPassPoints];
    static constexpr int32_t kLowPass2QPoints = 15;
    static const float kLowPass2QAxis[kLowPass2QPoints];
    static constexpr int32_t kShelfPoints = 21; // shelf and bell frequency axis
    static const float kShelfAxis[kShelfPoints];
    static constexpr int32_t kShelfQPoints = 6;
    static const float kShelfQAxis[kShelfQPoints];
    static constexpr int32_t kBellQPoints = 12;
    static const float kBellQAxis[kBellQPoints];
    static constexpr int32_t kGainPoints = 31; // implicit axis: cell k is 2 (k - 15) dB

    static constexpr int32_t kShelfCells = kShelfPoints * kShelfQPoints * kGainPoints;
    static constexpr int32_t kBellCells = kShelfPoints * kBellQPoints * kGainPoints;

    static const DesignGrid& highPass();
    static const DesignGrid& lowPass1();
    static const DesignGrid& lowPass2();
    static const DesignGrid& shelfSetA();
    static const DesignGrid& shelfSetB();
    static const DesignGrid& bell();

    // Bell top rows: used above the bell grid's last frequency point.
    static constexpr int32_t kBellTopPoints = 10;
    static const float kBellTopGainAxis[kBellTopPoints];
    static const float kBellTopGain[kBellTopPoints];
    static const float kBellTopFrequency[kBellTopPoints];
    static const float kBellTopQ[kBellTopPoints];
    // One copy per sample-rate class: 44100, 48000, 88200, any other rate (all equal).
    static const float kBellTopSincCentre[4][kBellTopPoints];
    static const int32_t kBellTopCorrectionLength[4][kBellTopPoints];
    static const float kBellTopOutputGain[4][kBellTopPoints];
    static const BellTopRows& bellTopRows();

    // Row tables of the two-shelf type.
    static constexpr int32_t kRowFrequencyPoints = 9;
    static const float kRowFrequencyAxis[kRowFrequencyPoints]; // unscaled
    static constexpr int32_t kRowGainPoints = 7;
    static const float kRowGainAxis[kRowGainPoints];
    static const float kRowScale[2][kRowFrequencyPoints];
    static const float kRowGain[2][kRowGainPoints];
    static const float kRowFrequency[2][kRowGainPoints];
    static const float kRowQ2[2][kRowGainPoints];
    static const float kRowQ[2][kRowGainPoints];

    static int32_t sincLength(int32_t index);
};

class FilterDesignLookup
{
public:
    // What a lookup reads.
    float appliedFrequency = 1000.0f;
    float appliedQ = 0.7f;
    float appliedGain = 1.0f;
    float rateRatio = 1.0f;
    float sampleRate = 44100.0f;
    int32_t tableMatching = 0;
    // The grids the shelves and the bell read (the stored ones; a table generator points them at
    // the grid it is searching).
    const DesignGrid* shelfSetBGrid = &FilterDesignTables::shelfSetB();
    const DesignGrid* shelfSetAGrid = &FilterDesignTables::shelfSetA();
    const DesignGrid* bellGrid = &FilterDesignTables::bell();
    const BellTopRows* bellTop = &FilterDesignTables::bellTopRows();

    // What a lookup writes.
    int32_t frequencyIndex = 0;
    int32_t qIndex = 0;
    int32_t gainIndex = 0;
    float frequencyFraction = 0.0f;
    float qFraction = 0.0f;
    float gainFraction = 0.0f;
    FilterParameterSet main{};
    FilterParameterSet reference{};
    int32_t sectionEnable = 1;
    int32_t correctionLength = 0;
    int32_t sincIndex = 0;
    int32_t sincLength = 5;
    float sincCentre = 0.5f;
    float windowFlat = 0.0f;
    float designedOutputGain = 1.0f;

    void lookupHighPass();
    void lookupLowPass1();
    void lookupLowPass2();
    void lookupShelf(int32_t type);
    void lookupBell(int32_t type);
    void lookupRows(int32_t row);

    void lookupGrid1(const DesignGrid& grid, int32_t frequencyPoints);
    void lookupGrid2(const DesignGrid& grid, int32_t qPoints, int32_t frequencyPoints);
    void lookupGrid3(const DesignGrid& grid, int32_t gainPoints, int32_t qPoints,
                     int32_t frequencyPoints);

    // Gain positions on the implicit 31-point axis (single-precision offsets added in double).
    static void shelfGainPosition(float gain, int32_t& k, float& fraction);
    static void bellGainPosition(float gain, int32_t& k, float& fraction);

private:
    void startSets(int32_t kind);
    // Frequency position on a scaled axis; false when the frequency lies below its first point.
    bool frequencyPosition(const float* axis, int32_t points);
    void qPosition(const float* axis, int32_t points, float q);
    void bellTopRows();
};
