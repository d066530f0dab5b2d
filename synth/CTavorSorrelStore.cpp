// CTavorSorrel: the parameter store, the values read back and the host's defaults.
//
// storeParameter writes a value where it lives (a slot of the current memory, a field of the
// ParamRecord or of this object, or nowhere for editor actions) and runs the store's own side
// effects; it never calls the engine. getParameter answers the value of every id, most from the
// current memory, some computed from other state.
#include "params/ParamIds.h"
#include "synth/CMiseAJourController.h"
#include "synth/CMiseAJourGraphisme.h"
#include "synth/CTavorSorrel.h"

#include "params/HostParamMapping.h"
#include "params/LineRoles.h"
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

// Columns of the browser tag ids 355..360.
constexpr int32_t kTagColumns[6] = {0, 1, 5, 6, 4, 2};
} // namespace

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
    if (record_ == nullptr || id < 0 || id >= kParamCount || std::isnan(value)) return;
    // Every value a memory keeps is held to the id's range before anything reads it (a far too
    // large depth would reach the engine as an infinity). Editor actions read their own values.
    if (ParamTable::descriptor(id).storage != ParamStorage::None)
        value = ParamTable::heldToRange(id, value);
    PresetMemory& m = record_->current();
    const int32_t slot = ParamTable::slot(id);
    const bool editorChange = deferredUpdates_.load() == 0;

    switch (id)
    {
    case 98:
    case 99:
    case 100:
        m.values[slot] = value;
        if (editorChange) mixerReaction(id, value);
        break;
    case 108:
    {
        // The processor receives values the other half has already snapped.
        if (engine_ == nullptr || guiUpdater_ != nullptr)
        {
            double t = 24.0 * value - 12.0;
            if (mouseModifiers_ == 0) t = std::trunc(value > 0.5f ? t + 0.5 : t - 0.5);
            value = static_cast<float>((t + 12.0) / 24.0);
        }
        m.values[slot] = value;
        break;
    }
    case 211:
        m.values[PresetMemory::kOctaveSlot] = HostParamMapping::clampToRange(id, value);
        keyboardTranspose_ = 12 * ApplyRules::wholeIndex(m.values[PresetMemory::kOctaveSlot]);
        break;
    case 215:
    case 216:
    {
        *record_->option(id) = value;
        int32_t& latch = id == 215 ? presetUpLatch_ : presetDownLatch_;
        if (latch != 0)
        {
            if (value < 0.5f) latch = 0;
        }
        else if (value >= 0.5f)
        {
            latch = 1;
            if (editorChange) (id == 215 ? previousPresetRequest_ : nextPresetRequest_).store(1);
        }
        break;
    }
    case 229:
    case 230:
    case 231:
        m.values[slot] = value;
        mixerReaction(id, value);
        break;
    case 232:
    case 233:
    case 234:
        if (guiUpdater_ != nullptr)
            guiUpdater_->sendArpStepValues(id,
                                           &m.values[PresetMemory::kStepRowSlot + 16 * (id - 232)]);
        break;
    case 259:
        m.values[slot] = value;
        for (ParamId k : {98, 99, 100, 415, 416, 417, 409, 408}) markDirty(k);
        break;
    case 261:
        m.values[slot] = 0.0f;
        break;
    case 266:
        if (editorChange && guiUpdater_ != nullptr)
        {
            char text[PresetMemory::kChordTextBytes] = {};
            guiUpdater_->getChordSequenceText(text);
            text[sizeof text - 1] = '\0';
            std::memcpy(m.chordText, text, sizeof text);
        }
        break;
    case 277:
    case 278:
    case 279:
    case 280:
    case 281:
        storeEffectRoute(id, value, m);
        break;
    case 289:
    case 380:
        selectMemory(value >= 0.5f ? 1.0f : 0.0f);
        break;
    case 379:
        selectMemory(value >= 0.5f ? 0.0f : 1.0f);
        break;
    case 291:
        *record_->option(id) = HostParamMapping::clampToRange(id, value);
        break;
    case 292:
        *record_->option(id) = value;
        downsizeAtLaunch_ = value < 0.5f ? 1 : 0;
        break;
    case 294:
        *record_->option(id) = value;
        expressionAsAftertouch_ = value >= 0.5f ? 1 : 0;
        break;
    case 319:
        infoPage_ = 0;
        break;
    case 320:
        infoPage_ = 1;
        break;
    case 328:
        if (m.values[PresetMemory::kOctaveSlot] < 2.0f) m.values[PresetMemory::kOctaveSlot] += 1.0f;
        m.values[PresetMemory::kOctaveSlot] =
            HostParamMapping::clampToRange(211, m.values[PresetMemory::kOctaveSlot]);
        keyboardTranspose_ = 12 * ApplyRules::wholeIndex(m.values[PresetMemory::kOctaveSlot]);
        break;
    case 329:
        if (m.values[PresetMemory::kOctaveSlot] > -2.0f)
            m.values[PresetMemory::kOctaveSlot] -= 1.0f;
        m.values[PresetMemory::kOctaveSlot] =
            HostParamMapping::clampToRange(211, m.values[PresetMemory::kOctaveSlot]);
        keyboardTranspose_ = 12 * ApplyRules::wholeIndex(m.values[PresetMemory::kOctaveSlot]);
        break;
    case 355:
    case 356:
    case 357:
    case 358:
    case 359:
    case 360:
        setCurrentTagFromList(kPresetKind, kTagColumns[id - 355], ApplyRules::wholeIndex(value));
        break;
    case 389:
    {
        const int32_t armed = value >= 0.4f ? 1 : 0;
        midiLearnArmed_ = armed;
        if (engine_ == nullptr && guiUpdater_ != nullptr && midiLearnTarget_ != -1)
            guiUpdater_->armMidiLearn(armed, midiLearnTarget_, -1);
        break;
    }
    case 409:
    case 410:
        m.values[slot] = value;
        if (id == 409 && ParamTable::storedValue(m, pid::kTypeRandomMixer) > 0.0f)
            mixerPointToShow_ = 1;
        if (mouseButtonHeld_ != 0) mixerPointDragged_ = 1;
        mixerReaction(id, value);
        break;
    case 491:
    {
        const float eighth = std::floor(std::fmin(std::fmax(value, 0.0f), 1.0f) * 8.0f);
        m.values[ParamTable::slot(pid::kSelectAffichage)] = std::fmax(0.0f, 7.0f - eighth);
        break;
    }
    case 492:
    case 493:
    case 494:
    case 495:
    case 497:
    case 498:
    case 499:
    case 500:
    {
        static constexpr float kPages[9] = {0.0f, 7.0f, 6.0f, 5.0f, 0.0f, 4.0f, 3.0f, 2.0f, 1.0f};
        m.values[ParamTable::slot(pid::kSelectAffichage)] = kPages[id - 492];
        break;
    }
    default:
        if (id >= 415 && id <= 417)
        {
            mixerReaction(id, value);
        }
        else if (id >= 418 && id <= 450)
        {
            // A lit voice cannot be darkened by sending 0: only a value above 0.5 selects.
            if (value > 0.5f) selectLineVoice(id);
        }
        else if (id == 282)
        {
            m.values[PresetMemory::kFineTuningSlot] = HostParamMapping::clampToRange(id, value);
        }
        else if (slot >= 0)
        {
            m.values[slot] = HostParamMapping::clampToRange(id, value);
        }
        else if (float* field = record_->option(id); field != nullptr && id != 303)
        {
            *field = HostParamMapping::clampToRange(id, value);
        }
        break;
    }

    deselectEditedLines(id, m);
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

