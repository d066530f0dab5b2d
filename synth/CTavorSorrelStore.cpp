// CTavorSorrel: the parameter store, the values read back and the host's defaults.
//
// storeParameter writes a value where it lives (a slot of the current memory, a field of the
// ParamRecord or of this object, or nowhere for editor actions) and runs the store's own side
// effects; it never calls the engine. getParameter answers the value of every id, most from the
// current memory, some computed from other state. Both run what the id's row of ParamBehaviour
// names (its store and read kinds); what each kind does is written here once.
#include "params/ParamIds.h"
#include "synth/CMiseAJourController.h"
#include "synth/CMiseAJourGraphisme.h"
#include "synth/CTavorSorrel.h"

#include "params/HostParamMapping.h"
#include "params/LineRoles.h"
#include "params/ParamBehaviour.h"
#include "params/ParamTable.h"
#include "presets/CClassePreset.h"
#include "synth/EffectRouteMenus.h"

#include "dsp/engine/CMoteurSynthese.h"

#include <cmath>
#include <cstring>

namespace
{

// The line (0..2) whose chosen voice an edit of the id leaves, or -1.
int32_t lineOf(ParamId id)
{
    const LinePlace place = LineRoles::placeOf(id);
    return place.line >= 0 && LineRoles::row(place.role).leavesVoice ? place.line : -1;
}
constexpr ParamId kLineVoiceId[3] = {pid::kLineVoice1, pid::kLineVoice2, pid::kLineVoice3};
constexpr int32_t kLineVoices = 11;

// Columns of the browser tag lists, in id order.
constexpr int32_t kTagColumns[6] = {0, 1, 5, 6, 4, 2};
} // namespace

float CTavorSorrel::semitoneTuning(float value)
{
    // Whole semitones of the -12..+12 range, halves rounded away from the middle.
    const double t = 24.0 * value - 12.0;
    return static_cast<float>((std::trunc(value > 0.5f ? t + 0.5 : t - 0.5) + 12.0) / 24.0);
}

float CTavorSorrel::storedValue(ParamId id)
{
    return record_ != nullptr ? ParamTable::storedValue(record_->current(), id) : 0.0f;
}

void CTavorSorrel::markDirty(ParamId id)
{
    dirtyFlags_->mark(id);
    guiPending_.store(1);
}

void CTavorSorrel::storeParameter(ParamId id, float value)
{
    storeParameterAs(id, value, deferredUpdates_.load() == 0);
}

void CTavorSorrel::storeAndApplyChange(ParamId id, float value, bool apply)
{
    // The audio thread's changes never turn the shared flag off: an editor's change running on
    // the user-interface thread meanwhile would lose its own reactions when it came back on.
    storeParameterAs(id, value, true);
    if (apply) applyParameterAs(id, true, heldModifiers());
}

