// The VST 3 edit controller. The entry points whose work can throw (allocations, library calls)
// are function-try-blocks: no exception unwinds into the host; a wrong index is refused.
#include "formats/vst3/TavorSorrelController.h"

#include "formats/vst3/DefaultControllers.h"
#include "formats/vst3/HostState.h"
#include "formats/vst3/MarlowIds.h"
#include "formats/vst3/Messages.h"
#include "formats/vst3/TavorSorrelEditorView.h"

#include "gui/editor/TavorSorrelEdit.h"
#include "presets/CClassePreset.h"
#include "presets/FactoryLibrary.h"

#include "params/HostParamMapping.h"
#include "params/ParamId.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "platform/NumberText.h"
#include "synth/CTavorSorrel.h"
#include "synth/MidiLearn.h"
#include "synth/StateChunk.h"

#include "base/source/updatehandler.h"
#include "pluginterfaces/base/ibstream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace marlow;

namespace
{
// Copies an 8-bit text into a UTF-16 string of 128 units, byte by byte.
void widen(String128 out, const char* text)
{
    int32_t i = 0;
    for (; text != nullptr && text[i] != 0 && i < 127; ++i)
        out[i] = static_cast<char16>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

// The ASCII part of a UTF-16 text; anything else ends it.
void narrow(const TChar* text, char* out, size_t size)
{
    size_t i = 0;
    for (; text != nullptr && i + 1 < size && text[i] != 0 && text[i] < 128; ++i)
        out[i] = static_cast<char>(text[i]);
    out[i] = 0;
}

// The SDK's update handler, which every edit controller's construction asks for, is made at its
// first use with no guard against two threads at once (its lock made twice, two handlers, one
// lost). Hosts make controllers on several threads at once: the handler is made here, as the
// library loads, before any host thread can make a controller.
[[maybe_unused]] const bool updateHandlerMade = UpdateHandler::instance() != nullptr;
} // namespace

TavorSorrelController::TavorSorrelController()
{
    resetMidiMap();
}

TavorSorrelController::TavorSorrelController(std::string presetFolder)
    : presetFolder_(std::move(presetFolder))
{
    resetMidiMap();
}

TavorSorrelController::~TavorSorrelController() = default;

FUnknown* TavorSorrelController::createInstance(void*)
{
    auto* controller = new (std::nothrow) TavorSorrelController();
    return controller != nullptr ? static_cast<IEditController*>(controller) : nullptr;
}

void TavorSorrelController::resetMidiMap()
{
    for (bool& replaced : defaultReplaced_) replaced = false;
    updateMidiMap();
}

void TavorSorrelController::updateMidiMap()
{
    // A learned controller moves its parameter; one that had a default keeps it only until
    // something is learned onto it, or its parameter is learned onto another controller: one
    // controller moves a parameter.
    for (int32_t cc = 0; cc < kControllerCount; ++cc)
    {
        int32_t bound[MidiLearn::kRowEntries];
        const int32_t n = synth_ ? synth_->midiLearn().row(cc, bound) : 0;
        const ParamId byDefault = defaultControllerParameter(cc);
        const int32_t defaultIndex = MidiLearn::learnableIndex(byDefault);
        const bool learnedElsewhere =
            synth_ && defaultIndex >= 0 && synth_->midiLearn().controllerOf(defaultIndex) >= 0;
        if ((n > 0 || learnedElsewhere) && byDefault >= 0) defaultReplaced_[cc] = true;
        ParamId id = -1;
        if (n > 0)
            id = MidiLearn::learnableId(bound[0]);
        else if (byDefault >= 0 && !defaultReplaced_[cc])
            id = byDefault;
        midiCcMap_[cc].store(id);
    }
}

int32_t TavorSorrelController::midiCcEntry(int32_t cc) const
{
    return cc >= 0 && cc < kControllerCount ? midiCcMap_[cc].load() : -1;
}

tresult PLUGIN_API TavorSorrelController::initialize(FUnknown* context)
try
{
    const tresult result = EditControllerEx1::initialize(context);
    if (result != kResultOk) return result;
    synth_ = std::make_unique<CTavorSorrel>(
        false, presetFolder_.empty() ? FactoryLibrary::presetFolder() : presetFolder_);
    // The host turns MIDI controllers into parameter changes, asking this controller which one.
    synth_->setControllerMapKind(MidiLearn::Kind::HostMapped);
    resetMidiMap();
    synth_->initialize(this, nullptr);
    projectWatch_.adopt(*synth_);
    registerParameters();
    return kResultOk;
}
catch (...)
{
    return kInternalError;
}

void TavorSorrelController::registerParameters()
{
    for (ParamId id = 0; id < kHostParamCount; ++id)
    {
        ParameterInfo info{};
        info.id = static_cast<ParamID>(id);
        widen(info.title, ParamTable::name(id));
        char text[64];
        synth_->getParameterShortName(id, text, sizeof text);
        widen(info.shortTitle, text);
        widen(info.units, synth_->getParameterUnit(id));
        info.stepCount = 0;
        info.defaultNormalizedValue = synth_->getParameterDefaultForHost(id);
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kIsReadOnly;
        parameters.addParameter(info);
    }
    registerProgramSelection();
}

void TavorSorrelController::registerProgramSelection()
{
    struct Entry
    {
        uint32_t id;
        const char* title;
        int32 flags;
    };
    // Hidden: a host selects sounds with them but shows no control. The program change is the
    // one a host uses for its own program changes and preset list.
    const Entry entries[] = {
        {kBankSelectMsbParam, "Bank Select", ParameterInfo::kIsHidden},
        {kBankSelectLsbParam, "Bank Select LSB", ParameterInfo::kIsHidden},
        {kProgramParam, "Program", ParameterInfo::kIsProgramChange | ParameterInfo::kIsList},
    };
    auto add = [this](uint32_t id, const char* title, int32 flags)
    {
        ParameterInfo info{};
        info.id = id;
        widen(info.title, title);
        widen(info.shortTitle, title);
        info.stepCount = kMidiDataSteps;
        info.unitId = kRootUnitId;
        info.flags = flags;
        parameters.addParameter(info);
    };
    for (const Entry& e : entries) add(e.id, e.title, e.flags);
}

tresult PLUGIN_API TavorSorrelController::terminate()
{
    // A view the host still holds must not reach the synth object once it is gone.
    for (TavorSorrelEditorView* v : views_) v->detach();
    view_ = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(stateLock_);
        synth_.reset();
    }
    return EditControllerEx1::terminate();
}

