// FormulaCurves: the value mappings that are formulas or that write a text of their own.
//
// The chorus speed (four straight pieces), the oscillator footage (a frequency factor and an
// octave text), the pitch bend range (whole semitones with a semitone or octave text), the global
// tuning ratio, and the two free-running rate curves whose text can show beats per minute. With
// the beats-per-minute option on, the rate curves round to whole beats per minute and write the
// normalized value of the rounded rate back through the pointer, unless a mouse drag is running
// or the caller asks to keep the value (the texts always pass a copy, so a shown text never
// changes a stored value).
//
// Every input is clamped to 0..1 and NaN reads as 0, so a value from a host or a file cannot
// extrapolate a factor or reach an integer conversion out of range. Texts go into the caller's
// buffer (a null buffer skips the text); nothing allocates.
#pragma once

#include <cstddef>
#include <cstdint>

class FormulaCurves
{
public:
    // The two settings of the synth object that the rate curves read.
    struct RateOptions
    {
        bool freqAsBpm = false;
        int32_t mouseModifiers = 0; // bits 0x08 and 0x10 of the mouse state while a button is held
    };

    // 2^(1/12), the ratio of one semitone.
    static constexpr double kSemitoneRatio = 1.0594630943592953;

    // Hz, 0.00625 .. 20.
    static float chorusSpeed(float x);
    // Frequency factor 4 .. 0.5 (x = 0.8 is 1, "default"); the text is a footage or "%.3f oct".
    static float feet(float x, char* text, size_t size);
    // Whole semitones 0 .. 48 as a float; "%.2d semitone", or "1 octave", "2 octaves", "4 octaves".
    static float semitoneRange(float x, char* text, size_t size);
    // Frequency ratio 0.5 .. 2 of s = 24x - 12 semitones; the text is "%.3f" of s.
    static double tuningRatio(float x, char* text, size_t size);
    // Hz over the LFO rate table, and over the arpeggiator clock table.
    static float lfoRate(float* x, bool keepValue, const RateOptions& options, char* text,
                         size_t size);
    static float clockRate(float* x, bool keepValue, const RateOptions& options, char* text,
                           size_t size);

    // x held within 0..1, NaN as 0.
    static float clampUnit(float x);
};
