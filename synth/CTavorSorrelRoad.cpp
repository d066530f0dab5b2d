// CTavorSorrel: the parameter road, the GUI notifications, the GUI idle tick and the mouse state.
//
// setParameter is the one entry for a change: store, editor action, apply, then tell the GUI at
// once (editor changes, deferred updates off) or mark the id for the GUI idle tick (host changes).
// The host boundary converts the ids that keep physical values before they enter the road. Whether
// a change marks the preset, its editor action and its notice are the id's row of ParamBehaviour.
#include "params/HostParamMapping.h"
#include "params/ParamBehaviour.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/Clock.h"
#include "synth/CMiseAJourGraphisme.h"
#include "synth/CTavorSorrel.h"
#include "synth/EffectRouteMenus.h"

#include "dsp/engine/CMoteurSynthese.h"

#include <cmath>
#include <cstring>

namespace
{
// The browser's sort levels, and the kind of the second browser, which serves no sort column.
constexpr int32_t kSubGroupSortLevel = 7;
// These levels are passed to setPresetSortColumn. The second browser's sort options go there under
// kSecondBrowserKind rather than kPresetKind.
constexpr int32_t kGroupSortLevel = 8;
constexpr int32_t kSecondBrowserKind = 24;
// How often the open editor looks at the shared instance file.
constexpr uint32_t kGuiPollIntervalMs = 1000;
} // namespace

void CTavorSorrel::show(int32_t tag, float value)
{
    // guiUpdater_ must not be null; every caller here checks it first.
    guiUpdater_->showParameterValue(tag, value);
}

void CTavorSorrel::setModifiedFlag()
{
    // record_ must not be null; setParameter checks it before calling.
    record_->current().modified = 1;
}

void CTavorSorrel::setParameter(ParamId id, float value)
{
    // Negative ids, and any call without a record, are ignored.
    if (id < 0 || record_ == nullptr) return;
    // The memories and the line mixer are changed under a hold, which waits at most for the block
    // that runs; the engine is then changed by the next block (applyParameterAs). Asked inside a
    // block that found the memories held, the value is handed over whole.
    // An option's file is written once the hold is over (see doGuiAction).
    bool writesOptions = false;
    {
        MemoryHold hold(*this);
        if (!hold.held())
        {
            handOverParameter(id, value);
            return;
        }
        // The depth counts setParameter calls in progress. idleGui clears guiPending_ only at
        // depth 0, so ids marked by a call still running are seen on a later tick.
        setParameterDepth_.fetch_add(1);
        parametersApplied_.store(1);
        if (ParamBehaviour::of(id).marksModified) setModifiedFlag();
        storeParameter(id, value);
        // The editor action runs before deferredUpdates_ is read again. A MemorySwitch action
        // turns deferred updates on, so the same call then marks its id for the idle tick instead
        // of notifying at once.
        if (deferredUpdates_.load() == 0) writesOptions = doGuiAction(id, value);
        applyParameter(id);
        if (deferredUpdates_.load() != 0)
        {
            guiPending_.store(1);
            // Ids at or beyond DirtyFlags::kCount are not marked, so they get no deferred notice.
            if (id < DirtyFlags::kCount) dirtyFlags_->mark(id);
        }
        else if (guiUpdater_ != nullptr)
        {
            notifyParameter(id, value);
        }
        // The counter is decremented by compare-exchange and never goes below zero.
        int32_t depth = setParameterDepth_.load();
        while (depth > 0 && !setParameterDepth_.compare_exchange_weak(depth, depth - 1))
        {
        }
    }
    // The file is written after the hold ends, so writing it never keeps the memories held.
    if (writesOptions) writeOptions();
}

