// MixerTrajectory: the 16 mixer points of the engine and their motion.
//
// The three sound lines are blended with a point in a plane (x, y in 0..1). The engine keeps 16
// such points and moves them once per internal block: a random walk, a circle or a chaotic bounce
// around a start position (these three move point 0 only, and only while voice 0 is assigned),
// or a path drawn for each point, played once per note of that point's voice. Randomness comes
// from a logistic map with a factor just below 4, clamped away from 0 and 1.
//
// Driven by the engine: reset at initialisation, the setters between blocks, update once per
// internal block with what it needs to know of the voices. Other threads (the editor's pad) may
// read the points: each call that moves them publishes every point's x and y together in one
// lock-free 64-bit word, so a reader always sees a whole point of one block, never x of one block
// with y of another nor a half-written float (a point may be one block early or late). Nothing
// allocates and nothing waits.
#pragma once

#include <atomic>
#include <cstdint>

class MixerTrajectory
{
public:
    static constexpr int32_t kPoints = 16;
    static constexpr int32_t kPathLength = 128;

    // Types of motion.
    static constexpr int32_t kStill = 0;
    static constexpr int32_t kRandomWalk = 1;
    static constexpr int32_t kCircle = 2;
    static constexpr int32_t kChaoticBounce = 3;
    static constexpr int32_t kDrawnPath = 4;

    // What the motion reads of voice i (point i follows voice i).
    struct VoiceState
    {
        bool assigned = false;  // in a keyboard section's voice list
        bool triggered = false; // its gate opened in this block
        bool sounding = false;  // at least one of its envelopes is not idle
    };

    MixerTrajectory() { reset(); }

    // Every point at (0.5, 0.5) with empty paths, the direction flags drawn from the random map,
    // type 0, amount and speed 0.
    void reset();
    // Stores the type (0..4; any other value keeps the points still) and the reverse flag, and
    // restarts every point at its start position.
    void setType(int32_t type, int32_t reverse);
    // Amount and speed, each 0..1 (NaN counts as 0).
    void setRandom(float amount, float speed);
    // A point's path length (kept in 0..128), start position and drawn path (copied; null paths
    // count as zeros).
    void setPoint(int32_t point, int32_t length, float startX, float startY, const float* pathX,
                  const float* pathY);
    // One block of motion.
    void update(const VoiceState voices[kPoints]);

    // Current position of a point as last published ((0, 0) outside 0..15); any thread.
    struct Position
    {
        float x = 0.0f;
        float y = 0.0f;
    };
    Position position(int32_t point) const;
    float x(int32_t point) const { return position(point).x; }
    float y(int32_t point) const { return position(point).y; }
    int32_t type() const { return type_; }
    int32_t reverse() const { return reverse_; }
    float amount() const { return amount_; }
    float speed() const { return speed_; }
    int32_t pathLength(int32_t point) const { return valid(point) ? points_[point].length : 0; }
    float pathPosition(int32_t point) const { return valid(point) ? points_[point].position : 0; }
    float offsetX(int32_t point) const { return valid(point) ? points_[point].offsetX : 0.0f; }
    double randomState() const { return random_; }

private:
    struct Point
    {
        float position = 0.0f;
        int32_t running = 0;
        int32_t length = 0;
        float pathX[kPathLength] = {};
        float pathY[kPathLength] = {};
        float startX = 0.5f;
        float startY = 0.5f;
        float x = 0.5f;
        float y = 0.5f;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        int32_t directionX = 0;
        int32_t directionY = 0;
    };

    static bool valid(int32_t point) { return point >= 0 && point < kPoints; }
    // Stores every point's position for the readers.
    void publish();
    double step();
    void randomWalk(bool moving);
    void circle(bool moving);
    void chaoticBounce(bool moving);
    void drawnPaths(const VoiceState voices[kPoints]);

    double random_ = 0.1;
    double mapFactor_ = 0.999999999999999;
    float filtered_ = 0.0f;
    int32_t reverse_ = 0;
    int32_t type_ = kStill;
    float amount_ = 0.0f;
    float speed_ = 0.0f;
    Point points_[kPoints];
    // x in the low 32 bits, y in the high 32 bits.
    std::atomic<uint64_t> published_[kPoints];
    static_assert(std::atomic<uint64_t>::is_always_lock_free);
};
