// LearnedChangeTable: the table of a learned controller against the editor. Every learnable
// parameter, moved by its controller to 64, 0 and 127, must leave the memory and the engine where
// the editor's change to the same value leaves them. Two sides are driven in step: one by the
// editor's road, one by the controller's; after every step their memories are compared word by
// word, and one block of a held note rendered by each (from the same random states: each side is
// also built from them) must come out the same, sample for sample.
#pragma once

#include "dsp/common/SharedRandomState.h"
#include "params/HostParamMapping.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "synth/MidiLearn.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace learnedtable
{
// The controller's data bytes of each step: first to the middle, so that the two ends are changes
// of what the parameter held.
constexpr int32_t kSteps[] = {64, 0, 127};

// The value the editor sets for a controller's data byte: the global tuning moves in whole
// semitones, 1/24 of its range, as the editor moves it.
inline float editorValue(ParamId id, int32_t data)
{
    const float v = HostParamMapping::fromHost(id, static_cast<float>(data) / 127.0f);
    return id == pid::kGlobalTune ? std::round(v * 24.0f) / 24.0f : v;
}

// The words where two memories differ, named by slot or field ("" when the same).
inline std::string differences(const PresetMemory& editor, const PresetMemory& learned)
{
    std::string out;
    for (int32_t slot = 0; slot < PresetMemory::kValueSlots; ++slot)
    {
        if (std::memcmp(&editor.values[slot], &learned.values[slot], sizeof(float)) == 0) continue;
        out += " slot " + std::to_string(slot) + ": " + std::to_string(editor.values[slot]) +
               " / " + std::to_string(learned.values[slot]);
    }
    if (editor.modified != learned.modified)
        out += " modified " + std::to_string(editor.modified) + " / " +
               std::to_string(learned.modified);
    const auto differ = [&](const auto& a, const auto& b, const char* what)
    {
        if (std::memcmp(&a, &b, sizeof a) != 0) out += std::string(" ") + what;
    };
    differ(editor.presetInfo, learned.presetInfo, "presetInfo");
    differ(editor.sequenceInfo, learned.sequenceInfo, "sequenceInfo");
    // (The status words name each instance: they differ between any two.)
    differ(editor.modifiedShown, learned.modifiedShown, "modifiedShown");
    differ(editor.statusTail, learned.statusTail, "statusTail");
    differ(editor.chordText, learned.chordText, "chordText");
    return out;
}

// Renders one block of each side from the same random states; `render(side, left, right)`.
template <class Render>
bool sameBlock(Render&& render, std::string& why)
{
    std::vector<float> out[2][2];
    for (int32_t side = 0; side < 2; ++side)
    {
        restartSharedRandomStates();
        render(side, out[side][0], out[side][1]);
    }
    for (int32_t c = 0; c < 2; ++c)
    {
        if (out[0][c].size() != out[1][c].size() ||
            std::memcmp(out[0][c].data(), out[1][c].data(), out[0][c].size() * sizeof(float)) != 0)
        {
            why = " the rendered block differs on channel " + std::to_string(c);
            return false;
        }
    }
    return true;
}

// The whole table: `setUp(id)` before each parameter (binds its controller), `step(id, data)`
// moves both sides, `memories()` gives {editor's, learned} and `render` as for sameBlock.
// Answers the failures, one line each.
template <class SetUp, class Step, class Memories, class Render>
std::vector<std::string> run(SetUp&& setUp, Step&& step, Memories&& memories, Render&& render)
{
    std::vector<std::string> failures;
    for (int32_t index = 0; index < MidiLearn::kLearnableCount; ++index)
    {
        const ParamId id = MidiLearn::learnableId(index);
        setUp(id);
        for (int32_t data : kSteps)
        {
            step(id, data);
            const auto [editor, learned] = memories();
            std::string why = differences(*editor, *learned);
            if (why.empty()) sameBlock(render, why);
            if (!why.empty())
                failures.push_back("id " + std::to_string(id) + " (" + ParamTable::name(id) +
                                   ") at " + std::to_string(data) + ":" + why);
        }
    }
    return failures;
}
} // namespace learnedtable
