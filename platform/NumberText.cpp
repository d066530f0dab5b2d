// NumberText: strtod/strtol semantics on top of std::from_chars.
#include "platform/NumberText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace platform
{
namespace
{
const char* skipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    return p;
}
} // namespace

double parseDouble(const char* text)
{
    if (text == nullptr) return 0.0;
    const char* p = skipBlanks(text);
    bool negative = false;
    // The sign is taken here because from_chars accepts a leading '-' but not '+'; the magnitude
    // is parsed unsigned and negated at the end, so "--5" or "+-5" reads as 0.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p == '+' || *p == '-') return 0.0; // a second sign: no number
    const char* end = p + std::strlen(p);
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large reads as infinity, too small as zero, like strtod.
        const char* exponent = std::strpbrk(p, "eE");
        // Example: "1e-400" finds "e-" and reads as 0.0, while "1e400" reads as HUGE_VAL.
        const bool tiny = exponent != nullptr && exponent[1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    else if (result.ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

long parseLong(const char* text)
{
    if (text == nullptr) return 0;
    const char* p = skipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p == '+' || *p == '-') return 0;
    const char* end = p + std::strlen(p);
    // Reading the magnitude unsigned lets LONG_MIN's digits fit: a magnitude past LONG_MAX clamps
    // to LONG_MIN when negative, which is the exact value when it is LONG_MAX + 1, and to LONG_MAX
    // otherwise, as strtol does.
    unsigned long magnitude = 0;
    const auto result = std::from_chars(p, end, magnitude, 10);
    if (result.ec == std::errc::result_out_of_range) return negative ? LONG_MIN : LONG_MAX;
    // No leading digit, as in "" or "x12", gives 0; text after the digits is ignored.
    if (result.ec != std::errc()) return 0;
    if (negative)
        return magnitude > static_cast<unsigned long>(LONG_MAX) ? LONG_MIN
                                                                : -static_cast<long>(magnitude);
    return magnitude > static_cast<unsigned long>(LONG_MAX) ? LONG_MAX
                                                            : static_cast<long>(magnitude);
}
} // namespace platform
