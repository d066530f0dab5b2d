// CTavorSorrel: picking a built-in line voice and copying one line's sound into another.
#include "params/ParamTable.h"
#include "synth/CTavorSorrel.h"
#include "synth/LineVoices.h"

// Returns at once when there is no record or voiceOf does not map id to a line and voice.
// Otherwise it sets the line's voice switches so that only id is on, then writes the voice's whole
// value set through setParameter. applyingLineVoice_ is 1 while both steps run.
void CTavorSorrel::selectLineVoice(ParamId id)
{
    int32_t line = 0;
    int32_t voice = 0;
    if (record_ == nullptr || !LineVoices::voiceOf(id, line, voice)) return;
    applyingLineVoice_ = 1;
    PresetMemory& m = record_->current();
    const ParamId first = LineVoices::kFirstVoiceId + LineVoices::kVoicesPerLine * line;
    for (ParamId k = first; k < first + LineVoices::kVoicesPerLine; ++k)
    {
        m.values[ParamTable::slot(k)] = k == id ? 1.0f : 0.0f;
        markDirty(k);
    }
    float values[LineVoices::kSetSize];
    // The line from voiceOf indexes kSetIds directly. copyLine instead subtracts 1 from its
    // 1-based line numbers.
    LineVoices::normalizedValues(line, voice, values);
    for (int32_t k = 0; k < LineVoices::kSetSize; ++k)
        setParameter(LineVoices::kSetIds[line][k], values[k]);
    applyingLineVoice_ = 0;
}

void CTavorSorrel::copyLine(int32_t source, int32_t target)
{
    // Lines are numbered 1 to 3. An out-of-range line, or a copy of a line onto itself, changes
    // nothing.
    if (source < 1 || source > 3 || target < 1 || target > 3 || source == target) return;
    // Each value is read from the source set and written to the same position in the target set
    // through setParameter, so the target goes through the ordinary parameter path.
    for (int32_t k = 0; k < LineVoices::kSetSize; ++k)
        setParameter(LineVoices::kSetIds[target - 1][k],
                     getParameter(LineVoices::kSetIds[source - 1][k]));
}
