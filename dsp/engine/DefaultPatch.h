// DefaultPatch: the fixed patch every voice is wired with when the engine starts.
//
// One row is one connection of one voice: destination and source ids, the connection key (-1:
// the source id), the range flag and the amount set right after connecting (none for the trigger,
// gate and sync inputs, which take no amount). The combine flag is 0 throughout. The engine
// wires the rows in this order for voices 0..15; setters and the modulation matrix later change
// amounts and rewire parts of it.
#pragma once

#include <cstdint>

class CVoice;

struct DefaultPatchRow
{
    int16_t destination;
    int16_t source;
    int16_t key; // -1: the source id
    int8_t range;
    bool hasAmount;
    float amount;
    bool pitchBend = false; // the amount is the engine's pitch-bend range
};

inline constexpr DefaultPatchRow kDefaultPatch[] = {
    // Gates and triggers of the six envelopes.
    {195, 104, -1, 0, false, 0},
    {207, 104, -1, 0, false, 0},
    {219, 104, -1, 0, false, 0},
    {231, 104, -1, 0, false, 0},
    {243, 104, -1, 0, false, 0},
    {255, 104, -1, 0, false, 0},
    {196, 103, -1, 0, false, 0},
    {208, 103, -1, 0, false, 0},
    {220, 103, -1, 0, false, 0},
    {232, 103, -1, 0, false, 0},
    {244, 103, -1, 0, false, 0},
    {256, 103, -1, 0, false, 0},
    // Line 0.
    {88, 62, -1, 1, true, 1.0f},
    {109, 105, -1, 1, true, 1.0f},
    {116, 105, -1, 1, true, 1.0f},
    {109, 98, -1, 1, true, 1.0f},
    {116, 98, -1, 1, true, 1.0f},
    {80, 0, -1, 0, true, 1.0f},
    {82, 167, -1, 0, true, 1.0f},
    {87, 46, -1, 0, true, 1.0f},
    {85, 1, -1, 0, true, 1.0f},
    {1, 122, -1, 0, true, 1.0f},
    {0, 122, -1, 0, true, 1.0f},
    // Line 1.
    {98, 66, -1, 1, true, 1.0f},
    {111, 105, -1, 1, true, 1.0f},
    {118, 105, -1, 1, true, 1.0f},
    {111, 98, -1, 1, true, 1.0f},
    {118, 98, -1, 1, true, 1.0f},
    {90, 6, -1, 0, true, 1.0f},
    {92, 167, -1, 0, true, 1.0f},
    {97, 48, -1, 0, true, 1.0f},
    {95, 7, -1, 0, true, 1.0f},
    {9, 127, -1, 0, true, 1.0f},
    {8, 127, -1, 0, true, 1.0f},
    // Line 2.
    {108, 70, -1, 1, true, 1.0f},
    {113, 105, -1, 1, true, 1.0f},
    {120, 105, -1, 1, true, 1.0f},
    {113, 98, -1, 1, true, 1.0f},
    {120, 98, -1, 1, true, 1.0f},
    {100, 12, -1, 0, true, 1.0f},
    {102, 167, -1, 0, true, 1.0f},
    {107, 50, -1, 0, true, 1.0f},
    {105, 13, -1, 0, true, 1.0f},
    {17, 132, -1, 0, true, 1.0f},
    {16, 132, -1, 0, true, 1.0f},
    // Line amplifiers into the pan inputs of both output mixers.
    {110, 47, -1, 0, true, 1.0f},
    {117, 47, -1, 0, true, 1.0f},
    {112, 49, -1, 0, true, 1.0f},
    {119, 49, -1, 0, true, 1.0f},
    {114, 51, -1, 0, true, 1.0f},
    {121, 51, -1, 0, true, 1.0f},
    // Filter envelopes, velocity and aftertouch on the line filters, line by line; the three
    // filter envelopes share the key 74.
    {315, 74, 74, 0, true, 48.0f},
    {318, 74, 74, 0, true, 96.0f},
    {315, 105, -1, 1, true, 0.0f},
    {318, 105, -1, 1, true, 0.0f},
    {315, 98, -1, 0, true, 0.0f},
    {318, 98, -1, 0, true, 0.0f},
    {321, 78, 74, 0, true, 48.0f},
    {324, 78, 74, 0, true, 96.0f},
    {321, 105, -1, 1, true, 0.0f},
    {324, 105, -1, 1, true, 0.0f},
    {321, 98, -1, 0, true, 0.0f},
    {324, 98, -1, 0, true, 0.0f},
    {327, 82, 74, 0, true, 48.0f},
    {330, 82, 74, 0, true, 96.0f},
    {327, 105, -1, 1, true, 0.0f},
    {330, 105, -1, 1, true, 0.0f},
    {327, 98, -1, 0, true, 0.0f},
    {330, 98, -1, 0, true, 0.0f},
    // Key follow on the line filters.
    {315, 108, -1, 0, true, 27.72f},
    {318, 108, -1, 0, true, 84.0f},
    {321, 108, -1, 0, true, 27.72f},
    {324, 108, -1, 0, true, 84.0f},
    {327, 108, -1, 0, true, 27.72f},
    {330, 108, -1, 0, true, 84.0f},
    // Key scaling 2 on the last input of both output mixers.
    {115, 109, -1, 2, true, 1.0f},
    {122, 109, -1, 2, true, 1.0f},
    // Oscillator 0's cycle events sync oscillators 1 and 2.
    {14, 5, -1, 0, false, 0},
    {22, 5, -1, 0, false, 0},
    // Key pitch.
    {0, 107, -1, 0, true, 48.0f},
    {8, 107, -1, 0, true, 48.0f},
    {16, 107, -1, 0, true, 48.0f},
    // Gates of the line LFOs and of the sub-oscillator LFO.
    {273, 104, -1, 0, false, 0},
    {278, 104, -1, 0, false, 0},
    {283, 104, -1, 0, false, 0},
    {384, 104, -1, 0, false, 0},
    // Pitch bend.
    {0, 88, -1, 0, true, 0.0f, true},
    {8, 88, -1, 0, true, 0.0f, true},
    {16, 88, -1, 0, true, 0.0f, true},
    // Sub-oscillator LFO on pitch, filters and the output mixers.
    {0, 183, -1, 0, true, 0.0f},
    {8, 183, -1, 0, true, 0.0f},
    {16, 183, -1, 0, true, 0.0f},
    {315, 183, -1, 0, true, 0.0f},
    {318, 183, -1, 0, true, 0.0f},
    {321, 183, -1, 0, true, 0.0f},
    {324, 183, -1, 0, true, 0.0f},
    {327, 183, -1, 0, true, 0.0f},
    {330, 183, -1, 0, true, 0.0f},
    {115, 183, -1, 2, true, 0.0f},
    {122, 183, -1, 2, true, 0.0f},
    // The ring modulator's per-voice trigger.
    {390, 103, -1, 0, false, 0},
};

// The start values of one voice's envelopes, mixers, amplifiers and oscillators, as the engine
// sets them after wiring the patch. Steps the process-wide drift generator once.
void applyDefaultVoiceSettings(CVoice& voice);
