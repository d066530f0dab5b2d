// InstanceNumbers: the instance numbers the live synth objects of the process hold, so that no two
// of them hold the same one (a number tells an instance's notices in the shared instance file
// from the others').
//
// Hosts make instances on several of their threads at once. A new instance draws its random
// number as before and keeps it only when no live instance holds it; else it draws again. It gives
// the number back when it goes. Any thread but the audio thread: the numbers held are kept under a
// lock, which is held only to look a number up, never while one is drawn.
#pragma once

#include <cstdint>
#include <functional>

class InstanceNumbers
{
public:
    // Instance numbers are positive and kept to 17 bits.
    static constexpr int32_t kLargest = (1 << 17) - 1;
    static constexpr int32_t kDraws = 100;

    // A number from `draw` that no live instance holds, now held for the caller. A draw of 0, of a
    // number beyond kLargest or of one held is drawn again; after kDraws such draws the smallest
    // free number is taken. 0 only when every number is held.
    static int32_t take(const std::function<int32_t()>& draw);
    // Gives a number taken back; 0 does nothing.
    static void giveBack(int32_t number);
    static bool held(int32_t number);
};
