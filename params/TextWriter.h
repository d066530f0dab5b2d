// TextWriter: builds a short text into a caller's buffer, independent of the process locale.
//
// The parameter texts are built on the user-interface thread for every host refresh and may be
// asked for from the audio thread, so nothing here allocates. Numbers are written with
// std::to_chars, which always uses a '.' decimal point and rounds like printf's "%.Nf" and
// "%.Ne" in the C locale. A text that does not fit is cut; the buffer always ends with its
// terminating zero.
#pragma once

#include <cstddef>

class TextWriter
{
public:
    // `size` counts the terminating zero; a size of 0 writes nothing at all.
    TextWriter(char* buffer, size_t size);

    TextWriter& text(const char* s);
    TextWriter& character(char c);
    // printf "%.<decimals>f" of v.
    TextWriter& fixed(double v, int decimals);
    // printf "%.<decimals>e" of v: one digit, the decimals, and an exponent of two digits at
    // least ("5.000000e-01" for one half with 6 decimals).
    TextWriter& scientific(double v, int decimals = 6);
    // printf "%.<minDigits>d" of v: at least minDigits digits, leading zeros after any sign.
    TextWriter& integer(long v, int minDigits = 1);

    size_t length() const { return length_; }
    // Clears the text and starts again at the beginning of the buffer.
    void clear();

private:
    void append(const char* s, size_t n);

    char* buffer_;
    size_t size_;
    size_t length_ = 0;
};
