// EventConversion: a VST 3 event as the MIDI record the synth object reads.
//
// Note on (status 0x80 when its velocity byte is 0), note off and poly pressure become MIDI
// bytes; velocities and pressures scale as value x 127 + 0.4999999 in float arithmetic, so 0.5
// gives 64. Every other event type gives a record with status 0, which the synth object ignores.
// Out-of-range and NaN values are held to 0..1 first.
#pragma once

#include "synth/VstHostTypes.h"

#include "pluginterfaces/vst/ivstevents.h"

namespace marlow
{
// Fills `out` (cleared first); false for events that must not be passed on (system exclusive
// data).
bool toMidiEvent(const Steinberg::Vst::Event& event, VstMidiEvent& out);
// The 7-bit byte of a 0..1 value.
int velocityByte(float value);
} // namespace marlow
