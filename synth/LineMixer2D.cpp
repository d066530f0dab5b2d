/*
 * Places a mixer point among three discs centred on the corners of a unit triangle, and converts
 * between the point, its distances to the three centres and three arc positions kept as mix
 * values. The members share point_ and distance_: pointOnMixerArc reads its radius from distance_
 * and writes point_, and arcPositionOfPoint inverts it from point_, so whatever moves the point
 * must refresh both before positions are asked for. The switch handlers pack the three line
 * switches into one state and choose a centre, an arc or the middle from it.
 */
#include "synth/LineMixer2D.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPiOver3 = 1.0471975511965976;
constexpr double kPiOver6 = 0.5235987755982988;

double lowerCentreY()
{
    // Computed once; 1 - cos(π/6) ≈ 0.134 puts both lower centres one unit from the top centre
    // (0.5, 1): dx 0.5, dy 0.866. The three centres therefore form an equilateral triangle of side
    // 1.
    static const double y = 1.0 - std::cos(kPiOver6);
    return y;
}

double clampUnit(double v)
{
    // NaN goes to the middle, 0.5, rather than to an edge.
    return std::isnan(v) ? 0.5 : std::clamp(v, 0.0, 1.0);
}

// asin and acos of a ratio that rounding can push just past -1..1.
double safeAsin(double c)
{
    return std::asin(std::clamp(c, -1.0, 1.0));
}

double safeAcos(double c)
{
    return std::acos(std::clamp(c, -1.0, 1.0));
}
} // namespace

void LineMixer2D::reset()
{
    // These distances are set directly, not measured from (0.5, 0.5).
    point_ = {0.5, 0.5};
    distance_[0] = 0.0;
    distance_[1] = 1.0;
    distance_[2] = 1.0;
}

LineMixer2D::Point LineMixer2D::centre(int32_t line)
{
    // Any value other than 1 or 2, out-of-range ones included, gives the top centre.
    if (line == 1) return {1.0, lowerCentreY()};
    if (line == 2) return {0.0, lowerCentreY()};
    return {0.5, 1.0};
}

double LineMixer2D::distanceTo(int32_t line) const
{
    const Point c = centre(line);
    const double dx = point_.x - c.x;
    const double dy = point_.y - c.y;
    return limited(std::sqrt(dx * dx + dy * dy));
}

double LineMixer2D::computeLineDistances(double x, double y)
{
    point_ = {x, y};
    for (int32_t k = 0; k < 3; ++k) distance_[k] = distanceTo(k);
    return distance_[2];
}

void LineMixer2D::constrainMixerPoint(float& xf, float& yf)
{
    const double r2 = kRadius * kRadius;
    const Point c1 = centre(0);
    const Point c2 = centre(1);
    const Point c3 = centre(2);
    // The point is first kept inside the box spanned by the centres: x from 0 to 1, y from 0 to 1,
    // with NaN going to 0.5.
    double x = std::isnan(xf) ? 0.5 : std::clamp(static_cast<double>(xf), c3.x, c2.x);
    double y = std::isnan(yf) ? 0.5 : std::clamp(static_cast<double>(yf), 0.0, c1.y);
    auto inside = [&](const Point& c)
    { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r2; };
    // All three tests use the box-clamped point before any move, so a disc is corrected only if
    // that point lay outside it.
    const bool in1 = inside(c1);
    const bool in2 = inside(c2);
    const bool in3 = inside(c3);
    // Each disc the point lies outside moves it onto that disc's edge, in turn. A point low at
    // a side can end a little outside another disc: its distance there reads as the full radius
    // (the limit rule), so that line is simply silent.
    if (!(in1 && in2 && in3))
    {
        // Outside the top disc, y drops onto that disc's lower edge at the same x; at a full
        // radius or more from it, y becomes the centre height.
        if (!in1)
        {
            const double dx = x - c1.x;
            y = r2 - dx * dx > 0.0 ? c1.y - std::sqrt(r2 - dx * dx) : c1.y;
        }
        if (!in2)
        {
            // Outside the right disc, x slides left onto its edge at the y found above.
            const double m = r2 - (y - c2.y) * (y - c2.y);
            x = m > 0.0 ? c2.x - std::sqrt(m) : c2.x;
        }
        if (!in3)
        {
            // Outside the left disc, x slides right onto its edge, using the same y and running
            // after the right-disc move.
            const double m = r2 - (y - c3.y) * (y - c3.y);
            x = m > 0.0 ? c3.x + std::sqrt(m) : c3.x;
        }
    }
    xf = static_cast<float>(x);
    yf = static_cast<float>(y);
}