tresult PLUGIN_API TavorSorrelController::setComponentState(IBStream* state)
try
{
    if (state == nullptr || !synth_) return kResultFalse;
    std::vector<unsigned char> block;
    if (!readHostState(state, block)) return kResultFalse;
    if (block.empty())
        takeStartupState();
    else if (!takeProcessorState(block.data(), static_cast<uint32_t>(block.size()), true))
        return kResultFalse;
    // The host restored this state: it knows it.
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (synth_) projectWatch_.adopt(*synth_);
    return kResultOk;
}
catch (...)
{
    return kInternalError;
}

void TavorSorrelController::takeStartupState()
{
    {
        std::lock_guard<std::recursive_mutex> lock(stateLock_);
        if (!synth_) return;
        // The processor starts again from the same state by itself: nothing is sent to it.
        readingComponentState_ = true;
        synth_->loadStartupState();
        readingComponentState_ = false;
    }
    refreshEditor();
    if (componentHandler != nullptr) componentHandler->restartComponent(kParamValuesChanged);
}

bool TavorSorrelController::takeProcessorState(const void* block, uint32_t size, bool withMap)
try
{
    bool mappingChanged = false;
    {
        std::lock_guard<std::recursive_mutex> lock(stateLock_);
        if (!synth_ || block == nullptr || size > kMaxStateBytes) return false;
        // The state comes from the processor, which holds this sound already: nothing is sent
        // back.
        readingComponentState_ = true;
        const bool restored = synth_->setChunk(block, static_cast<int32_t>(size), !withMap) != 0;
        readingComponentState_ = false;
        if (!restored) return false;
        // The sound's preset is the selected one, as after a load on this side.
        if (CClassePreset* presets = synth_->presetManager())
            presets->selectByNumber(synth_->getCurrentMemory().presetInfo.number);
        if (withMap)
        {
            // A restored project starts from the defaults, as a new instance does, with its own
            // learned controllers over them.
            int32_t before[kControllerCount];
            for (int32_t cc = 0; cc < kControllerCount; ++cc) before[cc] = midiCcMap_[cc].load();
            resetMidiMap();
            for (int32_t cc = 0; cc < kControllerCount; ++cc)
                mappingChanged = mappingChanged || before[cc] != midiCcMap_[cc].load();
        }
    }
    refreshEditor();
    if (componentHandler != nullptr)
        componentHandler->restartComponent(kParamValuesChanged |
                                           (mappingChanged ? kMidiCCAssignmentChanged : 0));
    return true;
}
catch (...)
{
    return false;
}

