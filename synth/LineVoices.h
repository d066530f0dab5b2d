// LineVoices: the eleven built-in voices of each sound line and the line sound set they write.
//
// A voice is a fixed setting of the 32 parameters of a line's sound (oscillator, filters,
// envelopes, touch); picking one writes them through the ordinary parameter road in a fixed
// order, and a line copy writes the same 32 parameters of one line from another. Values kept in
// a physical unit are turned into normalized values with the inverse of the parameter's curve.
// The voice selection flags are ids 418..450, eleven per line. Pure data and lookups.
#pragma once

#include "params/ParamCurve.h"
#include "params/ParamId.h"
#include "params/ParamIds.h"

#include <cstdint>

class LineVoices
{
public:
    static constexpr int32_t kSetSize = 32;
    static constexpr int32_t kVoicesPerLine = 11;
    static constexpr int32_t kRowCount = 26;
    static constexpr ParamId kFirstVoiceId = pid::kLineVoice1;
    static constexpr ParamId kLastVoiceId = pid::kLineVoiceLast;

    // The ids of line `line` (0..2) in the order of the line sound set.
    static const ParamId kSetIds[3][kSetSize];
    // The rows that differ between voices: their position in the sound set and the curve of a
    // physical row (None for a normalized row).
    struct Row
    {
        int8_t setIndex;
        ParamCurveId curve;
    };
    static const Row kRows[kRowCount];
    static const float kValues[3][kRowCount][kVoicesPerLine];

    // The line (0..2) and voice (0..10) of a selection id; false for any other id.
    static bool voiceOf(ParamId id, int32_t& line, int32_t& voice);
    // The 32 normalized values of a voice, in the order of the sound set.
    static void normalizedValues(int32_t line, int32_t voice, float values[kSetSize]);
};