void LineMixer2D::pointOnMixerArc(int32_t arc, float tf, double& x, double& y)
{
    if (arc < 0 || arc > 2) arc = 0;
    const double t = std::isnan(tf) ? 0.5 : static_cast<double>(tf);
    // The radius comes from shared state, so writing distance_[radiusLine(arc)] beforehand chooses
    // the circle the arc lies on.
    const double r = distance_[radiusLine(arc)];
    // e is the angle at a vertex of a triangle with sides r, 1, 1, since 1 = r² + 1 - 2r·cos e.
    // span = 2e - π/3 is the angle left once π/3 is taken off. For r = 1, e = π/3 and span = π/3.
    const double e = safeAcos(r / 2.0);
    const double span = 2.0 * e - kPiOver3;
    const Point c = centre(radiusLine(arc));
    if (arc == 0)
    {
        // t = 1 gives s = 0 and t = 0 gives s = span. With r = 1 and c at (0, 0.134), t = 1 lands
        // on (1, 0.134) and t = 0 on (0.5, 1).
        const double s = span * (1.0 - t);
        // s is negative only when span is, meaning r > √3 and e < π/6; those points lie below the
        // centre.
        if (s < 0.0)
        {
            const double a = e - s;
            x = c.x + r * std::cos(a);
            y = c.y - r * std::sin(a);
        }
        else
        {
            const double a = s - e + kPiOver3;
            x = c.x + r * std::cos(a);
            y = c.y + r * std::sin(a);
        }
    }
    else if (arc == 1)
    {
        // With r = 1, p runs from π/6 at t = 0 to -π/6 at t = 1. x therefore moves from c.x + 0.5
        // to c.x - 0.5, passing directly under the centre at t = 0.5.
        const double p = e - kPiOver6 - span * t;
        x = c.x + r * std::sin(p);
        y = c.y - r * std::cos(p);
    }
    else
    {
        const double s = span * t;
        // Arc 0 mirrored about the vertical, with t not reversed.
        const double a = s < 0.0 ? e - s : s - e + kPiOver3;
        x = c.x - r * std::cos(a);
        y = c.y + r * std::sin(a);
    }
    // Coordinates past the unit square are clamped, so the stored point can lie off the arc.
    x = clampUnit(x);
    y = clampUnit(y);
    point_ = {x, y};
    const int32_t first = arc;            // arc 0: lines 1, 2; arc 1: 2, 3; arc 2: 3, 1
    const int32_t second = (arc + 1) % 3; // zero-based line indices
    // Only the two lines named here are re-measured from the new point; the third distance is left
    // as it was.
    distance_[first] = distanceTo(first);
    distance_[second] = distanceTo(second);
}

float LineMixer2D::arcPositionOfPoint(int32_t arc) const
{
    if (arc < 0 || arc > 2) return -1.0f;
    const double r = distance_[radiusLine(arc)];
    // !(r > 0) also rejects NaN. Every caller here treats -1 as "no position".
    if (!(r > 0.0)) return -1.0f;
    const double e = safeAcos(r / 2.0);
    const double span = 2.0 * e - kPiOver3;
    // A zero span (r = √3) would divide by zero.
    if (span == 0.0) return -1.0f;
    const double x = point_.x;
    const double y = point_.y;
    double result = -1.0;
    if (arc == 0)
    {
        const Point c3 = centre(2);
        // This inverts pointOnMixerArc's arc 0 around the lower-left centre. Example with r = 1
        // and point (0.5, 1): c = 0.5, g = π/3, result 0. A point exactly at the centre's height,
        // or below it with x under 0.00001, gives -1.
        if (y > c3.y)
        {
            const double c = (x - c3.x) / r;
            const double g = c < 1.0 ? safeAcos(c) : 0.0;
            result = 1.0 - (g + e - kPiOver3) / span;
        }
        else if (y < c3.y && x >= 0.00001)
        {
            const double g = safeAcos((x - c3.x) / r);
            result = 1.0 - (e - kPiOver3 - g) / span;
        }
    }
    else if (arc == 1)
    {
        const Point c1 = centre(0);
        // This is the signed angle from straight below the top centre. With r = 1, the point (1,
        // 0.134) gives s = π/6 and result 0, and (0.5, 0) gives s = 0 and result 0.5.
        const double s = x >= c1.x ? safeAsin((x - c1.x) / r) : -safeAsin((c1.x - x) / r);
        result = (e - kPiOver6 - s) / span;
    }
    else
    {
        const Point c2 = centre(1);
        // This is the mirror of arc 0 about the lower-right centre, with t not reversed; the same
        // edge cases give -1.
        if (y > c2.y)
        {
            const double c = (c2.x - x) / r;
            const double g = c < 1.0 ? safeAcos(c) : 0.0;
            result = (g + e - kPiOver3) / span;
        }
        else if (y < c2.y && x <= 0.99999)
        {
            const double g = safeAcos((c2.x - x) / r);
            result = (e - kPiOver3 - g) / span;
        }
    }
    return std::isfinite(result) ? static_cast<float>(result) : -1.0f;
}