void CTavorSorrel::storeParameterAs(ParamId id, float value, bool change)
{
    if (record_ == nullptr || id < 0 || id >= kParamCount || std::isnan(value)) return;
    // Every value a memory keeps is held to the id's range before anything reads it (a far too
    // large depth would reach the engine as an infinity). Editor actions read their own values.
    if (ParamTable::descriptor(id).storage != ParamStorage::None)
        value = ParamTable::heldToRange(id, value);
    PresetMemory& m = record_->current();
    const int32_t slot = ParamTable::slot(id);

    switch (ParamBehaviour::of(id).store)
    {
    case ParamStoreKind::Kept:
        if (slot >= 0)
            m.values[slot] = HostParamMapping::clampToRange(id, value);
        else if (float* field = record_->option(id); field != nullptr)
            *field = HostParamMapping::clampToRange(id, value);
        break;
    case ParamStoreKind::Nothing:
        break;
    case ParamStoreKind::MixerBalance:
        m.values[slot] = value;
        if (change) mixerReaction(id, value);
        break;
    case ParamStoreKind::GlobalTune:
        // The processor receives values the other half has already snapped.
        if ((engine_ == nullptr || guiUpdater_ != nullptr) && mouseModifiers_ == 0)
            value = semitoneTuning(value);
        m.values[slot] = value;
        break;
    case ParamStoreKind::Octave:
        setOctave(m, value);
        break;
    case ParamStoreKind::OctaveStep:
    {
        const float octave = m.values[PresetMemory::kOctaveSlot];
        if (id == pid::kOctaveUp)
            setOctave(m, octave < 2.0f ? octave + 1.0f : octave);
        else
            setOctave(m, octave > -2.0f ? octave - 1.0f : octave);
        break;
    }
    case ParamStoreKind::PresetStep:
    {
        *record_->option(id) = value;
        const bool up = id == pid::kPresetUp;
        int32_t& latch = up ? presetUpLatch_ : presetDownLatch_;
        if (latch != 0)
        {
            if (value < 0.5f) latch = 0;
        }
        else if (value >= 0.5f)
        {
            latch = 1;
            // Up moves up the list, to the preset before; down to the one after.
            if (change) (up ? previousPresetRequest_ : nextPresetRequest_).store(1);
        }
        break;
    }
    case ParamStoreKind::LineSwitch:
        m.values[slot] = value;
        mixerReaction(id, value);
        break;
    case ParamStoreKind::StepRow:
        if (guiUpdater_ != nullptr) guiUpdater_->sendArpStepValues(id, stepRow(m, id));
        break;
    case ParamStoreKind::MixerMode:
        m.values[slot] = value;
        markMixerDisplaysDirty();
        markDirty(pid::kMixerPointX);
        markDirty(pid::kMixerPad);
        break;
    case ParamStoreKind::TrajectoryOff:
        m.values[slot] = 0.0f;
        break;
    case ParamStoreKind::ChordText:
        // The text is the editor's: taken on the editor's own road only, never on the audio
        // thread's.
        if (change && deferredUpdates_.load() == 0 && guiUpdater_ != nullptr)
        {
            char text[PresetMemory::kChordTextBytes] = {};
            guiUpdater_->getChordSequenceText(text);
            text[sizeof text - 1] = '\0';
            std::memcpy(m.chordText, text, sizeof text);
        }
        break;
    case ParamStoreKind::EffectRoute:
        storeEffectRoute(id, value, m);
        break;
    case ParamStoreKind::MemoryB:
        selectMemory(value >= 0.5f ? 1.0f : 0.0f);
        break;
    case ParamStoreKind::MemoryA:
        selectMemory(value >= 0.5f ? 0.0f : 1.0f);
        break;
    case ParamStoreKind::DownsizeOption:
        *record_->option(id) = value;
        downsizeAtLaunch_ = value < 0.5f ? 1 : 0;
        break;
    case ParamStoreKind::ExpressionOption:
        *record_->option(id) = value;
        expressionAsAftertouch_.store(value >= 0.5f ? 1 : 0);
        break;
    case ParamStoreKind::InfoPage:
        infoPage_ = id == pid::kBrowseInfoPage ? 1 : 0;
        break;
    case ParamStoreKind::TagList:
        setCurrentTagFromList(kPresetKind, kTagColumns[id - pid::kFirstTagList],
                              ApplyRules::wholeIndex(value));
        break;
    case ParamStoreKind::LearnArm:
    {
        const int32_t armed = value >= 0.4f ? 1 : 0;
        midiLearnArmed_ = armed;
        if (engine_ == nullptr && guiUpdater_ != nullptr && midiLearnTarget_ != -1)
            guiUpdater_->armMidiLearn(armed, midiLearnTarget_, -1);
        break;
    }
    case ParamStoreKind::MixerPoint:
        m.values[slot] = value;
        if (id == pid::kMixerPointX && ParamTable::storedValue(m, pid::kTypeRandomMixer) > 0.0f)
            mixerPointToShow_ = 1;
        if (mouseButtonHeld_ != 0) mixerPointDragged_ = 1;
        mixerReaction(id, value);
        break;
    case ParamStoreKind::LineAmount:
        mixerReaction(id, value);
        break;
    case ParamStoreKind::LineVoice:
        // A lit voice cannot be darkened by sending 0: only a value above 0.5 selects.
        if (value > 0.5f) selectLineVoice(id);
        break;
    case ParamStoreKind::PageKnob:
    {
        const float eighth = std::floor(std::fmin(std::fmax(value, 0.0f), 1.0f) * 8.0f);
        m.values[ParamTable::slot(pid::kSelectAffichage)] = std::fmax(0.0f, 7.0f - eighth);
        break;
    }
    case ParamStoreKind::PageButton:
    {
        // The buttons in id order; the one without a page stores nothing.
        static constexpr float kPages[9] = {0.0f, 7.0f, 6.0f, 5.0f, 0.0f, 4.0f, 3.0f, 2.0f, 1.0f};
        m.values[ParamTable::slot(pid::kSelectAffichage)] = kPages[id - pid::kFirstPageButton];
        break;
    }
    }

    deselectEditedLines(id, m);
}

