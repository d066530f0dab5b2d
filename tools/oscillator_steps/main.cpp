// oscillator_steps: designs the oscillator's nine stored step tables, checks their shape and writes
// them as generated source.
//
//   oscillator_steps                    design all tables and print the property report
//   oscillator_steps --write DIR        ... and write DIR/OscillatorStepTables{1,2,3}.cpp
//   oscillator_steps --tune CLASS KIND [key value]...
//                                       design one table (KIND step, soft or ramp) with changed
//                                       design parameters and print its report
//
// Each table is the smoothest-in-frequency curve (StepDesign) through the stated telling values
// and shape points of its class: the 0.5 crossing, the peak with its position, the dip before the
// zero index, the settling point and the end values. The report prints the measured shape (the
// same measurement the unit test applies to the committed tables) and the magnitude of each
// step's impulse spectrum above half the sample rate, which sets the oscillator's alias level.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "StepDesign.h"
#include "StepTableProperties.h"

namespace
{
enum class Kind
{
    Step,
    Soft,
    Ramp
};

const char* kindName(Kind k)
{
    return k == Kind::Step ? "step" : k == Kind::Soft ? "soft" : "ramp";
}

// Design parameters per class and table: the stop band where folding matters at the class's
// rates (above about 0.55 cycles per sample at 44.1 and 48 kHz, above 0.77 at 88.2 kHz and up),
// how strongly the curve is held to its ideal away from the edge, and a light roughness penalty.
// Chosen by a search over these four numbers for the lowest spectrum in the folding band at
// which every stated value and shape property still holds.
struct TableTuning
{
    double stopStart, stopFull, hold, roughness;
};

TableTuning tuning(int32_t rateClass, Kind kind)
{
    static const TableTuning table[3][3] = {
        // step                       soft                          ramp
        {{0.50, 0.54, 1e-4, 1e-4}, {0.50, 0.60, 1e-4, 1e-4}, {0.53, 0.57, 3.0, 0.0}},
        {{0.55, 0.59, 1e-5, 0.0}, {0.56, 0.60, 1e-3, 1e-3}, {0.55, 0.59, 3.0, 0.0}},
        {{0.65, 0.75, 1e-5, 0.0}, {0.50, 0.60, 1e-5, 0.0}, {0.60, 0.80, 0.1, 0.0}},
    };
    const int k = kind == Kind::Step ? 0 : kind == Kind::Soft ? 1 : 2;
    return table[std::clamp(rateClass, 1, 3) - 1][k];
}

StepDesignSpec baseSpec(const StepClassTargets& c, Kind kind)
{
    StepDesignSpec s;
    const double before = c.zeroIndex / static_cast<double>(c.phases);
    const double after = (c.length - 1 - c.zeroIndex) / static_cast<double>(c.phases);
    s.knotsPerSample = 16.0;
    s.firstKnot = -before + 0.5;
    s.lastKnot = after - 0.5;
    s.integrated = kind == Kind::Ramp;
    s.rampSpan = after;
    const TableTuning t = tuning(c.rateClass, kind);
    s.stopStart = t.stopStart;
    s.stopFull = t.stopFull;
    s.roughness = t.roughness;
    s.timeAlpha = 1e-7;
    s.timeCentre = 1.0;
    s.timeWidth = 6.0;
    return s;
}

// Where the curve is held near its ideal (0 before the edge, 1 or the ramp's line after it) by
// least-squares penalties, and how strongly.
struct TailHold
{
    double headEnd = -1.5;
    double tailStart = 6.0;
    double weight = 1.0;
};

TailHold tailHold(const StepClassTargets& c, Kind kind)
{
    TailHold h;
    h.weight = tuning(c.rateClass, kind).hold;
    switch (kind)
    {
    case Kind::Step:
        h.headEnd = -1.5;
        h.tailStart = c.stepSettle;
        break;
    case Kind::Soft:
        h.headEnd = -1.5;
        h.tailStart = c.rateClass == 3 ? 12.0 : 8.0;
        break;
    case Kind::Ramp:
        h.headEnd = -1.5;
        h.tailStart = 3.0;
        break;
    }
    return h;
}

// The constraints of one table; `dipAt` places the step's dip (found by iteration).
void addConstraints(StepDesignSpec& s, const StepClassTargets& c, Kind kind, double dipAt,
                    const TailHold& hold)
{
    s.penalties.clear();
    const double first = -c.zeroIndex / static_cast<double>(c.phases);
    const double span = (c.length - 1 - c.zeroIndex) / static_cast<double>(c.phases);
    for (double t = first; t <= span; t += 0.125)
    {
        if (t < hold.headEnd)
            s.penalties.push_back({StepConstraint::Value, t, 0.0, hold.weight});
        else if (t > hold.tailStart)
            s.penalties.push_back(
                {StepConstraint::Value, t, kind == Kind::Ramp ? t / span : 1.0, hold.weight});
    }
    s.constraints.clear();
    s.constraints.push_back({StepConstraint::Total, 0.0, 1.0});
    for (const StepTellingRow& row : c.rows)
    {
        if (std::isinf(row.m) || row.m * c.phases <= -c.zeroIndex) continue; // the ends
        const double v = kind == Kind::Step   ? row.step
                         : kind == Kind::Soft ? row.softStep
                                              : row.ramp;
        if (!std::isnan(v)) s.constraints.push_back({StepConstraint::Value, row.m, v});
    }
    switch (kind)
    {
    case Kind::Step:
        s.constraints.push_back({StepConstraint::Value, c.stepCrossing, 0.5});
        s.constraints.push_back({StepConstraint::Value, c.stepPeakAt, c.stepPeak});
        s.constraints.push_back({StepConstraint::Slope, c.stepPeakAt, 0.0});
        s.constraints.push_back({StepConstraint::Value, c.stepSettle, 1.0 + kSettleBand});
        if (dipAt < 0.0)
        {
            s.constraints.push_back({StepConstraint::Value, dipAt, c.stepDip});
            s.constraints.push_back({StepConstraint::Slope, dipAt, 0.0});
        }
        break;
    case Kind::Soft:
        s.constraints.push_back({StepConstraint::Value, c.softCrossing, 0.5});
        break;
    case Kind::Ramp:
        // Normalised to end at exactly 1.
        s.constraints.push_back({StepConstraint::Value, s.rampSpan, 1.0});
        break;
    }
}

struct Designed
{
    std::vector<float> table;
    StepDesign design;
    bool ok = false;
    double dipAt = 0.0;
};

std::vector<float> sampleTable(const StepDesign& d, const StepClassTargets& c, bool& endsOk)
{
    std::vector<float> t(c.length);
    for (int32_t i = 0; i < c.length; ++i)
        t[i] = static_cast<float>(d.curve((i - c.zeroIndex) / static_cast<double>(c.phases)));
    // The ends are exact by construction (the impulse has no support there); store them exactly.
    endsOk = std::fabs(t[0]) < 1e-9 && std::fabs(t[c.length - 1] - 1.0) < 1e-6;
    t[0] = 0.0f;
    t[c.length - 1] = 1.0f;
    return t;
}

// A bound that the curve (or its slope) must respect over a time range: the stated maxima,
// minima and bands, and the monotone stretches of the steps.
struct CurveBound
{
    double from, to;
    double low, high;
    bool linear; // the bound applies to curve - t / span (the ramp's distance from its line)
    bool slope;  // the bound applies to the derivative
};

std::vector<CurveBound> boundsFor(const StepClassTargets& c, Kind kind, double span)
{
    const double before = -c.zeroIndex / static_cast<double>(c.phases);
    const double inf = 1e9;
    // A small margin inside each stated limit, so that the float tables keep them.
    switch (kind)
    {
    case Kind::Step:
        return {{before, 0.0, c.stepDip - 2e-6, inf, false, false},
                {before, c.stepPeakAt - 0.1, -inf, c.stepPeak - 2e-5, false, false},
                {c.stepPeakAt - 0.1, c.stepPeakAt + 0.1, -inf, c.stepPeak + 2e-6, false, false},
                {c.stepPeakAt + 0.1, span, -inf, c.stepPeak - 2e-5, false, false},
                {c.stepSettle + 0.002, span, 1.0 - kSettleBand + 3e-4, 1.0 + kSettleBand - 3e-4,
                 false, false}};
    case Kind::Soft:
        return {{before, span, -inf, kSoftStepMaximum - 3e-4, false, false},
                {before, -0.5, -0.03, 0.03, false, false}};
    case Kind::Ramp:
        return {{before, span, kRampFloor + 1e-4, inf, false, false},
                {3.0, span, -kRampLinearity + 5e-5, kRampLinearity - 5e-5, true, false}};
    }
    return {};
}

Designed designTable(const StepClassTargets& c, Kind kind, const StepDesignSpec& base,
                     TailHold hold)
{
    Designed r;
    StepDesignSpec s = base;
    double dipAt = 1.0; // none yet
    // The dip's position is not stated: design without it, find where the curve dips, pin the
    // stated depth there, and repeat until the position settles.
    const int passes = kind == Kind::Step ? 8 : 1;
    for (int pass = 0; pass < passes; ++pass)
    {
        addConstraints(s, c, kind, dipAt, hold);
        if (!r.design.solve(s)) return r;
        if (kind != Kind::Step) break;
        double best = 0.0, at = -1.0;
        for (double t = -6.0; t < 0.0; t += 1.0 / 512.0)
        {
            const double v = r.design.curve(t);
            if (v < best)
            {
                best = v;
                at = t;
            }
        }
        if (std::fabs(at - dipAt) < 1.0 / 1024.0) break;
        dipAt = at;
    }
    r.dipAt = dipAt;

    // Bounds: wherever the curve leaves one, pin it to the bound with a flat touch at the worst
    // point of that excursion, and solve again.
    const double span = (c.length - 1 - c.zeroIndex) / static_cast<double>(c.phases);
    const double first = -c.zeroIndex / static_cast<double>(c.phases);
    const std::vector<CurveBound> bounds = boundsFor(c, kind, span);
    const double dt = 1.0 / 64.0;
    const int pinIterations = std::getenv("STEP_NOPIN") ? 0 : 40;
    for (int iteration = 0; iteration < pinIterations; ++iteration)
    {
        int added = 0;
        for (const CurveBound& b : bounds)
        {
            double worst = 0.0, worstT = 0.0, worstBound = 0.0;
            auto pin = [&]()
            {
                if (worst <= 0.0) return;
                bool near = false;
                for (const StepConstraint& k : s.constraints)
                    if (k.kind != StepConstraint::Total && std::fabs(k.t - worstT) < 0.1)
                        near = true;
                if (!near)
                {
                    s.constraints.push_back({StepConstraint::Value, worstT, worstBound});
                    s.constraints.push_back(
                        {StepConstraint::Slope, worstT, b.linear ? 1.0 / span : 0.0});
                    ++added;
                }
                worst = 0.0;
            };
            for (double t = std::max(first, b.from); t <= std::min(span, b.to); t += dt)
            {
                const double line = b.linear ? t / span : 0.0;
                const double v = r.design.curve(t) - line;
                double excess = 0.0, bound = 0.0;
                if (v > b.high + 1e-7)
                {
                    excess = v - b.high;
                    bound = b.high + line;
                }
                else if (v < b.low - 1e-7)
                {
                    excess = b.low - v;
                    bound = b.low + line;
                }
                if (excess <= 0.0)
                {
                    pin();
                    continue;
                }
                if (excess > worst)
                {
                    worst = excess;
                    worstT = t;
                    worstBound = bound;
                }
            }
            pin();
        }
        if (std::getenv("STEP_TRACE"))
            std::fprintf(stderr, "iteration %d: %d pins\n", iteration, added);
        if (added == 0) break;
        if (!r.design.solve(s)) return r;
    }

    bool endsOk = false;
    r.table = sampleTable(r.design, c, endsOk);
    r.ok = endsOk;
    return r;
}

// Largest spectrum magnitude of the impulse between f0 and f1 (cycles per sample), in dB.
double worstResponseDb(const StepDesign& d, double f0, double f1)
{
    double worst = 0.0;
    for (double f = f0; f <= f1; f += 0.0025) worst = std::max(worst, d.response(f));
    return 20.0 * std::log10(std::max(worst, 1e-30));
}

void reportResponse(const char* name, const StepDesign& d, int32_t rateClass)
{
    // Components above half the rate fold back; those that fold below 20 kHz at the class's
    // lowest common rate are the audible ones.
    const double rate = rateClass == 1 ? 44100.0 : rateClass == 2 ? 48000.0 : 96000.0;
    const double audibleFold = 1.0 - 20000.0 / rate;
    std::printf("    %-5s |H| at 0.45 %7.1f dB, 0.5 %7.1f dB; worst 0.5..1.5 %7.1f dB; worst "
                "folding below 20 kHz at %.0f Hz (%.3f..%.3f) %7.1f dB\n",
                name, 20 * std::log10(d.response(0.45)), 20 * std::log10(d.response(0.5)),
                worstResponseDb(d, 0.5, 1.5), rate, audibleFold, 1.0 + 20000.0 / rate,
                worstResponseDb(d, audibleFold, 1.0 + 20000.0 / rate));
}

void printShape(const StepClassTargets& c, const StepTableShape& s)
{
    std::printf("  class %d (P %d, L %d, Z %d)\n", c.rateClass, c.phases, c.length, c.zeroIndex);
    std::printf("    step: crosses 0.5 at %.3f (stated %.2f), peak %.4f (%.4f) at %.3f (%.2f), dip "
                "%.4f (%.4f), within 0.01 from %.3f (%.1f)\n",
                s.stepCrossing, c.stepCrossing, s.stepPeak, c.stepPeak, s.stepPeakAt, c.stepPeakAt,
                s.stepDip, c.stepDip, s.stepSettle, c.stepSettle);
    std::printf("    soft: crosses 0.5 at %.3f (stated %.2f), maximum %.5f (at most %.4f)\n",
                s.softCrossing, c.softCrossing, s.softMaximum, kSoftStepMaximum);
    std::printf("    ramp: minimum %.6f (at least %.4f), linear within %.6f from Z + 3P (%.4f)\n",
                s.rampMinimum, kRampFloor, s.rampLinearity, kRampLinearity);
    std::printf("    telling values: worst error %.2e; ends exact: %s\n", s.worstRowError,
                s.endsExact ? "yes" : "NO");
}

bool shapeHolds(const StepClassTargets& c, const StepTableShape& s)
{
    const double step = 1.0 / c.phases;
    return std::fabs(s.stepCrossing - c.stepCrossing) <= 0.005 + step &&
           std::fabs(s.stepPeak - c.stepPeak) <= 5e-5 &&
           std::fabs(s.stepPeakAt - c.stepPeakAt) <= 0.02 &&
           std::fabs(s.stepDip - c.stepDip) <= 5e-5 &&
           std::fabs(s.stepSettle - c.stepSettle) <= 0.05 &&
           std::fabs(s.softCrossing - c.softCrossing) <= 0.005 + step &&
           s.softMaximum <= kSoftStepMaximum && s.rampMinimum >= kRampFloor &&
           s.rampLinearity <= kRampLinearity && s.worstRowError <= 1e-6 && s.endsExact;
}

bool writeClass(const std::string& dir, const StepClassTargets& c, const std::vector<float>* t[3])
{
    const std::string path = dir + "/OscillatorStepTables" + std::to_string(c.rateClass) + ".cpp";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f,
                 "// Generated by tools/oscillator_steps: the class-%d step tables (P %d, L %d, "
                 "Z %d).\n// Do not edit; run the tool to regenerate.\n"
                 "#include \"dsp/voice/OscillatorStepTables.h\"\n",
                 c.rateClass, c.phases, c.length, c.zeroIndex);
    const char* names[3] = {"kOscStep", "kOscSoftStep", "kOscRamp"};
    for (int k = 0; k < 3; ++k)
    {
        std::fprintf(f, "\nconst float %s%d[kOscStepLength%d] = {\n", names[k], c.rateClass,
                     c.rateClass);
        const std::vector<float>& v = *t[k];
        for (size_t i = 0; i < v.size(); ++i)
        {
            // Shortest decimal that reads back as the same float.
            char text[32];
            for (int digits = 1; digits <= 9; ++digits)
            {
                std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v[i]));
                if (std::strtof(text, nullptr) == v[i]) break;
            }
            std::fprintf(f, "%s%s", text, (i + 1) % 12 == 0 || i + 1 == v.size() ? ",\n" : ",");
        }
        std::fprintf(f, "};\n");
    }
    return std::fclose(f) == 0;
}

