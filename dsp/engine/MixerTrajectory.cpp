/*
 * Moves the mixer positions of kPoints points once per block by the chosen trajectory type, then
 * publishes each x,y pair as one atomic 64-bit word that position reads. A logistic-map generator,
 * step, drives the random choices, and filtered_ smooths its values. The walk, circle and bounce
 * types move only point 0, and only while voice 0 is assigned. Drawn paths move each assigned
 * point along its own path, starting from its voice's trigger. setType returns every point to its
 * start, while setPoint and setRandom only store values that the next update uses.
 */
#include "dsp/engine/MixerTrajectory.h"

#include "dsp/common/DspMath.h"
#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
// Clamping strictly inside 0..1 keeps the map from settling at 0, where 4·r·x·(1 - x) would stay 0
// forever.
constexpr double kLowestState = 1e-16;
constexpr double kHighestState = 0.9999999999999999;
constexpr double kEdgeLow = 0.01;
constexpr double kEdgeHigh = 0.99;

// The speed of the walk and the circle (per block).
double rate(float speed)
{
    // Speed 0..1 maps to 0.001..0.5; for example, speed 1 gives 0.5.
    return static_cast<double>(speed) * 0.499 + 0.001;
}
} // namespace

double MixerTrajectory::step()
{
    // This is the logistic map with a factor just below 4, giving a chaotic sequence in 0..1.
    random_ = std::clamp(4.0 * mapFactor_ * random_ * (1.0 - random_), kLowestState, kHighestState);
    return random_;
}

void MixerTrajectory::reset()
{
    // With a fixed seed, each reset replays the same random sequence and the same start
    // directions.
    random_ = 0.1;
    mapFactor_ = 0.999999999999999;
    filtered_ = 0.0f;
    reverse_ = 0;
    type_ = kStill;
    amount_ = 0.0f;
    speed_ = 0.0f;
    for (Point& p : points_)
    {
        // Each point consumes two steps, x then y, so the draws are in a fixed order.
        p.directionX = step() >= 0.5 ? 1 : 0;
        p.directionY = step() >= 0.5 ? 1 : 0;
        p.position = 0.0f;
        p.running = 0;
        p.length = 0;
        std::fill(p.pathX, p.pathX + kPathLength, 0.0f);
        std::fill(p.pathY, p.pathY + kPathLength, 0.0f);
        p.startX = p.startY = p.x = p.y = 0.5f;
        p.offsetX = p.offsetY = 0.0f;
    }
    // Readers see the centred 0.5, 0.5 positions at once rather than the values from before the
    // reset.
    publish();
}

void MixerTrajectory::setType(int32_t type, int32_t reverse)
{
    reverse_ = reverse ? 1 : 0;
    type_ = type;
    for (Point& p : points_)
    {
        // The circle keeps its phase in offsetX, so clearing the offsets restarts it at phase 0.
        p.x = p.startX;
        p.y = p.startY;
        p.offsetX = p.offsetY = 0.0f;
        p.position = 0.0f;
        p.running = 0;
    }
    publish();
}

void MixerTrajectory::setRandom(float amount, float speed)
{
    // NaN or infinite input gives 0, and other values are clamped to 0..1.
    amount_ = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    speed_ = std::isfinite(speed) ? std::clamp(speed, 0.0f, 1.0f) : 0.0f;
}

void MixerTrajectory::setPoint(int32_t point, int32_t length, float startX, float startY,
                               const float* pathX, const float* pathY)
{
    if (!valid(point)) return;
    Point& p = points_[point];
    // All kPathLength entries are rewritten, including those past length; a null array gives
    // zeros.
    p.length = std::clamp(length, 0, kPathLength);
    p.startX = dsp::finiteOr(startX, p.startX);
    p.startY = dsp::finiteOr(startY, p.startY);
    for (int32_t k = 0; k < kPathLength; ++k)
    {
        p.pathX[k] = pathX ? dsp::finiteOr(pathX[k], 0.0f) : 0.0f;
        p.pathY[k] = pathY ? dsp::finiteOr(pathY[k], 0.0f) : 0.0f;
    }
}