void CTavorSorrel::storeEffectRoute(ParamId id, float value, PresetMemory& memory)
{
    if (engine_ == nullptr) return;
    // Candidate routes in id order: reverb 277, delay 278, phaser 279, equaliser 280, resonator
    // 281.
    int32_t routes[5];
    for (int32_t k = 0; k < 5; ++k)
        routes[k] = ApplyRules::wholeIndex(
            HostParamMapping::clampToRange(277 + k, ParamTable::storedValue(memory, 277 + k)));
    const float candidate = HostParamMapping::clampToRange(id, value);
    routes[id - 277] = ApplyRules::wholeIndex(candidate);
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
    const PresetMemory& m = record_->current();
    int32_t routes[5];
    for (int32_t k = 0; k < 5; ++k)
        routes[k] = ApplyRules::wholeIndex(
            HostParamMapping::clampToRange(277 + k, ParamTable::storedValue(m, 277 + k)));
    controllerUpdater_->sendEffectRoutes(routes[0], routes[2], routes[1], routes[3], routes[4]);
    controllerUpdater_->sendRouteMenus(routeMenuStates_);
}

float CTavorSorrel::mixerAmount(ParamId id)
{
    // Mix 1-2 reads lines 1 and 2, Mix 2-3 lines 2 and 3, Mix 3-1 lines 3 and 1.
    const int32_t k = id - 98;
    float v = storedValue(pid::kTypeRandomMixer) > 0.0f ? trajectoryMix_[k] : storedValue(id);
    if (storedValue(229 + k) < 0.5f) v = 1.0f;
    if (storedValue(229 + (k + 1) % 3) < 0.5f) v = 0.0f;
    return v;
}

