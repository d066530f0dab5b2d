// StatedFigure: the one report line of the table tools' property checks for a count or a range
// end that is not the figure the grid keeps.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Adds "<what> <got> where <want> belongs" to `bad` unless `got` is `want`.
inline void checkStatedFigure(std::vector<std::string>& bad, const char* what, double got,
                              double want)
{
    if (got == want) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s %.9g where %.9g belongs", what, got, want);
    bad.push_back(text);
}
