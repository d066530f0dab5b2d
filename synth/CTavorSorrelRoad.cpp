// CTavorSorrel: the parameter road, the GUI notifications, the GUI idle tick and the mouse state.
//
// setParameter is the one entry for a change: store, editor action, apply, then tell the GUI at
// once (editor changes, deferred updates off) or mark the id for the GUI idle tick (host changes).
// The host boundary converts the ids that keep physical values before they enter the road.
#include "params/HostParamMapping.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "synth/CMiseAJourGraphisme.h"
#include "synth/CTavorSorrel.h"
#include "synth/EffectRouteMenus.h"

#include "dsp/engine/CMoteurSynthese.h"

#include <cmath>
#include <cstring>

namespace
{

// Changing these does not mark the preset as modified.
bool isExemptFromModified(ParamId id)
{
    if (id >= 289) return true;
    switch (id)
    {
    case 163:
    case 212:
    case 213:
    case 214:
    case 215:
    case 216:
    case 271:
    case 272:
    case 273:
    case 276:
        return true;
    default:
        return false;
    }
}
} // namespace

void CTavorSorrel::show(int32_t tag, float value)
{
    guiUpdater_->showParameterValue(tag, value);
}

void CTavorSorrel::setModifiedFlag()
{
    record_->current().modified = 1;
}

void CTavorSorrel::setParameter(ParamId id, float value)
{
    if (id < 0 || record_ == nullptr) return;
    setParameterDepth_.fetch_add(1);
    parametersApplied_.store(1);
    if (!isExemptFromModified(id)) setModifiedFlag();
    storeParameter(id, value);
    if (deferredUpdates_.load() == 0) doGuiAction(id, value);
    applyParameter(id);
    if (deferredUpdates_.load() != 0)
    {
        guiPending_.store(1);
        if (id < DirtyFlags::kCount) dirtyFlags_->mark(id);
    }
    else if (guiUpdater_ != nullptr)
    {
        notifyParameter(id, value);
    }
    int32_t depth = setParameterDepth_.load();
    while (depth > 0 && !setParameterDepth_.compare_exchange_weak(depth, depth - 1))
    {
    }
}

void CTavorSorrel::setParameterFromHost(ParamId id, float hostValue)
{
    if (std::isnan(hostValue)) return;
    setParameter(id, HostParamMapping::fromHost(id, hostValue));
}

float CTavorSorrel::getParameterForHost(ParamId id)
{
    return HostParamMapping::toHost(id, getParameter(id));
}

float CTavorSorrel::getParameterDefaultForHost(ParamId id)
{
    return HostParamMapping::toHost(id, getParameterDefault(id));
}

void CTavorSorrel::doGuiAction(ParamId id, float value)
{
    if (record_ == nullptr) return;
    switch (id)
    {
    case 232:
    case 233:
    case 234:
        if (guiUpdater_ != nullptr)
        {
            if (const float* values = guiUpdater_->getArpStepValues(id - 232); values != nullptr)
                guiUpdater_->sendArpStepValues(id, values);
        }
        break;
    case 269:
        redrawRequest_ = 1;
        break;
    case 289:
    case 379:
    case 380:
        // The A/B switch fades the output out, re-applies everything and fades back in.
        currentProgram_.store(1);
        deferredUpdates_.store(1);
        silentUntilReapplied_.store(1);
        setProgram(0);
        break;
    case 290:
    case 291:
    case 292:
    case 293:
    case 294:
    case 295:
    case 296:
    case 299:
    case 300:
    case 301:
    case 302:
    case 306:
        writeOptions();
        break;
    case 315:
        if (value > 0.5f) std::memcpy(&record_->other(), &record_->current(), sizeof(PresetMemory));
        break;
    case 454:
    case 455:
    case 456:
    case 457:
    case 458:
    case 459:
    {
        // 454: line 1 into 2, 455: 1 into 3, 456: 2 into 1, 457: 2 into 3, 458: 3 into 1,
        // 459: 3 into 2; the value does not matter.
        static constexpr int32_t kCopies[6][2] = {{1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}};
        copyLine(kCopies[id - 454][0], kCopies[id - 454][1]);
        break;
    }
    default:
        break;
    }
}

void CTavorSorrel::showOctaveButtons()
{
    const float t = record_->current().values[PresetMemory::kOctaveSlot];
    float down = 0.0f;
    float up = 0.0f;
    if (t == -2.0f)
        up = 1.0f;
    else if (t == -1.0f)
        up = 0.5f;
    else if (t == 1.0f)
        down = 0.5f;
    else if (t == 2.0f)
        down = 1.0f;
    show(328, down);
    show(329, up);
}

void CTavorSorrel::showMemoryLooks()
{
    const bool b = record_->memoryBSelected();
    guiUpdater_->selectLook(315, b ? 1 : 0);
    show(379, b ? 0.0f : 1.0f);
    show(380, b ? 1.0f : 0.0f);
}