void CTavorSorrel::setParameterFromHost(ParamId id, float hostValue)
{
    // NaN is ignored, while infinite values are passed on to fromHost.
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

bool CTavorSorrel::doGuiAction(ParamId id, float value)
{
    if (record_ == nullptr) return false;
    switch (ParamBehaviour::of(id).action)
    {
    case ParamActionKind::None:
        break;
    case ParamActionKind::StepRow:
        if (guiUpdater_ != nullptr)
        {
            // The row is counted from kStepRowExt1. The editor's own values for that row are sent
            // back under the id.
            const int32_t row = id - pid::kStepRowExt1;
            if (const float* values = guiUpdater_->getArpStepValues(row); values != nullptr)
                guiUpdater_->sendArpStepValues(id, values);
        }
        break;
    case ParamActionKind::Redraw:
        redrawRequest_ = 1;
        break;
    case ParamActionKind::MemorySwitch:
        // The A/B switch fades the output out, re-applies everything and fades back in.
        currentProgram_.store(1);
        deferredUpdates_.store(1);
        silentUntilReapplied_.store(1);
        setProgram(0);
        break;
    case ParamActionKind::WriteOptions:
        return true;
    case ParamActionKind::CopyMemory:
        // Only a value above 0.5 copies, so a button release does nothing. The other memory is
        // overwritten whole by the current one.
        if (value > 0.5f) std::memcpy(&record_->other(), &record_->current(), sizeof(PresetMemory));
        break;
    case ParamActionKind::Learn:
        learnAction(id, value);
        break;
    case ParamActionKind::CopyLine:
    {
        // Line 1 into 2, 1 into 3, 2 into 1, 2 into 3, 3 into 1, 3 into 2; the value does not
        // matter.
        static constexpr int32_t kCopies[6][2] = {{1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}};
        const int32_t k = id - pid::kFirstLineCopy;
        copyLine(kCopies[k][0], kCopies[k][1]);
        break;
    }
    }
    return false;
}

void CTavorSorrel::showOctaveButtons()
{
    const float t = record_->current().values[PresetMemory::kOctaveSlot];
    float down = 0.0f;
    float up = 0.0f;
    // Exact comparisons on the octave slot. t = -2 sends 0 to kOctaveUp and 1 to kOctaveDown; t =
    // 1 sends 0.5 to kOctaveUp. Any other value, 0 included, sends 0 to both.
    if (t == -2.0f)
        up = 1.0f;
    else if (t == -1.0f)
        up = 0.5f;
    else if (t == 1.0f)
        down = 0.5f;
    else if (t == 2.0f)
        down = 1.0f;
    show(pid::kOctaveUp, down);
    show(pid::kOctaveDown, up);
}

void CTavorSorrel::showMemoryLooks()
{
    // Look 1 of the copy control marks memory B; the A and B buttons are shown as exclusive 0/1
    // values.
    const bool b = record_->memoryBSelected();
    guiUpdater_->selectLook(pid::kMemoryCopy, b ? 1 : 0);
    show(pid::kMemoryA, b ? 0.0f : 1.0f);
    show(pid::kMemoryB, b ? 1.0f : 0.0f);
}

void CTavorSorrel::showPresetModified(float value)
{
    PresetMemory& m = record_->current();
    // The name control is redrawn only when the modified state differs from the last one shown, so
    // repeated changes redraw it once.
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
    // The id's ParamBehaviour row selects which controls are refreshed.
    switch (ParamBehaviour::of(id).notice)
    {
    case ParamNoticeKind::Read:
        show(id, getParameter(id));
        break;
    case ParamNoticeKind::Given:
        show(id, value);
        break;
    case ParamNoticeKind::MixerBalances:
        for (ParamId k : {pid::kMixer12, pid::kMixer23, pid::kMixer31}) show(k, getParameter(k));
        show(pid::kMixerPad, 0.0f);
        for (ParamId k : {pid::kLineAmount1, pid::kLineAmount2, pid::kLineAmount3})
            show(k, getParameter(k));
        break;
    case ParamNoticeKind::OctaveButtons:
        showOctaveButtons();
        break;
    case ParamNoticeKind::LineSwitch:
    {
        const float v = getParameter(id);
        show(id, v);
        // The line index is counted from kLineOn1; the second argument is 1 while the switch is
        // off (below 0.5).
        g.showLineControls(id - pid::kLineOn1, v < 0.5f ? 1 : 0);
        break;
    }
    case ParamNoticeKind::StepRow:
        g.setArpStepValues(stepRow(record_->current(), id), ParamTable::kStepRowLength,
                           id - pid::kStepRowExt1);
        break;
    case ParamNoticeKind::StepCount:
        show(pid::kStepArpLength, storedValue(pid::kStepArpLength));
        show(pid::kStepCountTag, storedValue(pid::kStepArpLength));
        break;
    case ParamNoticeKind::MixerPad:
    {
        const float m = getParameter(pid::kMixerTrajectoryOn);
        show(pid::kMixerTrajectoryOn, m);
        g.set2DPadFlags(m, 0.0f);
        const float r = getParameter(pid::kTypeRandomMixer);
        // A random-mixer type below 1 puts the pad in mode 0 and sets its flags again; otherwise
        // the pad uses mode 1. The point is drawn whenever the type is above 0.
        if (r < 1.0f)
        {
            g.set2DPadMode(0);
            g.set2DPadFlags(m, 0.0f);
        }
        else
        {
            g.set2DPadMode(1);
        }
        show(pid::kTypeRandomMixer, r);
        if (r > 0.0f)
            g.set2DPadPoint(0, storedValue(pid::kMixerPointX), storedValue(pid::kMixerPointY));
        break;
    }
    case ParamNoticeKind::PanelPage:
        show(pid::kSelectAffichage, storedValue(pid::kSelectAffichage));
        if (g.isOverlayOpen() == 0)
        {
            if (getParameter(pid::kOpenGrille) < 0.5f)
            {
                g.showGrillePanel(0.0f);
            }
            else
            {
                const float s = getParameter(pid::kSelectAffichage);
                // The page value is split into thirds: 0.2 gives panel 1, 0.5 gives panel 2, and
                // 0.7 gives panel 3.
                g.showGrillePanel(s < 1.0f / 3.0f ? 1.0f : s < 2.0f / 3.0f ? 2.0f : 3.0f);
            }
        }
        break;
    case ParamNoticeKind::Trappe:
        if (g.isOverlayOpen() == 0)
            g.showTrappePanel(getParameter(pid::kOpenTrappe) < 0.5f ? 0.0f : 1.0f);
        break;
    case ParamNoticeKind::EffectRoutes:
        for (ParamId k : EffectRouteMenus::kRowIds) show(k, getParameter(k));
        refreshRouteMenus();
        // Each of the five rows has five states in routeMenuStates_, read after refreshRouteMenus
        // has updated them.
        for (int32_t row = 0; row < 5; ++row)
        {
            int32_t menu[5];
            EffectRouteMenus::toMenuOrder(&routeMenuStates_[5 * row], menu);
            g.updateRouteMenu(EffectRouteMenus::kRowIds[row], menu);
        }
        break;
    case ParamNoticeKind::MemoryLooks:
        showMemoryLooks();
        break;
    case ParamNoticeKind::MemorySwitch:
        showMemoryLooks();
        resolveAndSelectCurrentPreset();
        break;
    case ParamNoticeKind::SortColumn:
    {
        // The first browser's sort columns are served; the second one's change nothing.
        const bool first = id == pid::kSubGroupSortOption || id == pid::kGroupSortOption;
        const bool subGroup =
            id == pid::kSubGroupSortOption || id == pid::kSecondSubGroupSortOption;
        // For example, kSecondSubGroupSortOption goes to kind kSecondBrowserKind at level 7.
        setPresetSortColumn(first ? kPresetKind : kSecondBrowserKind,
                            subGroup ? kSubGroupSortLevel : kGroupSortLevel,
                            static_cast<int32_t>(getParameter(id)));
        show(id, getParameter(id));
        break;
    }
    case ParamNoticeKind::InfoPage:
    {
        // The two info pages are exclusive: the page touched shows 1 and the other shows 0.
        const ParamId other = id == pid::kSaveInfoPage ? pid::kBrowseInfoPage : pid::kSaveInfoPage;
        show(id, 1.0f);
        show(other, 0.0f);
        g.refreshPresetInfoPanel(-1);
        break;
    }
    case ParamNoticeKind::LearnArmed:
        show(pid::kLearnSwitch, static_cast<float>(midiLearnArmed_));
        break;
    case ParamNoticeKind::MixerPadRedraw:
        show(pid::kMixerPad, 0.0f);
        break;
    case ParamNoticeKind::LearnRemove:
        if (value > 0.5f)
        {
            show(pid::kLearnMenu, static_cast<float>(midiLearnTarget_));
            show(pid::kLearnController, getParameter(pid::kLearnController));
            show(pid::kLearnParameterName, 0.0f);
            show(id, 0.0f);
        }
        break;
    case ParamNoticeKind::LineVoices:
        for (ParamId k = pid::kLineVoice1; k <= pid::kLineVoiceLast; ++k) show(k, getParameter(k));
        break;
    }
    // Every notice ends with this check, so a change that marked the preset updates the name
    // display.
    showPresetModified(value);
}

void CTavorSorrel::notifyAllParameters()
{
    // Every host parameter is sent with its current value, then kLoadedTag.
    for (ParamId id = 0; id < kHostParamCount; ++id) notifyParameter(id, getParameter(id));
    notifyParameter(pid::kLoadedTag, 0.0f);
}

void CTavorSorrel::refreshKeyboardDisplay()
{
    if (engine_ == nullptr) return;
    // While the hold pedal is down, released keys are not cleared, so they stay lit.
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
    // The stored 0..1 bend maps to -1..1, and each call halves the distance to the centre: 0.9
    // gives b = 0.8, then 0.4, and the value 0.7 is sent. Within ±0.0001 the value snaps to 0.5;
    // the next call then finds b = 0 and clears the spring-back.
    double b = static_cast<double>(getParameter(pid::kPitchBend)) * 2.0 - 1.0;
    if (b == 0.0)
    {
        bendSpringBack_ = 0;
        return;
    }
    b *= 0.5;
    if (b > -0.0001 && b < 0.0001) b = 0.0;
    // The value goes to the editor rather than into the memory; the next call reads whatever
    // getParameter then returns.
    guiUpdater_->setParameter(pid::kPitchBend, static_cast<float>((b + 1.0) * 0.5));
}

void CTavorSorrel::idleGui()
{
    // Nothing runs before initialisation or without an editor.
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
    // Each keyboard change adds one repaint. Each tick performs one and decrements the count, and
    // a full refresh repaints at once and clears it.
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
    takeHeardController();
    // The catalogue the open editor shows learns of presets another instance kept, renamed or
    // deleted within a second: the housekeeping's own poll (every 1,000 idle calls) comes much
    // later at a host's idle rate, and the VST 3 controller's object, whose catalogue the editor
    // shows, has no housekeeping.
    if (const uint32_t now = platform::tickCountMs(); now - lastGuiPollMs_ >= kGuiPollIntervalMs)
    {
        lastGuiPollMs_ = now;
        if (pollInstanceFile() != 0) rescanPresets();
    }
    // exchange reads and clears the request in one step, so a request set at the same moment is
    // not lost.
    if (controlsRefresh_.exchange(0) != 0)
    {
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
        // The flag stays set while a setParameter call is still running, so the next tick scans
        // again.
        if (setParameterDepth_.load() == 0) guiPending_.store(0);
    }
    if (engine_ != nullptr)
    {
        const int32_t step = engine_->getArpCurrentStep();
        if (step != shownArpStep_)
        {
            shownArpStep_ = step;
            // The step is remembered even while an overlay or the browser hides it, so it is shown
            // later only if it changes again.
            if (!overlay && !browser) g.setArpCurrentStep(step);
        }
        const int32_t count = engine_->getArpStepCount();
        if (count != shownArpStepCount_)
        {
            shownArpStepCount_ = count;
            if (!overlay && !browser) show(pid::kStepCountTag, static_cast<float>(count));
        }
    }
    // While applyingAll_ is set, the mixer point and pad redraw wait for a later tick.
    if (applyingAll_.load() != 0) return;
    if (mixerPointToShow_ != 0)
    {
        mixerPointToShow_ = 0;
        g.set2DPadPoint(0, storedValue(pid::kMixerPointX), storedValue(pid::kMixerPointY));
    }
    // A random mixer redraws the pad on every tick.
    if (storedValue(pid::kTypeRandomMixer) > 0.0f) show(pid::kMixerPad, 0.0f);
}

void CTavorSorrel::setMouseStateFlags(int32_t flags)
{
    // Only the right-button and shift bits are kept as modifiers; any nonzero flags count as a
    // held button.
    mouseModifiers_ = flags & (kMouseRight | kMouseShift);
    mouseButtonHeld_ = flags != 0 ? 1 : 0;
}

int32_t CTavorSorrel::setMouseState(int32_t flags, ParamId id)
{
    // The modifiers are latched at the first press and kept until every button is released.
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
    // Control with Alt opens MIDI learn for the id. An id that cannot be learned stores -1 and
    // opens no panel; either way the click leaves no button or modifier held.
    if ((flags & kMouseControl) != 0 && (flags & kMouseAlt) != 0)
    {
        mouseModifiers_ = 0;
        mouseButtonHeld_ = 0;
        midiLearnTarget_.store(MidiLearn::learnableIndex(id) >= 0 ? id : -1);
        if (midiLearnTarget_.load() != -1 && guiUpdater_ != nullptr && record_ != nullptr)
        {
            // The panel opens with learn armed: the next controller moved binds the parameter.
            midiLearnArmed_.store(1);
            show(pid::kLearnController, getParameter(pid::kLearnController));
            show(pid::kLearnSwitch, 1.0f);
            show(pid::kLearnMenu, static_cast<float>(midiLearnTarget_));
            show(pid::kLearnParameterName, 0.0f);
            guiUpdater_->showMidiAssignPanel(1, midiLearnTarget_);
        }
        return 0;
    }
    // Ids below kGeneralOn, and the two named ones, become the last touched parameter; any other
    // id clears it. Touching the bend arms its spring-back.
    if (id >= 0 && id < pid::kGeneralOn)
    {
        lastTouchedParameter_ = id;
        if (id == pid::kPitchBend) bendSpringBack_ = 1;
    }
    else if (id == pid::kBendRange || id == pid::kChorusType)
    {
        lastTouchedParameter_ = id;
    }
    else
    {
        lastTouchedParameter_ = -1;
    }
    return 0;
}
