// NumberText: reading numbers from the system's text files, independent of the process locale.
//
// The files always use '.' as decimal point, whatever locale the host runs under. The readers
// follow the C library's strtod and strtol: leading blanks and a sign are accepted, the longest
// number at the start is taken, and a text that starts with no number reads as 0. Numbers are
// written with TextWriter (params/TextWriter.h), which is locale-independent as well.
#pragma once

namespace platform
{
// The double at the start of the text (infinities and NaN included, as strtod reads them).
double parseDouble(const char* text);
// The decimal integer at the start of the text, held within the range of long.
long parseLong(const char* text);
} // namespace platform