void CTavorSorrel::showPresetModified(float value)
{
    PresetMemory& m = record_->current();
    if (m.modified != m.modifiedShown)
    {
        m.modifiedShown = m.modified;
        show(pid::kPresetNameTag, value);
    }
}

void CTavorSorrel::notifyParameter(ParamId id, float value)
{
    if (guiUpdater_ == nullptr || record_ == nullptr) return;
    CMiseAJourGraphisme& g = *guiUpdater_;
    switch (id)
    {
    case 98:
    case 99:
    case 100:
        for (ParamId k : {98, 99, 100}) show(k, getParameter(k));
        show(408, 0.0f);
        for (ParamId k : {415, 416, 417}) show(k, getParameter(k));
        break;
    case 211:
    case 328:
    case 329:
        showOctaveButtons();
        break;
    case 229:
    case 230:
    case 231:
    {
        const float v = getParameter(id);
        show(id, v);
        g.showLineControls(id - 229, v < 0.5f ? 1 : 0);
        break;
    }
    case 232:
    case 233:
    case 234:
        g.setArpStepValues(&record_->current().values[PresetMemory::kStepRowSlot + 16 * (id - 232)],
                           16, id - 232);
        break;
    case 235:
        show(235, storedValue(235));
        show(pid::kStepCountTag, storedValue(235));
        break;
    case 259:
    case 261:
    {
        const float m = getParameter(261);
        show(261, m);
        g.set2DPadFlags(m, 0.0f);
        const float r = getParameter(259);
        if (r < 1.0f)
        {
            g.set2DPadMode(0);
            g.set2DPadFlags(m, 0.0f);
        }
        else
        {
            g.set2DPadMode(1);
        }
        show(259, r);
        if (r > 0.0f) g.set2DPadPoint(0, storedValue(409), storedValue(410));
        break;
    }
    case 271:
    case 273:
        show(271, storedValue(271));
        if (g.isOverlayOpen() == 0)
        {
            if (getParameter(273) < 0.5f)
            {
                g.showGrillePanel(0.0f);
            }
            else
            {
                const float s = getParameter(271);
                g.showGrillePanel(s < 1.0f / 3.0f ? 1.0f : s < 2.0f / 3.0f ? 2.0f : 3.0f);
            }
        }
        break;
    case 272:
        if (g.isOverlayOpen() == 0) g.showTrappePanel(getParameter(272) < 0.5f ? 0.0f : 1.0f);
        break;
    case 277:
    case 278:
    case 279:
    case 280:
    case 281:
        for (ParamId k : {279, 278, 277, 280, 281}) show(k, getParameter(k));
        refreshRouteMenus();
        for (int32_t row = 0; row < 5; ++row)
        {
            int32_t menu[5];
            EffectRouteMenus::toMenuOrder(&routeMenuStates_[5 * row], menu);
            g.updateRouteMenu(EffectRouteMenus::kRowIds[row], menu);
        }
        break;
    case 289:
        showMemoryLooks();
        break;
    case 304:
    case 305:
    case 307:
    case 308:
    {
        const int32_t kind = id == 304 || id == 305 ? kPresetKind : 24;
        const int32_t level = id == 304 || id == 307 ? 7 : 8;
        setPresetSortColumn(kind, level, static_cast<int32_t>(getParameter(id)));
        show(id, getParameter(id));
        break;
    }
    case 319:
        show(319, 1.0f);
        show(320, 0.0f);
        g.refreshPresetInfoPanel(-1);
        break;
    case 320:
        show(320, 1.0f);
        show(319, 0.0f);
        g.refreshPresetInfoPanel(-1);
        break;
    case 379:
    case 380:
        showMemoryLooks();
        resolveAndSelectCurrentPreset();
        break;
    case 388:
        show(388, getParameter(388));
        break;
    case 389:
        show(389, static_cast<float>(midiLearnArmed_));
        break;
    case 413:
        show(408, 0.0f);
        break;
    case 484:
    case 485:
        if (value > 0.5f)
        {
            show(391, static_cast<float>(midiLearnTarget_));
            show(388, getParameter(388));
            show(390, 0.0f);
            show(id, 0.0f);
        }
        break;
    default:
        if (id >= 418 && id <= 450)
        {
            for (ParamId k = 418; k <= 450; ++k) show(k, getParameter(k));
        }
        else if (id < kHostParamCount)
        {
            show(id, getParameter(id));
        }
        else
        {
            show(id, value);
        }
        break;
    }
    showPresetModified(value);
}

void CTavorSorrel::notifyAllParameters()
{
    for (ParamId id = 0; id < kHostParamCount; ++id) notifyParameter(id, getParameter(id));
    notifyParameter(347, 0.0f);
}