void CTavorSorrel::setOctave(PresetMemory& memory, float octave)
{
    memory.values[PresetMemory::kOctaveSlot] = HostParamMapping::clampToRange(pid::kOctave, octave);
    keyboardTranspose_ = 12 * ApplyRules::wholeIndex(memory.values[PresetMemory::kOctaveSlot]);
}

float* CTavorSorrel::stepRow(PresetMemory& memory, ParamId id)
{
    return &memory.values[PresetMemory::kStepRowSlot +
                          ParamTable::kStepRowLength * (id - pid::kStepRowExt1)];
}

void CTavorSorrel::deselectEditedLines(ParamId id, PresetMemory& memory)
{
    if (applyingLineVoice_ != 0) return;
    const int32_t line = lineOf(id);
    if (line >= 0) lineEdited_[line] = 1;
    for (int32_t n = 0; n < 3; ++n)
    {
        if (lineEdited_[n] == 0) continue;
        lineEdited_[n] = 0;
        for (int32_t k = 0; k < kLineVoices; ++k)
        {
            memory.values[PresetMemory::kLineVoiceSlot[n] + k] = 0.0f;
            markDirty(kLineVoiceId[n] + k);
        }
    }
}

void CTavorSorrel::storedRoutes(const PresetMemory& memory, int32_t routes[5])
{
    for (int32_t k = 0; k < 5; ++k)
    {
        const ParamId id = pid::kReverbRoute + k;
        routes[k] = ApplyRules::wholeIndex(
            HostParamMapping::clampToRange(id, ParamTable::storedValue(memory, id)));
    }
}

void CTavorSorrel::storeEffectRoute(ParamId id, float value, PresetMemory& memory)
{
    if (engine_ == nullptr) return;
    // Candidate routes in id order: reverb, delay, phaser, equaliser, resonator.
    int32_t routes[5];
    storedRoutes(memory, routes);
    const float candidate = HostParamMapping::clampToRange(id, value);
    routes[id - pid::kReverbRoute] = ApplyRules::wholeIndex(candidate);
    if (CMoteurSynthese::checkEffectRoutes(routes[2], routes[1], routes[3], routes[0], routes[4]) ==
        0)
        memory.values[ParamTable::slot(id)] = candidate;
    // The processor side's binding hears of the routes from the idle handler, never from the
    // audio thread.
    refreshRouteMenus();
    if (guiUpdater_ == nullptr) routeNoticePending_.store(1);
}

void CTavorSorrel::sendPendingNotices()
{
    if (record_ == nullptr || controllerUpdater_ == nullptr) return;
    if (routeNoticePending_.exchange(0) == 0) return;
    int32_t routes[5];
    storedRoutes(record_->current(), routes);
    controllerUpdater_->sendEffectRoutes(routes[0], routes[2], routes[1], routes[3], routes[4]);
    controllerUpdater_->sendRouteMenus(routeMenuStates_);
}

float CTavorSorrel::mixerAmount(ParamId id)
{
    // Mix 1-2 reads lines 1 and 2, Mix 2-3 lines 2 and 3, Mix 3-1 lines 3 and 1.
    const int32_t k = id - pid::kMixer12;
    float v = storedValue(pid::kTypeRandomMixer) > 0.0f ? trajectoryMix_[k] : storedValue(id);
    if (storedValue(pid::kLineOn1 + k) < 0.5f) v = 1.0f;
    if (storedValue(pid::kLineOn1 + (k + 1) % 3) < 0.5f) v = 0.0f;
    return v;
}