tresult PLUGIN_API TavorSorrelController::setComponentHandler(IComponentHandler* handler)
{
    const tresult result = EditControllerEx1::setComponentHandler(handler);
    // A host may take each parameter's registered default as its first value, while the sound
    // that plays is the start-up preset: it is asked to read the real values once.
    if (result == kResultOk && handler != nullptr) handler->restartComponent(kParamValuesChanged);
    return result;
}

tresult PLUGIN_API TavorSorrelController::getState(IBStream* state)
try
{
    if (state == nullptr) return kResultFalse;
    char order = 0;
    if (state->write(&order, 1, nullptr) != kResultOk) return kResultFalse;
    return state->write(stateText_, sizeof stateText_, nullptr);
}
catch (...)
{
    return kInternalError;
}

tresult PLUGIN_API TavorSorrelController::setState(IBStream* state)
try
{
    if (state == nullptr) return kResultFalse;
    unsigned char order = 0;
    char16_t text[kStateTextUnits];
    int32 got = 0;
    if (const tresult r = state->read(&order, 1, &got); r != kResultOk) return r;
    if (got != 1) return kResultFalse;
    if (const tresult r = state->read(text, sizeof text, &got); r != kResultOk) return r;
    if (got != static_cast<int32>(sizeof text)) return kResultFalse;
    for (char16_t& unit : text)
        if (order != 0) unit = static_cast<char16_t>((unit << 8) | (unit >> 8));
    std::memcpy(stateText_, text, sizeof text);
    return kResultOk;
}
catch (...)
{
    return kInternalError;
}

tresult PLUGIN_API TavorSorrelController::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    if (paramIndex < 0 || paramIndex >= parameters.getParameterCount()) return kInvalidArgument;
    return EditControllerEx1::getParameterInfo(paramIndex, info);
}

tresult PLUGIN_API TavorSorrelController::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    if (unitIndex < 0 || unitIndex >= getUnitCount()) return kInvalidArgument;
    return EditControllerEx1::getUnitInfo(unitIndex, info);
}

tresult PLUGIN_API TavorSorrelController::setParamNormalized(ParamID, ParamValue)
{
    // The values live in the synth object; the host cannot change them.
    return kResultOk;
}

ParamValue PLUGIN_API TavorSorrelController::getParamNormalized(ParamID tag)
{
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (!synth_) return 0.0;
    if (tag >= kBankSelectMsbParam && tag <= kProgramParam)
    {
        CClassePreset* presets = synth_->presetManager();
        const int32_t step = tag == kBankSelectMsbParam   ? synth_->bankSelectMsb()
                             : tag == kBankSelectLsbParam ? synth_->bankSelectLsb()
                             : presets != nullptr         ? presets->getSelectedIndex()
                                                          : 0;
        return std::clamp(step, 0, kMidiDataSteps) / static_cast<double>(kMidiDataSteps);
    }
    if (tag >= static_cast<ParamID>(kHostParamCount)) return 0.0;
    return synth_->getParameterForHost(static_cast<ParamId>(tag));
}