void MixerTrajectory::update(const VoiceState voices[kPoints])
{
    switch (type_)
    {
    case kRandomWalk:
        randomWalk(voices[0].assigned);
        break;
    case kCircle:
        circle(voices[0].assigned);
        break;
    case kChaoticBounce:
        chaoticBounce(voices[0].assigned);
        break;
    case kDrawnPath:
        drawnPaths(voices);
        break;
    default:
        break; // the points stand still
    }
    publish();
}

void MixerTrajectory::publish()
{
    for (int32_t i = 0; i < kPoints; ++i)
    {
        // x goes in the low 32 bits and y in the high 32, so a single store never pairs the x of
        // one update with the y of another.
        const uint64_t word = static_cast<uint64_t>(std::bit_cast<uint32_t>(points_[i].x)) |
                              static_cast<uint64_t>(std::bit_cast<uint32_t>(points_[i].y)) << 32;
        published_[i].store(word, std::memory_order_release);
    }
}

MixerTrajectory::Position MixerTrajectory::position(int32_t point) const
{
    // An invalid point gives a default Position without touching the atomics.
    if (!valid(point)) return {};
    // This acquire pairs with the release store in publish.
    const uint64_t word = published_[point].load(std::memory_order_acquire);
    return {std::bit_cast<float>(static_cast<uint32_t>(word)),
            std::bit_cast<float>(static_cast<uint32_t>(word >> 32))};
}

void MixerTrajectory::randomWalk(bool moving)
{
    // At speed 1 and amount 1, c = 0.005 per unit of w and bound = 0.75.
    const double c = rate(speed_) / 100.0;
    const double bound = static_cast<double>(amount_) * 0.75;
    // Two smoothed random values, one per axis.
    const double f = filtered_;
    // w1 moves 55% of the way from the last filtered value toward a random value in 0..0.5, and w2
    // does the same starting from w1.
    const double w1 = f - (f - step() * 0.5) * 0.55;
    const double w2 = w1 - (w1 - step() * 0.5) * 0.55;
    filtered_ = static_cast<float>(w2);
    // The generator and filter keep advancing even while voice 0 is unassigned.
    if (!moving) return;

    Point& p = points_[0];
    // One axis bounces off its bounds; a bounce may turn the other axis too.
    const auto axis = [&](double w, float start, float& offset, int32_t& direction,
                          int32_t& otherDirection) -> float
    {
        // With start 0.5 and bound 0.75, lo = -0.25 and hi = 1.25 are clamped to 0.01 and 0.99.
        double lo = start - bound;
        if (lo < kEdgeLow) lo = kEdgeLow;
        double hi = start + bound;
        if (hi > kEdgeHigh) hi = kEdgeHigh;
        // The offset accumulates, and the direction gives the step its sign.
        offset = static_cast<float>(offset + (direction ? w : -w) * c);
        double v = static_cast<double>(start) + offset;
        if (v < lo)
        {
            direction = 1;
            // random_ holds the latest step value, so the other axis turns about half the time.
            if (random_ < 0.5) otherDirection = 1;
            // Only v is clamped, not the offset, so the point rests on the bound until the
            // reversed offset comes back inside.
            v = lo;
        }
        if (v > hi)
        {
            direction = 0;
            if (random_ < 0.5) otherDirection = 0;
            v = hi;
        }
        return static_cast<float>(v);
    };
    p.x = axis(w1, p.startX, p.offsetX, p.directionX, p.directionY);
    p.y = axis(w2, p.startY, p.offsetY, p.directionY, p.directionX);
}

