// LineMixer2D: the plane in which one point blends the three sound lines.
//
// Each line owns a centre at a corner of an equilateral triangle of side 1 (line 1 at the top,
// line 2 at the lower right, line 3 at the lower left); the point stays inside the intersection
// of the three unit discs around the corners, and a line's amount is 1 minus the distance from the
// point to its centre. With one line off the point runs on the arc between the other two, centred
// on the line that is off. Arc 0 joins lines 1 and 2 around line 3, arc 1 lines 2 and 3 around
// line 1, arc 2 lines 3 and 1 around line 2; an arc position is 0 at its first line and 1 at its
// second. The synth object keeps one and drives it from the mixer ids; nothing here allocates.
#pragma once

#include <cstdint>

class LineMixer2D
{
public:
    static constexpr double kRadius = 1.0;
    // A distance above this limit reads as the full radius.
    static constexpr double kDistanceLimit = 0.99999;

    struct Point
    {
        double x;
        double y;
    };

    LineMixer2D() { reset(); }
    // The point (0.5, 0.5) with distances 0, 1, 1, as after initialisation.
    void reset();

    static Point centre(int32_t line);

    // Stores the point and recomputes all three distances; answers the third.
    double computeLineDistances(double x, double y);
    // Moves a point toward the allowed region, in place: clamped into the unit square, then onto
    // the edge of each disc it lies outside (the one around line 1 fixes y; then line 2's, then
    // line 3's fix x, the last standing). A point low at a side may end a little outside a disc.
    // NaN reads as 0.5.
    static void constrainMixerPoint(float& x, float& y);
    // The point at position t of an arc; stores it and recomputes the distances of the arc's two
    // end lines (the radius line's distance, which is the arc's radius, stays).
    void pointOnMixerArc(int32_t arc, float t, double& x, double& y);
    // The stored point's position on an arc, or -1 where none can be given.
    float arcPositionOfPoint(int32_t arc) const;

    // The stored settings the reactions read and write: the point (MIXER_0_X, MIXER_0_Y) and
    // the arc positions (MIXER_1_2, MIXER_2_3, MIXER_3_1).
    struct Stored
    {
        float x, y;
        float mix[3];
    };
    // Places the point and sets distances and arc positions for a state of the line switches
    // (a line is on from 0.5 up).
    void lineSwitchesChanged(const float on[3], Stored& s);
    // A point that was moved: kept in the region, snapped to the arc or corner that the switches
    // allow, with the arc positions written (never a negative one).
    void moveMixerPoint(float& x, float& y, float mix[3], const float on[3]);
    // An arc position set by the user: moves the point along arc `arc` when both of its lines
    // are on, then writes the positions the switches allow.
    void arcPositionChanged(int32_t arc, float value, const float on[3], Stored& s);
    // The amount of line k (0..2) set by the user.
    void lineAmountChanged(int32_t line, float value, const float on[3], Stored& s);

    double distance(int32_t line) const { return distance_[line >= 0 && line < 3 ? line : 0]; }
    void setDistance(int32_t line, double d)
    {
        if (line >= 0 && line < 3) distance_[line] = d;
    }
    const double* distances() const { return distance_; }
    Point point() const { return point_; }
    void setPoint(double x, double y) { point_ = {x, y}; }

private:
    static double limited(double d) { return d > kDistanceLimit ? kRadius : d; }
    double distanceTo(int32_t line) const;
    // The radius line of an arc: line 3 for arc 0, line 1 for arc 1, line 2 for arc 2.
    static int32_t radiusLine(int32_t arc) { return arc == 0 ? 2 : arc == 1 ? 0 : 1; }
    void snapToArc(int32_t arc, float& x, float& y, float& position);
    int32_t presetForSwitches(const float on[3], Stored& s);

    Point point_{};
    double distance_[3] = {};
};