void TavorSorrelController::programName(int32_t step, char* text, size_t size)
{
    char second[64];
    char first[64];
    char name[64] = "";
    CClassePreset* presets = synth_ ? synth_->presetManager() : nullptr;
    if (presets != nullptr)
    {
        const int32_t sub = presets->getSelectedGroup(CClassePreset::kSubGroupLevel);
        const int32_t group = presets->getSelectedGroup(CClassePreset::kGroupLevel);
        if (presets->getPresetNumberAt(sub, group, step) >= 0)
            presets->getSelectionNames(second, first, name, sub, group, step);
    }
    name[sizeof name - 1] = 0;
    std::snprintf(text, size, "%s", name[0] != 0 ? name : "-");
}

tresult PLUGIN_API TavorSorrelController::getParamStringByValue(ParamID tag,
                                                                ParamValue valueNormalized,
                                                                String128 string)
{
    if (string == nullptr) return kInvalidArgument;
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (!synth_ || std::isnan(valueNormalized)) return kResultFalse;
    char text[128];
    if (tag >= kBankSelectMsbParam && tag <= kProgramParam)
    {
        const auto step =
            static_cast<int32_t>(std::clamp(valueNormalized, 0.0, 1.0) * kMidiDataSteps + 0.5);
        if (tag == kProgramParam)
            programName(step, text, sizeof text);
        else
            std::snprintf(text, sizeof text, "%d", step);
        widen(string, text);
        return kResultOk;
    }
    if (tag >= static_cast<ParamID>(kHostParamCount)) return kResultFalse;
    const auto id = static_cast<ParamId>(tag);
    synth_->getParameterText(
        id, HostParamMapping::fromHost(id, static_cast<float>(valueNormalized)), text, sizeof text);
    widen(string, text);
    return kResultOk;
}

tresult PLUGIN_API TavorSorrelController::getParamValueByString(ParamID tag, TChar* string,
                                                                ParamValue& valueNormalized)
{
    if (string == nullptr || tag >= static_cast<ParamID>(kHostParamCount)) return kResultFalse;
    char text[128];
    narrow(string, text, sizeof text);
    const char* p = text;
    while (*p == ' ') ++p;
    if (!(*p == '-' || *p == '+' || *p == '.' || (*p >= '0' && *p <= '9'))) return kResultFalse;
    const double number = platform::parseDouble(p);
    const auto id = static_cast<ParamId>(tag);
    // Only the ids that keep their value as it is shown have a text-to-value conversion.
    if (!std::isfinite(number) || HostParamMapping::range(id) == nullptr) return kResultFalse;
    valueNormalized = HostParamMapping::toHost(id, static_cast<float>(number));
    return kResultOk;
}

IPlugView* PLUGIN_API TavorSorrelController::createView(FIDString name)
try
{
    if (name == nullptr || std::strcmp(name, ViewType::kEditor) != 0 || !synth_) return nullptr;
    auto* view = new (std::nothrow) TavorSorrelEditorView(this);
    if (view != nullptr) views_.push_back(view);
    return view;
}
catch (...)
{
    return nullptr;
}

void TavorSorrelController::editorAttached(EditorView* editor)
{
    auto* view = dynamic_cast<TavorSorrelEditorView*>(editor);
    if (view == nullptr || view->isDetached()) return;
    view_ = view;
    refreshEditor();
}

void TavorSorrelController::editorRemoved(EditorView* editor)
{
    if (editor == view_) view_ = nullptr;
}

void TavorSorrelController::editorDestroyed(EditorView* editor)
{
    if (editor == view_) view_ = nullptr;
    std::erase(views_, editor);
}

TavorSorrelEdit* TavorSorrelController::updatedEditor() const
{
    return view_ != nullptr ? view_->getEditor() : nullptr;
}

bool TavorSorrelController::sendUpdate(ParamId id, float value, int32_t mouseFlags)
{
    FieldWriter w;
    w.addInt(id);
    w.addExp(value);
    w.addInt(mouseFlags, false);
    return sendText(*this, msg::kUpdateParameter, w.text());
}

