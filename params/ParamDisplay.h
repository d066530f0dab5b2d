// ParamDisplay: the display text and the unit text of every ParamId, and the 8-character host form.
//
// Hosts and the editor show every parameter as a short text: a number in the physical unit the
// engine receives (the same curves as the engine update), an octave or semitone value, a tempo
// ratio, a menu entry, the name of the selected preset. A few texts and units depend on other
// settings of the current memory (the sync switches, the chorus type, the stored fine tuning and
// chord) and on two settings of the synth object (the beats-per-minute option and the mouse
// state); the caller passes them in a context. Where the engine decides by a switch, the text
// follows the engine's own test (a switch is on at 0.5 or more).
//
// The texts of the preset browser fields come from the preset catalogue through PresetTextSource.
// Texts go into the caller's buffer and are cut to fit; nothing allocates and the process locale
// is never read, so the host may ask from any thread. Values outside 0..1 are shown as the
// nearest end and NaN as 0.
#pragma once

#include "params/ParamId.h"

#include <cstddef>
#include <cstdint>

struct PresetMemory;

// The preset catalogue's answer for the browser fields (ids 321..353 that carry a text).
class PresetTextSource
{
public:
    virtual ~PresetTextSource() = default;
    virtual void presetText(ParamId id, char* text, size_t size) const = 0;
};

struct ParamDisplayContext
{
    const PresetMemory* memory = nullptr; // the current memory; null reads stored values as 0
    bool freqAsBpm = false;               // the beats-per-minute option
    int32_t mouseModifiers = 0;           // mouse-state bits while a button is held
    bool versionWithFormatName = true;    // "VST3 " before the version (an object of that build)
    const PresetTextSource* presetTexts = nullptr;
};

class ParamDisplay
{
public:
    static constexpr size_t kHostTextLength = 8;
    static constexpr const char* kVersion = "D1.0.20 Mar 22 2025";

    // The text of the normalized value x of an id. Answers true when the text already carries its
    // unit (the time and ring-speed formats), so that no unit is appended to it.
    static bool text(ParamId id, float x, const ParamDisplayContext& context, char* text,
                     size_t size);
    // The unit text of an id ("" for most).
    static const char* unit(ParamId id, const ParamDisplayContext& context);
    // The host form: the text, one blank and the unit unless the text carries it, cut to its
    // first 8 characters. `text` holds at least kHostTextLength + 1 bytes.
    static void hostText(ParamId id, float x, const ParamDisplayContext& context, char* text);
};
