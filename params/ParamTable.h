// ParamTable: the one table that describes every ParamId.
//
// Per id: the long name, the short name of at most 8 characters (returned as it stands: most are
// padded with blanks to 8, a few are shorter), the unit rule, the curve that turns its normalized
// value into the engine's physical value, the display rule, where the value lives in a
// PresetMemory, its factory value in the init memory, and whether the host's default reads it.
// Names, units, texts, defaults and the engine update all read this table; a plug-in format that
// numbers its parameters otherwise converts at its own boundary, with no second table.
//
// Every query takes any int: ids outside 0..502 answer like ids without an entry (long name
// "DEFAULT", short name "none", no unit, no slot, value 0).
#pragma once

#include "params/ParamCurve.h"
#include "params/ParamId.h"

#include <cstdint>

struct PresetMemory;

// Which unit text an id carries; the last three depend on the current settings.
enum class ParamUnitRule : uint8_t
{
    None,
    Percent,
    Semitone,
    Hertz,
    Decibel,
    ClockRate,   // "" while clock sync is on, else "Bpm" or "Hz" by the beats-per-minute option
    DelayTime,   // "" while delay sync is on, else "ms"
    ChorusSpeed, // "Bpm" or "Hz" by the beats-per-minute option
};

// How the display text of an id is made from a normalized value x. "Physical" is the id's curve
// of x (or of 1 - x), the value the engine receives. Frequency format A is "%.3f" below 10,
// "%.2f" below 100, else "%.1f"; format B one decimal fewer; the time format "%.3f ms" below
// 10 ms, "%.2f ms" below 1000 ms, else "%.3f s", with its unit.
enum class ParamTextRule : uint8_t
{
    None,            // empty text
    Plain3,          // "%.3f" of x
    Curve3,          // "%.3f" of the physical value
    CurveFrequencyA, // frequency format A of the physical value
    CurveFrequencyB, // frequency format B of the physical value
    CurveTime,       // time format of the physical value
    OneMinusTwoX,
    OneMinusX,
    TwoXMinusOne,
    Percent,         // "%.3f" of 100 x
    InvertedPercent, // "%.3f" of 100 (1 - x)
    BipolarPercent,  // "%.3f" of 100 (2x - 1)
    PercentFormat,   // "%.3f" of 100 x, "100" from 0.99 up
    Mix,
    LfoRate, // tempo ratio while the linked sync switch is on, else the LFO rate
    ClockRate,
    DelayTime,
    ChorusSpeed,
    RingSpeed,
    Feet,
    Tuning,
    SemitoneRange,
    SubOscFunction,
    OnOff,
    OnOffInverted,
    NoiseColour,
    ChorusType,
    ReverbType,
    ChordText,
    FineTuning,
    PresetBrowser, // answered by the preset catalogue
    Version,
    Balance,
};

// What the curve of an id reads: x itself, or 1 - x for the knobs that run backwards.
enum class ParamCurveInput : uint8_t
{
    X,
    OneMinusX,
};

// Where an id's value lives in a PresetMemory.
enum class ParamStorage : uint8_t
{
    None,
    Value,     // one float at `slot`
    StepRow,   // 16 floats from `slot`
    ChordText, // the chord text
};

struct ParamDescriptor
{
    const char* name;      // nullptr: "DEFAULT"
    const char* shortName; // nullptr: "none"
    ParamUnitRule unit;
    ParamTextRule text;
    ParamCurveId curve;
    ParamCurveInput curveInput;
    int16_t linkedId; // the switch or selector the text and unit read, or -1
    ParamStorage storage;
    int16_t slot; // -1 without storage
    float factoryValue;
    bool hostDefault; // the host's default reads the init memory; otherwise it is 0
};

class ParamTable
{
public:
    static constexpr int32_t kStepRowLength = 16; // floats of a step row

    // The entry of an id; an id outside 0..502 gets the empty entry.
    static const ParamDescriptor& descriptor(ParamId id);

    // "DEFAULT" for an id without a long name.
    static const char* name(ParamId id);
    // "none" for an id without a short name.
    static const char* shortName(ParamId id);
    static ParamCurveId curve(ParamId id) { return descriptor(id).curve; }
    // The physical value of x: the id's curve applied to x, or to 1 - x where the curve reads
    // backwards. The display texts show this value and the engine update sends it.
    static float physical(ParamId id, float x);

    // The float slot of an id stored as one value, or -1.
    static int32_t slot(ParamId id);
    // The value of a one-float id in a memory (0 for any other id): the plain stored read.
    static float storedValue(const PresetMemory& memory, ParamId id);
    // The factory value of an id in the init memory (0 for ids without storage).
    static float factoryValue(ParamId id) { return descriptor(id).factoryValue; }
    // The host's default: the id's value in the given init memory for the ids that have one,
    // 0 for every other id.
    static float defaultValue(const PresetMemory& initMemory, ParamId id);
    // The arpeggiator chord of the factory sound.
    static constexpr const char* kFactoryChordText = "00c7";

    // A value from outside held to the id's range: the physical range of the ids that keep a
    // physical value (on its whole numbers where it has steps; the factory value always counts
    // as inside), 0..1 for every other id; NaN takes the low end.
    static float heldToRange(ParamId id, float value);
    // Holds every value of a memory that an id stores (one float or a step row) to that id's
    // range, and sets every other value word that is not a number to 0. A memory from outside (a
    // host's state, a file, a message) passes here before it becomes the sound.
    static void holdToRanges(PresetMemory& memory);

    // Writes the factory value of every id stored as one float into a memory's value slots, and
    // the factory chord; the step rows, the information records and the other words keep theirs.
    static void writeFactoryValues(PresetMemory& memory);
};
