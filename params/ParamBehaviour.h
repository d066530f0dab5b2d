// ParamBehaviour: what each ParamId does in the synth object beyond holding its value, one row per
// id.
//
// The columns are the reactions the synth object's parameter road runs for an id: how a value is
// stored (and what the store sets off), what the GUI is shown when it is told of a change, the
// editor action the change runs, how the value is read back, and whether a change marks the
// preset as modified. The display text is the parameter table's own column (ParamTable's text
// rule). The synth object dispatches on these kinds; what a kind does lives there, which id has
// which kind lives here.
#pragma once

#include "params/ParamId.h"
#include "params/ParamIds.h"

#include <array>
#include <cstddef>
#include <cstdint>

// How storeParameter keeps a value.
enum class ParamStoreKind : uint8_t
{
    Kept,             // the value held to its range, into the id's slot or else its option field
    Nothing,          // nothing is stored and nothing happens
    MixerBalance,     // kept; the line mixer follows an editor change
    GlobalTune,       // snapped to a semitone on the editor half, then kept
    Octave,           // the octave transpose and the keyboard's transposition
    OctaveStep,       // the octave up or down button
    PresetStep,       // the next/previous preset buttons: an edge latch asks for the preset
    LineSwitch,       // kept; the line mixer follows
    StepRow,          // the editor's step row goes to the processor half; nothing is kept
    MixerMode,        // kept; the mixer's displays are marked for the idle tick
    TrajectoryOff,    // 0 is kept whatever the value
    ChordText,        // the editor's chord text is kept
    EffectRoute,      // kept when the routes it makes are valid
    MemoryB,          // selects memory B from 0.5 up
    MemoryA,          // selects memory A from 0.5 up
    DownsizeOption,   // the option field and the downsize-at-launch flag
    ExpressionOption, // the option field and the expression-as-aftertouch flag
    InfoPage,         // the preset information page
    TagList,          // the browser's current tag of one column
    LearnArm,         // arms MIDI learn from 0.4 up
    MixerPoint,       // kept; the mixer point moves
    LineAmount,       // nothing is kept; the mixer point follows the line amount
    LineVoice,        // selects a line voice from above 0.5
    PageKnob,         // the panel page from the knob's eighth
    PageButton,       // a fixed panel page
};

// What notifyParameter shows the GUI.
enum class ParamNoticeKind : uint8_t
{
    Read,          // the value read back
    Given,         // the value passed in
    MixerBalances, // the three balances, the pad and the three line amounts
    OctaveButtons, // the lit octave buttons
    LineSwitch,    // the switch and the line's controls
    StepRow,       // the row's values
    StepCount,     // the step count on its two displays
    MixerPad,      // the pad's mode, flags and point
    PanelPage,     // the page grille
    Trappe,        // the trappe panel
    EffectRoutes,  // the five routes and their menus
    MemoryLooks,   // the A/B looks
    MemorySwitch,  // the A/B looks and the current preset
    SortColumn,    // the browser's sort column
    InfoPage,      // the two page buttons and the information panel
    LearnArmed,    // the learn switch
    MixerPadRedraw,
    LearnRemove, // the learn page's displays after a remove
    LineVoices,  // every line-voice selection
};

// The editor-only action of a change (only while updates are not deferred).
enum class ParamActionKind : uint8_t
{
    None,
    StepRow,      // the editor's row goes to the processor half
    Redraw,       // the editor redraws once
    MemorySwitch, // fade out, re-apply the whole memory, fade in
    WriteOptions, // the options file is written at once
    CopyMemory,   // the current memory over the other one, from above 0.5
    CopyLine,     // one line's sound over another's
    Learn,        // the MIDI panel's controller field and its remove buttons change the map
};

// How getParameter answers.
enum class ParamReadKind : uint8_t
{
    Kept,        // the option field, else the slot (0 without either)
    Zero,        // always 0
    MixerAmount, // the balance the mixer plays
    Selector,    // the A/B selector
    Six,         // a fixed 6 (the second browser's group sort)
    InfoPage,    // whether the id's information page is shown
    MemoryA,     // whether memory A is current
    MemoryB,     // whether memory B is current
    LearnArmed,  // whether MIDI learn is armed
    MixerPoint,  // the trajectory's point while it plays undragged, else kept
    LineAmount,  // the line's nearness to the mixer point
    TagList,     // the index of the current preset's tag, -1 without catalogue
};

struct ParamReactions
{
    ParamStoreKind store;
    ParamNoticeKind notice;
    ParamActionKind action;
    ParamReadKind read;
    bool marksModified; // a change marks the current preset as modified
};

class ParamBehaviour
{
public:
    // Options and editor controls, from here up, never mark the preset as modified.
    static constexpr ParamId kFirstUnmarkedId = pid::kMemorySelector;

    // The reactions of an id. An id outside 0..502 stores nothing, shows the value passed in and
    // reads 0 (its read column is Kept; the synth object answers 0 before it reads). Every change
    // asks several times, so the lookup is inline.
    static const ParamReactions& of(ParamId id)
    {
        return isParamId(id) ? kReactions[static_cast<size_t>(id)] : kOutside;
    }

private:
    static const std::array<ParamReactions, kParamCount> kReactions;
    static constexpr ParamReactions kOutside = {ParamStoreKind::Nothing, ParamNoticeKind::Given,
                                                ParamActionKind::None, ParamReadKind::Kept, false};
};
