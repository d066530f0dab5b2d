// UserSlotClaim: takes a free user preset number for a new preset, so that two instances, in one
// process or in two, never take the same number.
//
// A number is free when the preset manager's slot check says so (no information file, or a
// deleted preset's). A free number is taken by creating its data file exclusively: of two
// instances that find the same free number, only one creates the file, and the other goes on to
// the next number. The empty data file then holds the number until the new preset's data replace
// it; an existing data file is never overwritten by a claim.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class UserSlotClaim
{
public:
    static constexpr int32_t kFirstNewNumber = 1001;
    static constexpr int32_t kLastNumber = 999999;

    // "preset", the number in at least four digits, the extension.
    static std::string fileName(int32_t number, const char* extension);
    // The first number from 1001 up that `isFree` accepts and whose data file ("presetNNNN.prt"
    // in `userFolder`, which ends with '/') this call created; -1 when none is left or the folder
    // takes no file.
    static int32_t claim(const std::string& userFolder, const std::function<bool(int32_t)>& isFree);
};
