// TextWriter: bounded, locale-independent text building.
#include "params/TextWriter.h"

#include <charconv>
#include <cstring>

// The terminator is written at once, so a buffer that is never appended to still reads as an empty
// text.
TextWriter::TextWriter(char* buffer, size_t size) : buffer_(buffer), size_(size)
{
    if (size_ > 0) buffer_[0] = '\0';
}

void TextWriter::clear()
{
    length_ = 0;
    if (size_ > 0) buffer_[0] = '\0';
}

void TextWriter::append(const char* s, size_t n)
{
    if (size_ == 0) return;
    // One byte is always kept for the terminator, and length_ never passes size_ - 1, so the
    // subtraction cannot go below zero; with size 8 and length 5, room is 2 and appending "abcd"
    // adds only "ab".
    const size_t room = size_ - 1 - length_;
    if (n > room) n = room;
    std::memcpy(buffer_ + length_, s, n);
    length_ += n;
    buffer_[length_] = '\0';
}

TextWriter& TextWriter::text(const char* s)
{
    append(s, std::strlen(s));
    return *this;
}

TextWriter& TextWriter::character(char c)
{
    append(&c, 1);
    return *this;
}

TextWriter& TextWriter::fixed(double v, int decimals)
{
    // 330 characters hold the widest double in fixed notation with a few decimals.
    char digits[352];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, decimals);
    // A conversion that does not fit in `digits` appends nothing and leaves the text as it was.
    if (result.ec == std::errc()) append(digits, static_cast<size_t>(result.ptr - digits));
    return *this;
}

TextWriter& TextWriter::scientific(double v, int decimals)
{
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, v, std::chars_format::scientific, decimals);
    if (result.ec == std::errc()) append(digits, static_cast<size_t>(result.ptr - digits));
    return *this;
}

TextWriter& TextWriter::integer(long v, int minDigits)
{
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, v);
    const bool negative = v < 0;
    // to_chars puts a minus sign in front of the digits, so the sign is counted out and written
    // before the zero padding; v = -7 with minDigits 3 gives digits "-7", count 1, then "-", two
    // zeros and "7", which is "-007".
    const size_t count = static_cast<size_t>(result.ptr - digits) - (negative ? 1 : 0);
    if (negative) append("-", 1);
    for (size_t n = count; n < static_cast<size_t>(minDigits > 0 ? minDigits : 0); ++n)
        append("0", 1);
    append(digits + (negative ? 1 : 0), count);
    return *this;
}
