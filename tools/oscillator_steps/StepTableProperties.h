// StepTableProperties: the shape that the oscillator's stored step tables must have, and the
// measurement of that shape on a table.
//
// The generator (tools/oscillator_steps) prints these measurements as its property report; the
// unit test measures the committed tables with the same code and checks them against the same
// targets. Positions are in samples after the zero index Z.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// One telling value: the table entry at Z + m x P. NaN where nothing is stated.
struct StepTellingRow
{
    double m;
    double step;
    double softStep;
    double ramp;
};

struct StepClassTargets
{
    int32_t rateClass;
    int32_t phases;
    int32_t length;
    int32_t zeroIndex;
    std::vector<StepTellingRow> rows; // m = "last" is written as +infinity
    double stepCrossing;              // where stepTable crosses 0.5
    double stepPeak;                  // its maximum
    double stepPeakAt;                // and where
    double stepDip;                   // its minimum before Z
    double stepSettle;                // from here on within 0.01 of 1
    double softCrossing;              // where softStepTable crosses 0.5
};

constexpr double kSoftStepMaximum = 1.0049; // softStepTable never exceeds this
constexpr double kRampFloor = -0.0015;      // rampTable never goes below this
constexpr double kRampLinearity = 0.0005;   // |ramp - (t - Z) / (L - Z)| from Z + 3P on
constexpr double kSettleBand = 0.01;

inline const std::vector<StepClassTargets>& stepClassTargets()
{
    const double last = std::numeric_limits<double>::infinity();
    static const std::vector<StepClassTargets> targets = {
        {1,
         512,
         22028,
         8192,
         {{-16.0, 0.0, 0.0, 0.0},
          {-1.0, -0.022501, -0.021328, -0.000922},
          {0.0, 0.080168, 0.070672, 0.004250},
          {0.5, 0.392230, 0.314367, 0.017406},
          {1.0, 0.780359, 0.594686, 0.036126},
          {2.0, 1.197486, 0.846035, 0.074599},
          {4.0, 1.078141, 0.971596, 0.148349},
          {8.0, 1.000402, 0.999531, 0.296072},
          {last, 1.0, 1.0, 1.0}},
         0.64,
         1.2084,
         2.25,
         -0.0479,
         5.3,
         0.82},
        {2,
         1024,
         45056,
         16384,
         {{0.0, 0.054649, 0.049708, 0.003681},
          {1.0, 0.739371, 0.569734, 0.035004},
          {2.0, 1.159324, 0.821226, 0.071507},
          {last, 1.0, 1.0, 1.0}},
         0.70,
         1.1918,
         3.15,
         -0.0370,
         6.1,
         0.87},
        {3,
         2048,
         81920,
         16384,
         {{0.0, 0.011728, 0.007340, 0.003154},
          {1.0, 0.338030, 0.271691, 0.030460},
          {2.0, 0.778332, 0.615660, 0.062621},
          {4.0, 1.155045, 0.804247, 0.125031},
          {last, 1.0, 1.0, 1.0}},
         1.34,
         1.1943,
         6.60,
         -0.0141,
         10.5,
         1.60},
    };
    return targets;
}

// The measured shape of one class's three tables.
struct StepTableShape
{
    double stepCrossing = 0.0;
    double stepPeak = 0.0;
    double stepPeakAt = 0.0;
    double stepDip = 0.0;
    double stepSettle = 0.0;
    double softCrossing = 0.0;
    double softMaximum = 0.0;
    double rampMinimum = 0.0;
    double rampLinearity = 0.0; // largest |ramp - (t - Z) / (L - Z)| from Z + 3P on
    double worstRowError = 0.0; // largest |table - telling value| over all stated rows
    bool endsExact = false;     // every table is exactly 0 at index 0 and exactly 1 at the end
};

// Position in samples after Z of the first upward crossing of `level` (linear between entries).
template <class T>
double stepCrossingAt(const T* table, int32_t length, int32_t zeroIndex, int32_t phases,
                      double level)
{
    for (int32_t i = 1; i < length; ++i)
    {
        const double a = table[i - 1];
        const double b = table[i];
        if (a < level && b >= level)
            return (i - 1 + (level - a) / (b - a) - zeroIndex) / static_cast<double>(phases);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Index of the telling value at m samples after Z (m = +infinity: the last entry).
inline int32_t stepRowIndex(double m, int32_t length, int32_t zeroIndex, int32_t phases)
{
    if (std::isinf(m)) return length - 1;
    return zeroIndex + static_cast<int32_t>(std::lround(m * phases));
}

template <class T>
StepTableShape measureStepTables(const StepClassTargets& c, const T* step, const T* soft,
                                 const T* ramp)
{
    StepTableShape s;
    const int32_t L = c.length, Z = c.zeroIndex, P = c.phases;
    s.stepCrossing = stepCrossingAt(step, L, Z, P, 0.5);
    s.softCrossing = stepCrossingAt(soft, L, Z, P, 0.5);

    int32_t peakIndex = 0;
    for (int32_t i = 0; i < L; ++i)
        if (step[i] > step[peakIndex]) peakIndex = i;
    s.stepPeak = step[peakIndex];
    s.stepPeakAt = (peakIndex - Z) / static_cast<double>(P);

    s.stepDip = 0.0;
    for (int32_t i = 0; i < Z; ++i) s.stepDip = std::min<double>(s.stepDip, step[i]);

    int32_t lastOutside = Z;
    for (int32_t i = Z; i < L; ++i)
        if (std::fabs(step[i] - 1.0) > kSettleBand) lastOutside = i;
    s.stepSettle = (lastOutside + 1 - Z) / static_cast<double>(P);

    s.softMaximum = soft[0];
    s.rampMinimum = ramp[0];
    for (int32_t i = 0; i < L; ++i)
    {
        s.softMaximum = std::max<double>(s.softMaximum, soft[i]);
        s.rampMinimum = std::min<double>(s.rampMinimum, ramp[i]);
    }
    s.rampLinearity = 0.0;
    for (int32_t i = Z + 3 * P; i < L; ++i)
    {
        const double line = (i - Z) / static_cast<double>(L - Z);
        s.rampLinearity = std::max(s.rampLinearity, std::fabs(ramp[i] - line));
    }

    s.worstRowError = 0.0;
    for (const StepTellingRow& row : c.rows)
    {
        const int32_t i = stepRowIndex(row.m, L, Z, P);
        const double values[3] = {static_cast<double>(step[i]), static_cast<double>(soft[i]),
                                  static_cast<double>(ramp[i])};
        const double wanted[3] = {row.step, row.softStep, row.ramp};
        for (int k = 0; k < 3; ++k)
            if (!std::isnan(wanted[k]))
                s.worstRowError = std::max(s.worstRowError, std::fabs(values[k] - wanted[k]));
    }

    s.endsExact = step[0] == T(0) && soft[0] == T(0) && ramp[0] == T(0) && step[L - 1] == T(1) &&
                  soft[L - 1] == T(1) && ramp[L - 1] == T(1);
    return s;
}
