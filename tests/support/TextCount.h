// TextCount: how often a text occurs in another (overlapping occurrences counted), for tests that
// check the records of a written file.
#pragma once

#include <string>

inline int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