void CTavorSorrel::refreshKeyboardDisplay()
{
    if (engine_ == nullptr) return;
    const bool holdPedalUp = record_->current().value(PresetMemory::kHoldPedalSlot) < 0.5f;
    for (int32_t key = 0; key < 128; ++key)
    {
        // Keys shifted off the keyboard display are not shown.
        const int32_t shown = key - keyboardTranspose_;
        if (shown < 0 || shown > 127) continue;
        if (engine_->isKeyHeld(key) != 0)
            guiUpdater_->setKeyState(kKeyboardTag, shown, 1);
        else if (holdPedalUp)
            guiUpdater_->setKeyState(kKeyboardTag, shown, 0);
    }
}

void CTavorSorrel::springBackBend()
{
    double b = static_cast<double>(getParameter(pid::kPitchBend)) * 2.0 - 1.0;
    if (b == 0.0)
    {
        bendSpringBack_ = 0;
        return;
    }
    b *= 0.5;
    if (b > -0.0001 && b < 0.0001) b = 0.0;
    guiUpdater_->setParameter(pid::kPitchBend, static_cast<float>((b + 1.0) * 0.5));
}

void CTavorSorrel::idleGui()
{
    if (initialised_.load() == 0 || guiUpdater_ == nullptr) return;
    CMiseAJourGraphisme& g = *guiUpdater_;
    const bool overlay = g.isOverlayOpen() != 0;
    const bool browser = g.isPresetBrowserOpen() != 0;

    const bool fullRefresh = g.takeRefreshRequest() != 0;
    if (fullRefresh) notifyAllParameters();
    if (redrawRequest_ != 0)
    {
        redrawRequest_ = 0;
        g.redraw();
    }
    if (engine_ != nullptr) keyboardRefreshCount_ += engine_->takeKeyboardChanged() != 0 ? 1 : 0;
    if (fullRefresh)
    {
        keyboardRefreshCount_ = 0;
        refreshKeyboardDisplay();
    }
    else if (keyboardRefreshCount_ > 0)
    {
        --keyboardRefreshCount_;
        refreshKeyboardDisplay();
    }
    if (controlsRefresh_ != 0)
    {
        controlsRefresh_ = 0;
        show(pid::kModWheel, getParameter(pid::kModWheel));
        show(pid::kPitchBend, getParameter(pid::kPitchBend));
    }
    if (mouseButtonHeld_ == 0)
    {
        mixerPointDragged_ = 0;
        if (bendSpringBack_ != 0) springBackBend();
    }
    if (guiPending_.load() != 0)
    {
        for (ParamId id = 0; id < DirtyFlags::kCount; ++id)
            if (dirtyFlags_->take(id)) notifyParameter(id, getParameter(id));
        if (setParameterDepth_.load() == 0) guiPending_.store(0);
    }
    if (engine_ != nullptr)
    {
        const int32_t step = engine_->getArpCurrentStep();
        if (step != shownArpStep_)
        {
            shownArpStep_ = step;
            if (!overlay && !browser) g.setArpCurrentStep(step);
        }
        const int32_t count = engine_->getArpStepCount();
        if (count != shownArpStepCount_)
        {
            shownArpStepCount_ = count;
            if (!overlay && !browser) show(pid::kStepCountTag, static_cast<float>(count));
        }
    }
    if (applyingAll_.load() != 0) return;
    if (mixerPointToShow_ != 0)
    {
        mixerPointToShow_ = 0;
        g.set2DPadPoint(0, storedValue(409), storedValue(410));
    }
    if (storedValue(259) > 0.0f) show(408, 0.0f);
}

void CTavorSorrel::setMouseStateFlags(int32_t flags)
{
    mouseModifiers_ = flags & (kMouseRight | kMouseShift);
    mouseButtonHeld_ = flags != 0 ? 1 : 0;
}

int32_t CTavorSorrel::setMouseState(int32_t flags, ParamId id)
{
    if (mouseModifiers_ == 0) mouseModifiers_ = flags & (kMouseRight | kMouseShift);
    if ((flags & (kMouseLeft | kMouseRight)) != 0)
    {
        mouseButtonHeld_ = 1;
    }
    else
    {
        mouseButtonHeld_ = 0;
        mouseModifiers_ = 0;
    }
    if ((flags & kMouseControl) != 0 && (flags & kMouseAlt) != 0)
    {
        mouseModifiers_ = 0;
        mouseButtonHeld_ = 0;
        midiLearnTarget_ = isParamId(id) ? id : -1;
        if (midiLearnTarget_ != -1 && guiUpdater_ != nullptr && record_ != nullptr)
        {
            show(388, getParameter(388));
            show(389, 1.0f);
            show(391, static_cast<float>(midiLearnTarget_));
            show(390, 0.0f);
            guiUpdater_->showMidiAssignPanel(1, midiLearnTarget_);
        }
        return 0;
    }
    if (id >= 0 && id < 163)
    {
        lastTouchedParameter_ = id;
        if (id == pid::kPitchBend) bendSpringBack_ = 1;
    }
    else if (id == 195 || id == 200)
    {
        lastTouchedParameter_ = id;
    }
    else
    {
        lastTouchedParameter_ = -1;
    }
    return 0;
}