int tune(int argc, char** argv)
{
    if (argc < 4) return 2;
    const int cls = std::atoi(argv[2]);
    const std::string kindText = argv[3];
    const Kind kind = kindText == "step"   ? Kind::Step
                      : kindText == "soft" ? Kind::Soft
                                           : Kind::Ramp;
    const StepClassTargets& c = stepClassTargets().at(cls - 1);
    StepDesignSpec s = baseSpec(c, kind);
    TailHold hold = tailHold(c, kind);
    for (int i = 4; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i];
        const double v = std::atof(argv[i + 1]);
        if (key == "knots") s.knotsPerSample = v;
        if (key == "stopStart") s.stopStart = v;
        if (key == "stopFull") s.stopFull = v;
        if (key == "alpha") s.timeAlpha = v;
        if (key == "centre") s.timeCentre = v;
        if (key == "width") s.timeWidth = v;
        if (key == "rough") s.roughness = v;
        if (key == "first") s.firstKnot = v;
        if (key == "last") s.lastKnot = v;
        if (key == "hold") hold.weight = v;
        if (key == "head") hold.headEnd = v;
        if (key == "tail") hold.tailStart = v;
    }
    Designed d = designTable(c, kind, s, hold);
    std::printf("class %d %s: solved %s, dip at %.3f\n", cls, kindName(kind), d.ok ? "ok" : "NO",
                d.dipAt);
    if (d.table.empty()) return 1;
    reportResponse(kindName(kind), d.design, cls);
    // Measure the table alone through a shape record with the other two tables as plain steps.
    const StepTableShape shape =
        measureStepTables(c, d.table.data(), d.table.data(), d.table.data());
    printShape(c, shape);
    {
        const double rate = cls == 1 ? 44100.0 : cls == 2 ? 48000.0 : 96000.0;
        const double fold = worstResponseDb(d.design, 1.0 - 20000.0 / rate, 1.0 + 20000.0 / rate);
        bool holds = d.ok;
        double rowError = 0.0;
        for (const StepTellingRow& row : c.rows)
        {
            const double want = kind == Kind::Step   ? row.step
                                : kind == Kind::Soft ? row.softStep
                                                     : row.ramp;
            rowError = std::max(
                rowError,
                std::fabs(d.table[stepRowIndex(row.m, c.length, c.zeroIndex, c.phases)] - want));
        }
        holds = holds && rowError <= 1e-6;
        if (kind == Kind::Step)
            holds = holds &&
                    std::fabs(shape.stepCrossing - c.stepCrossing) <= 0.005 + 1.0 / c.phases &&
                    std::fabs(shape.stepPeak - c.stepPeak) <= 5e-5 &&
                    std::fabs(shape.stepPeakAt - c.stepPeakAt) <= 0.02 &&
                    std::fabs(shape.stepDip - c.stepDip) <= 5e-5 &&
                    std::fabs(shape.stepSettle - c.stepSettle) <= 0.05;
        if (kind == Kind::Soft)
            holds = holds &&
                    std::fabs(shape.stepCrossing - c.softCrossing) <= 0.005 + 1.0 / c.phases &&
                    shape.softMaximum <= kSoftStepMaximum;
        if (kind == Kind::Ramp)
            holds =
                holds && shape.rampMinimum >= kRampFloor && shape.rampLinearity <= kRampLinearity;
        std::printf("RESULT %d %.2f\n", holds ? 1 : 0, fold);
    }
    for (double f = 0.05; f < 1.6; f += 0.05)
        std::printf("  |H(%.2f)| %7.1f dB\n", f, 20 * std::log10(d.design.response(f)));
    for (double m : {-4.0, -3.0, -2.0, -1.5, -1.0, -0.5, 0.0,  0.5,  1.0,  1.5,
                     2.0,  3.0,  4.0,  5.0,  6.0,  8.0,  10.0, 12.0, 16.0, 20.0})
        std::printf("  %6.2f %10.6f %10.6f\n", m, d.design.curve(m),
                    kind == Kind::Ramp
                        ? d.design.curve(m) - m / ((c.length - 1 - c.zeroIndex) / double(c.phases))
                        : d.design.impulse(m));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--tune") == 0) return tune(argc, argv);
    std::string writeDir;
    if (argc >= 3 && std::strcmp(argv[1], "--write") == 0) writeDir = argv[2];

    bool allHold = true;
    std::printf("Oscillator step tables: property report\n");
    for (const StepClassTargets& c : stepClassTargets())
    {
        Designed d[3];
        const Kind kinds[3] = {Kind::Step, Kind::Soft, Kind::Ramp};
        for (int k = 0; k < 3; ++k)
        {
            d[k] = designTable(c, kinds[k], baseSpec(c, kinds[k]), tailHold(c, kinds[k]));
            if (!d[k].ok)
            {
                std::printf("class %d %s: design failed\n", c.rateClass, kindName(kinds[k]));
                return 1;
            }
        }
        const StepTableShape shape =
            measureStepTables(c, d[0].table.data(), d[1].table.data(), d[2].table.data());
        printShape(c, shape);
        for (int k = 0; k < 3; ++k) reportResponse(kindName(kinds[k]), d[k].design, c.rateClass);
        const bool holds = shapeHolds(c, shape);
        std::printf("    all properties hold: %s\n", holds ? "yes" : "NO");
        allHold = allHold && holds;
        if (!writeDir.empty())
        {
            const std::vector<float>* tables[3] = {&d[0].table, &d[1].table, &d[2].table};
            if (!writeClass(writeDir, c, tables))
            {
                std::printf("cannot write to %s\n", writeDir.c_str());
                return 1;
            }
        }
    }
    return allHold ? 0 : 1;
}