namespace
{
bool isOn(float v)
{
    return v >= 0.5f;
}
} // namespace

void LineMixer2D::lineSwitchesChanged(const float on[3], Stored& s)
{
    const int32_t state = (isOn(on[0]) ? 4 : 0) | (isOn(on[1]) ? 2 : 0) | (isOn(on[2]) ? 1 : 0);
    // For one lit line, the point goes to that line's centre and the other distances become 1. The
    // lit line's distance and point_ stay unchanged.
    auto corner = [&](int32_t line, float m12, float m23, float m31)
    {
        const Point c = centre(line);
        s.x = static_cast<float>(c.x);
        s.y = static_cast<float>(c.y);
        for (int32_t k = 0; k < 3; ++k)
            if (k != line) distance_[k] = 1.0;
        s.mix[0] = m12;
        s.mix[1] = m23;
        s.mix[2] = m31;
    };
    auto arc = [&](int32_t n, float m12, float m23, float m31)
    {
        // For two lit lines, the radius is reset to 1 and the point goes to the middle of the arc:
        // state 3 uses arc 1, 5 uses arc 2 and 6 uses arc 0.
        distance_[radiusLine(n)] = 1.0;
        double x = 0.0;
        double y = 0.0;
        pointOnMixerArc(n, 0.5f, x, y);
        s.x = static_cast<float>(x);
        s.y = static_cast<float>(y);
        s.mix[0] = m12;
        s.mix[1] = m23;
        s.mix[2] = m31;
    };
    switch (state)
    {
    case 0:
        s.x = s.y = 0.5f;
        for (int32_t k = 0; k < 3; ++k)
        {
            distance_[k] = 0.5;
            s.mix[k] = 0.5f;
        }
        break;
    case 1:
        corner(2, 0.5f, 1.0f, 0.0f);
        break;
    case 2:
        corner(1, 1.0f, 0.0f, 0.5f);
        break;
    case 3:
        arc(1, 1.0f, 0.5f, 0.0f);
        break;
    case 4:
        corner(0, 0.0f, 0.5f, 1.0f);
        break;
    case 5:
        arc(2, 0.0f, 1.0f, 0.5f);
        break;
    case 6:
        arc(0, 0.5f, 0.0f, 1.0f);
        break;
    default:
        // With all lines on, the distances are measured from the middle, not set.
        s.x = s.y = 0.5f;
        computeLineDistances(0.5, 0.5);
        for (int32_t k = 0; k < 3; ++k) s.mix[k] = 0.5f;
        break;
    }
}

void LineMixer2D::snapToArc(int32_t arc, float& x, float& y, float& position)
{
    const float t = arcPositionOfPoint(arc);
    // The radius is reset to kDistanceLimit, so the position found on the old radius is reapplied
    // on the new one.
    distance_[radiusLine(arc)] = kDistanceLimit;
    // Where no position can be given the point goes to the middle of the arc.
    double px = 0.0;
    double py = 0.0;
    pointOnMixerArc(arc, t >= 0.0f ? t : 0.5f, px, py);
    x = static_cast<float>(px);
    y = static_cast<float>(py);
    // point_ is taken from the float results so that it matches exactly what the caller stores.
    point_ = {static_cast<double>(x), static_cast<double>(y)};
    // A position of exactly 0, like -1, leaves the stored mix alone.
    if (t > 0.0f) position = t;
}

void LineMixer2D::moveMixerPoint(float& x, float& y, float mix[3], const float on[3])
{
    constrainMixerPoint(x, y);
    computeLineDistances(x, y);
    const int32_t state = (isOn(on[0]) ? 4 : 0) | (isOn(on[1]) ? 2 : 0) | (isOn(on[2]) ? 1 : 0);
    // Unlike lineSwitchesChanged's corner, this also sets point_ and uses kDistanceLimit.
    auto corner = [&](int32_t line)
    {
        const Point c = centre(line);
        x = static_cast<float>(c.x);
        y = static_cast<float>(c.y);
        point_ = {static_cast<double>(x), static_cast<double>(y)};
        for (int32_t k = 0; k < 3; ++k)
            if (k != line) distance_[k] = kDistanceLimit;
    };
    switch (state)
    {
    case 0:
        x = y = 0.5f;
        point_ = {0.5, 0.5};
        for (int32_t k = 0; k < 3; ++k)
        {
            distance_[k] = kDistanceLimit;
            mix[k] = 0.5f;
        }
        break;
    case 1:
        corner(2);
        mix[0] = 0.5f;
        mix[1] = 1.0f;
        break;
    case 2:
        corner(1);
        mix[0] = 1.0f;
        mix[2] = 0.5f;
        break;
    // For two lit lines, the mix of the arc between them follows the snapped point, while the
    // other mixes get fixed values.
    case 3:
        mix[0] = 1.0f;
        snapToArc(1, x, y, mix[1]);
        break;
    case 4:
        corner(0);
        mix[0] = 1.0f;
        mix[1] = 0.5f;
        mix[2] = 1.0f;
        break;
    case 5:
        mix[0] = 1.0f;
        mix[1] = 1.0f;
        snapToArc(2, x, y, mix[2]);
        break;
    case 6:
        snapToArc(0, x, y, mix[0]);
        mix[2] = 1.0f;
        break;
    default:
        // With all lines on, the point stays where constraining left it, and each mix changes only
        // where a positive position exists.
        for (int32_t arc = 0; arc < 3; ++arc)
        {
            const float t = arcPositionOfPoint(arc);
            if (t > 0.0f) mix[arc] = t;
        }
        break;
    }
}

