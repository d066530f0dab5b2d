// Driving the editor window's dispatch as the toolkit does, and reading back what it changed on
// the plug-in side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/gui/RecordingFonctions.h"

class TavorSorrelEdit;

using Calls = std::vector<std::string>;

// The calls that change something on the plug-in side (queries left out).
Calls changes(const RecordingFonctions& fake);
// A control with a tag and a value reports to the window, then goes away.
void report(TavorSorrelEdit& editor, int32_t tag, float value);
