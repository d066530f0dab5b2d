// DefaultControllers: the parameters the host's MIDI mapping gives some controllers until
// something is learned onto them: modulation wheel, foot controller, expression, sustain pedal,
// channel aftertouch and pitch bend, each with the host value it rests at (as an instance starts).
// The controller answers the host with them; the processor puts a parameter back to its rest when
// a learned parameter takes its controller over, since the controller's next moves (its release
// among them: learning often starts with a press) no longer reach it.
#pragma once

#include "params/ParamId.h"
#include "params/ParamIds.h"
#include "synth/MidiLearn.h"

#include <cstdint>

namespace marlow
{
struct DefaultController
{
    int32_t cc;
    ParamId id;
    float rest; // the sustain pedal's is "released" with the pedal's usual polarity
};

inline constexpr DefaultController kDefaultControllers[] = {
    {1, pid::kModWheel, 0.0f},
    {4, pid::kFootExpression, 0.0f},
    {11, pid::kFootExpression, 0.0f},
    {64, pid::kSustain, 0.0f},
    {MidiLearn::kAftertouch, pid::kAftertouch, 0.0f},
    {MidiLearn::kPitchBend, pid::kPitchBend, 0.5f}};

// The parameter a controller moves by default, or -1.
constexpr ParamId defaultControllerParameter(int32_t cc)
{
    for (const DefaultController& d : kDefaultControllers)
        if (d.cc == cc) return d.id;
    return -1;
}
} // namespace marlow