float CTavorSorrel::getParameter(ParamId id)
{
    if (record_ == nullptr || id < 0 || id >= kParamCount) return 0.0f;
    switch (id)
    {
    case 98:
    case 99:
    case 100:
        return mixerAmount(id);
    case 289:
        return record_->selector;
    case 308:
        return 6.0f;
    case 319:
        return infoPage_ == 0 ? 1.0f : 0.0f;
    case 320:
        return infoPage_ != 0 ? 1.0f : 0.0f;
    case 379:
        return record_->memoryBSelected() ? 0.0f : 1.0f;
    case 380:
        return record_->memoryBSelected() ? 1.0f : 0.0f;
    case 388:
        return 0.0f;
    case 389:
        return midiLearnArmed_ != 0 ? 1.0f : 0.0f;
    case 409:
    case 410:
        if (storedValue(pid::kTypeRandomMixer) > 0.0f && mixerPointDragged_ == 0)
            return id == 409 ? trajectoryPointX_[0] : trajectoryPointY_[0];
        return storedValue(id);
    case 415:
    case 416:
    case 417:
        return static_cast<float>(1.0 - lineMixer_.distance(id - 415));
    case 212:
    case 213:
    case 214:
        return 0.0f;
    default:
        break;
    }
    if (id >= 355 && id <= 360)
    {
        if (presetManager_ == nullptr) return -1.0f;
        const PresetInfo& info = record_->current().presetInfo;
        const char* texts[6] = {info.bank, info.author,  info.style,
                                info.type, info.feeling, info.project};
        return static_cast<float>(
            findTagIndex(kPresetKind, kTagColumns[id - 355], texts[id - 355]));
    }
    if (const float* field = record_->option(id); field != nullptr && id != 303) return *field;
    return storedValue(id);
}

float CTavorSorrel::getParameterDefault(ParamId id)
{
    // The pitch bend rests at its centre; the waveform and sync switches of the lines keep the
    // init memory's value, so that a host's reset to default does not silence an oscillator.
    if (id == 123) return 0.5f;
    if (id >= 164 && id <= 175) return ParamTable::storedValue(*initMemory_, id);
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
    const int32_t routes[5] = {reverb, delay, phaser, equaliser, resonator}; // ids 277..281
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
