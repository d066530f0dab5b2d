// PresetIdentifier: the random identifier that stays with a preset through renames, and the
// instance number that tells the running instances apart in the shared instance file.
//
// An identifier is ((month * 100 + day) * 100 + day) * 10000 + v, where v is a draw of the
// 0..32767 generator plus the millisecond tick count modulo 65536, taken after the tick count has
// moved on, and is never 0; so every identifier is a positive 32-bit value (at most 1,231,408,302).
// The instance number is v alone, kept to 17 bits. The clock, the generator and the date are
// injected, so tests get fixed values.
#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <functional>

struct IdentifierSources
{
    std::function<uint32_t()> tickMs;
    std::function<int32_t()> random; // 0..32767
    std::function<platform::LocalDate()> today;

    // The monotonic clock, the process-wide portable generator and the local date.
    static IdentifierSources system();
};

class PresetIdentifier
{
public:
    static constexpr int32_t kAttempts = 100000;

    static int32_t make(const IdentifierSources& sources);
    static int32_t makeInstanceNumber(const IdentifierSources& sources);
    // The identifier of a random part made on a date.
    static int32_t fromDate(platform::LocalDate date, int32_t randomPart);
    // A non-zero draw kept to `bits` bits (0 only when every attempt gave 0).
    static int32_t randomPart(const IdentifierSources& sources, int bits);
};