void LineMixer2D::arcPositionChanged(int32_t arc, float value, const float on[3], Stored& s)
{
    if (arc < 0 || arc > 2) return;
    const int32_t first = arc;
    const int32_t second = (arc + 1) % 3;
    const int32_t third = (arc + 2) % 3;
    // Both lines the arc joins must be on; otherwise nothing changes.
    if (!isOn(on[first]) || !isOn(on[second])) return;
    double x = 0.0;
    double y = 0.0;
    pointOnMixerArc(arc, value, x, y);
    s.x = static_cast<float>(x);
    s.y = static_cast<float>(y);
    for (int32_t n = 0; n < 3; ++n)
    {
        // The moved arc's mix is always refreshed, and the other two only when the third line is
        // on too.
        if (n != arc && !isOn(on[third])) continue;
        const float t = arcPositionOfPoint(n);
        if (t > 0.0f) s.mix[n] = t;
    }
}

int32_t LineMixer2D::presetForSwitches(const float on[3], Stored& s)
{
    // Returns how many lines are on. For two lit lines, it sets the unlit line's distance to 1 and
    // keeps the mix of the arc between the lit lines.
    const int32_t state = (isOn(on[0]) ? 4 : 0) | (isOn(on[1]) ? 2 : 0) | (isOn(on[2]) ? 1 : 0);
    switch (state)
    {
    case 0:
        distance_[0] = distance_[1] = distance_[2] = 0.5;
        s.mix[0] = s.mix[1] = s.mix[2] = 0.5f;
        return 0;
    case 1:
        distance_[0] = distance_[1] = 1.0;
        distance_[2] = 0.0;
        s.mix[0] = 0.5f;
        s.mix[1] = 1.0f;
        s.mix[2] = 0.0f;
        return 1;
    case 2:
        distance_[0] = distance_[2] = 1.0;
        distance_[1] = 0.0;
        s.mix[0] = 1.0f;
        s.mix[1] = 0.0f;
        return 1;
    case 3:
        distance_[0] = 1.0;
        s.mix[0] = 1.0f;
        s.mix[2] = 0.0f;
        return 2;
    case 4:
        distance_[1] = distance_[2] = 1.0;
        distance_[0] = 0.0;
        s.mix[0] = 0.0f;
        s.mix[1] = 0.5f;
        s.mix[2] = 1.0f;
        return 1;
    case 5:
        distance_[1] = 1.0;
        s.mix[0] = 0.0f;
        s.mix[1] = 1.0f;
        return 2;
    case 6:
        distance_[2] = 1.0;
        s.mix[1] = 0.0f;
        s.mix[2] = 1.0f;
        return 2;
    // With all lines on, nothing is changed.
    default:
        return 3;
    }
}

void LineMixer2D::lineAmountChanged(int32_t line, float value, const float on[3], Stored& s)
{
    if (line < 0 || line > 2) return;
    // The preset values are set first, and the amount is then applied on top of them.
    const int32_t linesOn = presetForSwitches(on, s);
    // The amount counts only for a lit line with another line lit; unlike isOn, exactly 0.5 is not
    // lit here. The distance is 1 - value, so 0.25 gives 0.75.
    if (on[line] > 0.5f && linesOn > 1 && !std::isnan(value))
        distance_[line] = 1.0 - std::clamp(static_cast<double>(value), 0.0, 1.0);
    // The arc centred on the line: line 1 -> arc 1 at MIXER_2_3, line 2 -> arc 2 at MIXER_3_1,
    // line 3 -> arc 0 at MIXER_1_2.
    const int32_t arc = line == 0 ? 1 : line == 1 ? 2 : 0;
    double x = 0.0;
    double y = 0.0;
    // The point is placed at the arc's stored mix on the new radius, then moveMixerPoint
    // constrains it and refreshes the mixes.
    pointOnMixerArc(arc, s.mix[arc], x, y);
    s.x = static_cast<float>(x);
    s.y = static_cast<float>(y);
    moveMixerPoint(s.x, s.y, s.mix, on);
}