float CTavorSorrel::getParameter(ParamId id)
{
    if (record_ == nullptr || id < 0 || id >= kParamCount) return 0.0f;
    switch (ParamBehaviour::of(id).read)
    {
    case ParamReadKind::Kept:
        if (const float* field = record_->option(id); field != nullptr) return *field;
        return storedValue(id);
    case ParamReadKind::Zero:
        return 0.0f;
    case ParamReadKind::MixerAmount:
        return mixerAmount(id);
    case ParamReadKind::Selector:
        return record_->selector;
    case ParamReadKind::Six:
        return 6.0f;
    case ParamReadKind::InfoPage:
        return (infoPage_ != 0) == (id == pid::kBrowseInfoPage) ? 1.0f : 0.0f;
    case ParamReadKind::MemoryA:
        return record_->memoryBSelected() ? 0.0f : 1.0f;
    case ParamReadKind::MemoryB:
        return record_->memoryBSelected() ? 1.0f : 0.0f;
    case ParamReadKind::LearnArmed:
        return midiLearnArmed_ != 0 ? 1.0f : 0.0f;
    case ParamReadKind::MixerPoint:
        if (storedValue(pid::kTypeRandomMixer) > 0.0f && mixerPointDragged_ == 0)
            return id == pid::kMixerPointX ? trajectoryPointX_[0] : trajectoryPointY_[0];
        return storedValue(id);
    case ParamReadKind::LineAmount:
        return static_cast<float>(1.0 - lineMixer_.distance(id - pid::kLineAmount1));
    case ParamReadKind::TagList:
    {
        if (presetManager_ == nullptr) return -1.0f;
        const PresetInfo& info = record_->current().presetInfo;
        const char* texts[6] = {info.bank, info.author,  info.style,
                                info.type, info.feeling, info.project};
        const int32_t k = id - pid::kFirstTagList;
        return static_cast<float>(findTagIndex(kPresetKind, kTagColumns[k], texts[k]));
    }
    }
    return 0.0f;
}

float CTavorSorrel::getParameterDefault(ParamId id)
{
    // The pitch bend rests at its centre; the waveform and sync switches of the lines keep the
    // init memory's value, so that a host's reset to default does not silence an oscillator.
    if (id == pid::kPitchBend) return 0.5f;
    if (id >= pid::kPulseOn1 && id <= pid::kPwmSync3)
        return ParamTable::storedValue(*initMemory_, id);
    return ParamTable::defaultValue(*initMemory_, id);
}

void CTavorSorrel::refreshRouteMenus()
{
    EffectRouteMenus::computeTable(record_->current(), routeMenuStates_);
}

void CTavorSorrel::getRouteMenuStates(ParamId id, int32_t& delay, int32_t& phaser,
                                      int32_t& equaliser, int32_t& reverb, int32_t& resonator)
{
    int32_t states[5] = {};
    if (record_ != nullptr) EffectRouteMenus::menuStates(record_->current(), id, states);
    delay = states[0];
    phaser = states[1];
    equaliser = states[2];
    reverb = states[3];
    resonator = states[4];
}

void CTavorSorrel::setEffectRoutes(int32_t reverb, int32_t phaser, int32_t delay, int32_t equaliser,
                                   int32_t resonator)
{
    if (record_ == nullptr) return;
    PresetMemory& m = record_->current();
    const int32_t routes[5] = {reverb, delay, phaser, equaliser, resonator}; // in id order
    for (int32_t k = 0; k < 5; ++k)
    {
        const ParamId id = EffectRouteMenus::kFirstRouteId + k;
        m.values[ParamTable::slot(id)] =
            HostParamMapping::clampToRange(id, static_cast<float>(routes[k]));
        dirtyFlags_->mark(id);
    }
    guiPending_.store(1);
}

void CTavorSorrel::setRouteMenus(const int32_t states[25])
{
    if (states == nullptr) return;
    for (int32_t k = 0; k < EffectRouteMenus::kTableEntries; ++k) routeMenuStates_[k] = states[k];
}