tresult TavorSorrelController::performEdit(ParamID tag, ParamValue valueNormalized)
{
    if (!synth_ || tag >= static_cast<ParamID>(kParamCount) || std::isnan(valueNormalized))
        return kResultFalse;
    const auto id = static_cast<ParamId>(tag);
    const auto value = static_cast<float>(valueNormalized);
    // Without a host message nothing changes, so the two halves never disagree.
    if (sendUpdate(id, value, synth_->mouseModifiers()))
    {
        synth_->setParameter(id, value);
        tellHostOfChange();
    }
    return kResultFalse;
}

void TavorSorrelController::refreshEditor()
{
    if (view_ != nullptr && synth_) synth_->notifyAllParameters();
}

void TavorSorrelController::tellHostOfChange()
{
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(stateLock_);
        changed = synth_ && !readingComponentState_ && projectWatch_.changed(*synth_);
    }
    // Hosts mark their project modified on it, so that closing it offers to save.
    if (changed) setDirty(true);
}

// Messages from the processor.

tresult PLUGIN_API TavorSorrelController::notify(IMessage* message)
try
{
    if (message == nullptr) return kInvalidArgument;
    const void* data = nullptr;
    uint32_t size = 0;
    char text[msg::kMaxTextBytes];
    if (isMessage(message, msg::kPresetLoaded))
    {
        if (!readData(message, msg::kPresetLoaded, data, size)) return kResultFalse;
        // A preset load changes the sound only: the controller map stays this side's.
        if (!takeProcessorState(data, size, false)) return kResultFalse;
        tellHostOfChange();
        return kResultOk;
    }
    if (isMessage(message, msg::kKeyboardChanged))
    {
        const bool ok = readData(message, msg::kKeyboardChanged, data, size) &&
                        size == msg::kKeyFlags * sizeof(int32_t);
        if (!ok) return kResultFalse;
        if (view_ != nullptr)
        {
            int32_t flags[msg::kKeyFlags];
            std::memcpy(flags, data, sizeof flags);
            view_->setKeyboardState(flags, msg::kKeyFlags);
        }
        return kResultOk;
    }
    if (isMessage(message, msg::kEffectRoutes))
    {
        if (!readText(message, msg::kEffectRoutes, text, sizeof text)) return kResultFalse;
        FieldReader r(text);
        int64_t v[5];
        for (int64_t& x : v)
            if (!r.nextInt(x) || x < 0 || x > 6) return kResultFalse;
        if (synth_)
            synth_->setEffectRoutes(static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                                    static_cast<int32_t>(v[2]), static_cast<int32_t>(v[3]),
                                    static_cast<int32_t>(v[4]));
        return kResultOk;
    }
    if (isMessage(message, msg::kRouteMenus))
    {
        if (!readText(message, msg::kRouteMenus, text, sizeof text)) return kResultFalse;
        FieldReader r(text);
        int32_t states[25];
        for (int32_t& s : states)
        {
            int64_t x = 0;
            if (!r.nextInt(x) || x < 0 || x > 1) return kResultFalse;
            s = static_cast<int32_t>(x);
        }
        if (synth_) synth_->setRouteMenus(states);
        return kResultOk;
    }
    if (isMessage(message, msg::kMixerPoints))
    {
        if (!readText(message, msg::kMixerPoints, text, sizeof text)) return kResultFalse;
        FieldReader r(text);
        float xy[32];
        for (float& value : xy)
        {
            double v = 0.0;
            if (!r.nextFloat(v)) return kResultFalse;
            value = static_cast<float>(v);
        }
        // The points are shown only in the editor.
        if (view_ != nullptr && synth_) synth_->setMixerPoints(xy, xy + 16);
        return kResultOk;
    }
    if (isMessage(message, msg::kArpCurrentStep))
    {
        if (!readText(message, msg::kArpCurrentStep, text, sizeof text)) return kResultFalse;
        FieldReader r(text);
        int64_t step = 0;
        if (!r.restInt(step)) return kResultFalse;
        if (step >= -1 && step < 64) setArpCurrentStep(static_cast<int32_t>(step));
        return kResultOk;
    }
    if (isMessage(message, msg::kArpStepCount))
    {
        const char* id = message->getMessageID();
        return readText(message, id, text, sizeof text) ? kResultOk : kResultFalse;
    }
    if (isMessage(message, msg::kPresetRequest))
    {
        int64_t value = 0;
        return readInt(message, msg::kPresetRequest, value) ? kResultOk : kResultFalse;
    }
    if (isMessage(message, msg::kInvalidateKeyboard))
    {
        if (!readData(message, msg::kInvalidateKeyboard, data, size)) return kResultFalse;
        invalidateKeyboard();
        return kResultOk;
    }
    if (isMessage(message, msg::kControllerMoved))
    {
        if (!readText(message, msg::kControllerMoved, text, sizeof text)) return kResultFalse;
        FieldReader r(text);
        int64_t id = 0;
        double value = 0.0;
        if (!r.nextInt(id) || !r.nextFloat(value) || MidiLearn::learnableIndex(id) < 0 ||
            !(value >= 0.0 && value <= 1.0))
            return kResultFalse;
        // This side's copy of the values, which the editor shows, follows the same map.
        {
            std::lock_guard<std::recursive_mutex> lock(stateLock_);
            if (synth_)
                synth_->applyMappedParameter(static_cast<ParamId>(id), static_cast<float>(value));
        }
        tellHostOfChange();
        return kResultOk;
    }
    if (isMessage(message, msg::kKeyState))
    {
        if (!readText(message, msg::kKeyState, text, sizeof text)) return kResultFalse;
        FieldReader r(text);
        int64_t key = 0, state = 0;
        if (!r.nextInt(key) || !r.restInt(state)) return kResultFalse;
        if (key >= 0 && key < 128)
            setKeyState(CTavorSorrel::kKeyboardTag, static_cast<int32_t>(key), state != 0 ? 1 : 0);
        return kResultOk;
    }
    return kResultFalse;
}
catch (...)
{
    return kInternalError;
}

