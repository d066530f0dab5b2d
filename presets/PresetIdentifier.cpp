// PresetIdentifier: tick-count and generator draws combined with the date.
#include "presets/PresetIdentifier.h"

#include "platform/PortableRandom.h"

#include <algorithm>

IdentifierSources IdentifierSources::system()
{
    return {platform::tickCountMs, platform::portableRand, platform::today};
}

int32_t PresetIdentifier::randomPart(const IdentifierSources& sources, int bits)
{
    const uint32_t mask = (1u << bits) - 1u;
    for (int32_t attempt = 0; attempt < kAttempts; ++attempt)
    {
        // Waits for the next tick, so that two draws in a row see different clock values.
        const uint32_t start = sources.tickMs ? sources.tickMs() : 0u;
        uint32_t tick = start;
        for (int32_t poll = 0; poll < kAttempts && tick <= start; ++poll)
        {
            tick = sources.tickMs ? sources.tickMs() : start + 1u;
        }
        const int32_t draw = sources.random ? std::clamp(sources.random(), 0, 32767) : 0;
        const uint32_t v = (static_cast<uint32_t>(draw) + (tick % 65536u)) & mask;
        if (v != 0) return static_cast<int32_t>(v);
    }
    return 0;
}

int32_t PresetIdentifier::fromDate(platform::LocalDate date, int32_t randomPart)
{
    const int32_t day = std::clamp(date.day, 1, 31);
    const int32_t month = std::clamp(date.month, 1, 12);
    const int32_t part = std::clamp(randomPart, 0, 32767 + 65535);
    return ((month * 100 + day) * 100 + day) * 10000 + part;
}

int32_t PresetIdentifier::make(const IdentifierSources& sources)
{
    const int32_t v = randomPart(sources, 30);
    const platform::LocalDate date =
        sources.today ? sources.today() : platform::LocalDate{1, 1, 2000};
    return fromDate(date, v);
}

int32_t PresetIdentifier::makeInstanceNumber(const IdentifierSources& sources)
{
    return randomPart(sources, 17);
}