void MixerTrajectory::circle(bool moving)
{
    // At speed 1 the phase advances 0.0025 × 0.25 = 0.000625 turn per block, so one turn takes
    // 1600 blocks.
    const double w = rate(speed_) / 200.0;
    const double radius = static_cast<double>(amount_) * 0.5;
    if (!moving) return;
    Point& p = points_[0];
    const double phase = p.offsetX;
    // The phase is kept in 0..1 (one turn), so that a long run never loses its resolution.
    double next = phase + w * 0.25;
    if (next >= 1.0) next -= 1.0;
    p.offsetX = static_cast<float>(next);
    // The position uses the phase from before this block's advance.
    const double angle = dsp::kTwoPi * phase;
    p.x = static_cast<float>(p.startX + std::cos(angle) * radius);
    p.y = static_cast<float>(p.startY + std::sin(angle) * radius);
}

void MixerTrajectory::chaoticBounce(bool moving)
{
    // k runs from 0.0001 at speed 0 to 0.0016 at speed 1.
    const double k = static_cast<float>(static_cast<double>(speed_) * 0.0015 + 0.0001);
    const double a = amount_;
    double f = filtered_;
    // f is pulled by the fraction k toward a random value in -0.5..0.5; cx uses the first update
    // and cy the second.
    f = f - (f - (2.0 * step() - 1.0) * 0.5) * k;
    const double cx = f * a * 10.0;
    f = f - (f - (2.0 * step() - 1.0) * 0.5) * k;
    filtered_ = static_cast<float>(f);
    const double cy = static_cast<double>(filtered_) * a * 10.0;
    if (!moving) return;

    Point& p = points_[0];
    // The point sits at start + F; past a bound it flips to the mirror position start - F.
    const auto axis = [&](double c, float start, float& offset, int32_t& direction) -> float
    {
        // The bounds are start ± amount, kept within 0.01..0.99.
        const double lo = std::max(start - a, kEdgeLow);
        const double hi = std::min(start + a, kEdgeHigh);
        const double shift = direction ? c : -c;
        // The offset is overwritten each block rather than accumulated, so the point sits at start
        // ± c.
        offset = static_cast<float>(shift);
        double v = start + shift;
        if (v < lo)
        {
            direction = 1;
            v = start - shift;
        }
        if (v > hi)
        {
            direction = 0;
            v = start - shift;
        }
        return static_cast<float>(v);
    };
    p.x = axis(cx, p.startX, p.offsetX, p.directionX);
    p.y = axis(cy, p.startY, p.offsetY, p.directionY);
}

void MixerTrajectory::drawnPaths(const VoiceState voices[kPoints])
{
    // At speed 1 this gives u = 0.125 path entries per block; at speed 0, 0.00025.
    const double u = rate(speed_) / 200.0 * 0.5 * 100.0;
    for (int32_t i = 0; i < kPoints; ++i)
    {
        // Points of unassigned voices keep their last position.
        if (!voices[i].assigned) continue;
        Point& p = points_[i];
        // A length of 0 gives last = 0.
        const int32_t last = std::max(p.length - 1, 0);
        if (voices[i].triggered)
        {
            // A trigger restarts the point, from the last entry when reversed and from entry 0
            // otherwise.
            p.position = reverse_ ? static_cast<float>(last) : 0.0f;
            p.running = 1;
        }
        if (voices[i].triggered || voices[i].sounding)
        {
            if (p.length <= 0) continue; // no path: the point stays where it is
            double position = p.position;
            if (reverse_)
                position = std::max(position - u, 0.0);
            else if ((position += u) >= p.length)
                position = last;
            p.position = static_cast<float>(position);
            // A path shortened while it plays never reads beyond its end.
            const int32_t k = std::clamp(static_cast<int32_t>(p.position), 0, last);
            // Path values are offsets added to the point's start.
            p.x = p.pathX[k] + p.startX;
            p.y = p.pathY[k] + p.startY;
        }
        else if (p.running)
        {
            // Once the voice is silent, the point returns to its start a single time; clearing
            // running stops the repeat.
            p.x = p.startX;
            p.y = p.startY;
            p.running = 0;
        }
    }
}