// MIDI mapping and learn.

tresult PLUGIN_API TavorSorrelController::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                                      CtrlNumber cc, ParamID& id)
{
    // Hosts ask from their audio thread: the map is read entry by entry, never changed here.
    id = static_cast<ParamID>(-1);
    if (busIndex != 0 || channel != 0 || cc < 0 || cc >= kControllerCount) return kResultFalse;
    const int32_t entry = midiCcMap_[cc].load();
    if (entry >= 0)
    {
        id = static_cast<ParamID>(entry);
        return kResultTrue;
    }
    // Bank select, while nothing is learned onto its controllers.
    if (cc == 0 || cc == 32)
    {
        id = cc == 0 ? kBankSelectMsbParam : kBankSelectLsbParam;
        return kResultTrue;
    }
    return kResultFalse;
}

tresult PLUGIN_API TavorSorrelController::onLiveMIDIControllerInput(int32 busIndex, int16 channel,
                                                                    CtrlNumber cc)
{
    // Hosts call from their audio thread: the controller is handed to the synth object, whose
    // GUI idle tick binds it and shows the MIDI panel.
    if (busIndex != 0 || channel != 0 || cc < 0 || cc >= kControllerCount || !synth_)
        return kResultFalse;
    return synth_->hearLearnController(cc) ? kResultOk : kResultFalse;
}

// The synth object's GUI side.

void TavorSorrelController::setParameter(ParamId id, float value)
{
    performEdit(static_cast<ParamID>(id), value);
}

int32_t TavorSorrelController::sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel,
                                                 int32_t pedal, int32_t extra)
{
    FieldWriter w;
    for (int32_t v : {key, velocity, channel, pedal}) w.addInt(v);
    w.addInt(extra, false);
    return sendText(*this, msg::kNoteEvent, w.text()) ? 1 : 0;
}

int32_t TavorSorrelController::sendTrajectory(int32_t index, const float* xs, const float* ys,
                                              int32_t count)
{
    if (xs == nullptr || ys == nullptr || count < 0) return 0;
    // One message per axis: the count and the index, then the values.
    auto axis = [&](const char* id, const float* values)
    {
        FieldWriter w;
        w.addInt(count);
        w.addInt(index);
        for (int32_t i = 0; i < count; ++i) w.addExp(values[i]);
        // A trajectory longer than a message holds is not sent cut short.
        return !w.overflowed() && sendText(*this, id, w.text());
    };
    const bool first = axis(msg::kTrajectoryX, xs);
    const bool second = axis(msg::kTrajectoryY, ys);
    return second || first ? 1 : 0;
}

