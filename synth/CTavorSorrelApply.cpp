// CTavorSorrel: applying stored parameters to the engine, one family at a time or the whole
// memory after a preset change.
#include "synth/CMiseAJourGraphisme.h"
#include "synth/CTavorSorrel.h"
#include "synth/ParameterApplier.h"

#include "dsp/engine/CMoteurSynthese.h"
#include "params/ParamIds.h"

#include <cstring>

bool CTavorSorrel::applyOption(ParamId id)
{
    switch (id)
    {
    case pid::kGuiSizeOption:
    {
        const int32_t size = ApplyRules::wholeIndex(record_->optionValue(pid::kGuiSizeOption));
        guiSizeIndex_ = size < 0 ? 0 : size > 5 ? 5 : size;
        return true;
    }
    case pid::kGuiFollowPresetOption:
        guiFollowPreset_ = ApplyRules::on(record_->optionValue(id));
        return true;
    case pid::kFreqAsBpmOption:
        freqAsBpm_ = ApplyRules::on(record_->optionValue(id));
        return true;
    case pid::kPopUpOption:
        popUpActive_ = ApplyRules::on(record_->optionValue(id));
        return true;
    case pid::kPopUpSwitchOption:
        popUpSwitchActive_ = ApplyRules::on(record_->optionValue(id));
        return true;
    case pid::kNamePopUpOption:
        namePopUpActive_ = ApplyRules::on(record_->optionValue(id));
        return true;
    default:
        return false;
    }
}

int32_t CTavorSorrel::optionMirror(ParamId id) const
{
    switch (id)
    {
    case pid::kGuiSizeOption:
        return guiSizeIndex_;
    case pid::kGuiFollowPresetOption:
        return guiFollowPreset_;
    case pid::kFreqAsBpmOption:
        return freqAsBpm_;
    case pid::kPopUpOption:
        return popUpActive_;
    case pid::kPopUpSwitchOption:
        return popUpSwitchActive_;
    case pid::kNamePopUpOption:
        return namePopUpActive_;
    default:
        return -1;
    }
}

int32_t CTavorSorrel::heldModifiers() const
{
    return mouseButtonHeld_.load() != 0 ? mouseModifiers_.load() : 0;
}

void CTavorSorrel::applyParameter(ParamId id)
{
    applyParameterAs(id, deferredUpdates_.load() == 0, heldModifiers());
}

void CTavorSorrel::applyParameterAs(ParamId id, bool change, int32_t modifiers)
{
    if (record_ == nullptr) return;
    const PresetMemory& m = record_->current();
    // The options' working copies follow on both objects: the object without engine serves
    // Marlow's editor and loads the presets it shows.
    if (applyOption(id)) return;
    if (engine_ == nullptr)
    {
        // The object without engine only forwards the chord text to the processor side.
        if (id == pid::kArpChordSequence && guiUpdater_ != nullptr)
        {
            char text[PresetMemory::kChordTextBytes];
            const size_t n = m.chordTextLength();
            std::memcpy(text, m.chordText, n);
            text[n < sizeof text ? n : sizeof text - 1] = '\0';
            guiUpdater_->sendArpChordSequence(text);
        }
        return;
    }
    switch (id)
    {
    // Sustain, foot expression and aftertouch travel as MIDI to the audio thread.
    case pid::kSustain:
    case pid::kFootExpression:
    case pid::kAftertouch:
        sendPseudoController(id, record_->optionValue(id));
        return;
    default:
        break;
    }
    if (id < 0 || id >= kParamCount) return;
    // While blocks run the engine is the block loop's alone: another thread's change waits for
    // the next block that owns the memories, which applies the value then stored.
    if (id < DirtyFlags::kCount && !runsBlockOnThisThread() && blocksRunning())
    {
        handedApply_[id].store(kHandedApply | (change ? kHandedAsChange : 0) |
                               (modifiers & kHandedModifiers));
        anyHanded_.store(true);
        return;
    }
    ApplyInputs in;
    in.memory = &m;
    in.tempo = static_cast<float>(engine_->getTempo());
    in.deferredUpdates = !change;
    in.rateOptions.freqAsBpm = freqAsBpm_ != 0;
    in.rateOptions.mouseModifiers = modifiers;
    in.lineDistance = lineMixer_.distances();
    in.referenceDistance = LineMixer2D::kRadius;
    // A line amount moves the mixer point: the line levels follow at once.
    const ParamId family =
        id >= pid::kLineAmount1 && id <= pid::kLineAmount3 ? pid::kMixerPointX : id;
    ParameterApplier<CMoteurSynthese>::apply(*engine_, family, in, modulationChoices_);
}

void CTavorSorrel::applyAllParameters()
{
    if (record_ == nullptr) return;
    parametersApplied_.store(1);
    applyingAll_.store(1);
    const PresetMemory& m = record_->current();
    lineMixer_.computeLineDistances(ParamTable::storedValue(m, pid::kMixerPointX),
                                    ParamTable::storedValue(m, pid::kMixerPointY));
    ApplyRules::applyAll([this](ParamId id) { applyParameterAs(id, false, 0); },
                         [this](ParamId id) { dirtyFlags_->mark(id); });
    guiPending_.store(1);
    if (engine_ != nullptr) engine_->requestReset();
    applyingAll_.store(0);
    silentUntilReapplied_.store(0);
}

void CTavorSorrel::reapplyParameter(ParamId id)
{
    storeParameterAs(id, getParameter(id), false);
    applyParameterAs(id, false, 0);
}