void TavorSorrelController::sendParameter(ParamId id, float value)
{
    if (synth_) sendUpdate(id, value, 0);
}

void TavorSorrelController::sendModul2D(const float* x, const float* y)
{
    if (x == nullptr || y == nullptr) return;
    sendData(*this, msg::kModul2DX, x, 16 * sizeof(float));
    sendData(*this, msg::kModul2DY, y, 16 * sizeof(float));
}

void TavorSorrelController::sendSpace2D(const float* x, const float* y)
{
    if (x == nullptr || y == nullptr) return;
    sendData(*this, msg::kSpace2DX, x, 16 * sizeof(float));
    sendData(*this, msg::kSpace2DY, y, 16 * sizeof(float));
}

void TavorSorrelController::sendArpStepValues(ParamId id, const float* values)
{
    // The row comes from the editor's step display.
    if (!isStepRow(id) || values == nullptr || !synth_) return;
    synth_->setArpStepValues(id, values);
    FieldWriter w;
    w.addInt(id);
    w.addInt(kStepRowLength);
    for (int32_t i = 0; i < kStepRowLength; ++i) w.addFixed(values[i]);
    sendText(*this, msg::kArpSteps, w.text());
    tellHostOfChange();
}

void TavorSorrelController::sendArpChordSequence(const char* text)
{
    if (text == nullptr || readingComponentState_) return;
    char copy[PresetMemory::kChordTextBytes];
    std::strncpy(copy, text, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    sendText(*this, msg::kArpSequence, copy);
    tellHostOfChange();
}

void TavorSorrelController::presetCatalogueChanged()
{
    if (synth_) sendInt(*this, msg::kPresetCatalogue, 1);
}

void TavorSorrelController::sendReprogram(int32_t)
{
    if (synth_) sendInt(*this, msg::kReprogram, 3);
}

void TavorSorrelController::sendPresetChunk(int32_t)
{
    if (!synth_) return;
    if (!readingComponentState_)
        sendData(*this, msg::kPresetChunk, &synth_->getCurrentMemory(), sizeof(PresetMemory));
    synth_->applyAllParameters();
    tellHostOfChange();
}

void TavorSorrelController::setMidiCcAssignment(int32_t cc, ParamId id)
{
    // The GUI updater's operation, served for any caller; the MIDI panel and the host's live
    // input change the map through the synth object instead, so neither plug-in calls it.
    // The assignment goes into the synth object's map, as a learned one: a learnable parameter
    // is bound; -1 takes the controller's parameter off, except from a controller with a default.
    if (cc < 0 || cc >= kControllerCount || !synth_) return;
    if (id >= 0)
    {
        synth_->bindMidiController(id, cc);
        return;
    }
    int32_t bound[MidiLearn::kRowEntries];
    if (id == -1 && defaultControllerParameter(cc) < 0 && synth_->midiLearn().row(cc, bound) > 0)
        synth_->unbindMidiController(MidiLearn::learnableId(bound[0]));
}

void TavorSorrelController::notifyMidiMappingChanged()
{
    updateMidiMap();
    // The processor moves the parameters, so it takes the whole map; a state restored on this
    // side is restored on the processor's by the host.
    if (synth_ && !readingComponentState_)
    {
        unsigned char record[StateChunk::kMaxLearnBytes];
        const size_t size = synth_->getLearnRecord(record);
        sendData(*this, msg::kControllerMap, record, static_cast<uint32_t>(size));
    }
    if (componentHandler != nullptr) componentHandler->restartComponent(kMidiCCAssignmentChanged);
    tellHostOfChange();
}

void TavorSorrelController::armMidiLearn(int32_t, ParamId, int32_t)
{
    // The synth object keeps the learn state itself; the host's live input reaches it through
    // onLiveMIDIControllerInput.
}
