// The editor function interface of the VST 2 editor: direct calls of the plug-in object's synth
// object. The window speaks the VST 2 numbering; the synth object the internal one.
#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"

#include "params/PresetMemory.h"
#include "presets/CClassePreset.h"
#include "synth/CTavorSorrel.h"
#include "synth/Vst2ParamNumbering.h"

#include <cstring>

namespace
{
// Converts an index in VST 2 numbering into the internal id. Every id from the window passes
// through here before it reaches the synth object or the plug-in; for example, 383 becomes
// pid::kPresetUp and 215 becomes 217.
ParamId in(ParamId vst2Id)
{
    return Vst2ParamNumbering::fromVst2(vst2Id);
}

// The reverse conversion, used on ids the synth object hands back to the window.
ParamId out(ParamId id)
{
    return Vst2ParamNumbering::toVst2(id);
}
} // namespace

void TavorSorrelEditVST2::setParameter(int32_t index, float value)
{
    plugin()->setParameter(in(index), value);
}

const char* TavorSorrelEditVST2::getParameterUnit(ParamId id)
{
    return synth().getParameterUnit(in(id));
}

// The id stays in VST 2 numbering here because Vst2ParamNumbering::name converts it itself.
const char* TavorSorrelEditVST2::getParameterName(ParamId id, int32_t)
{
    return Vst2ParamNumbering::name(id);
}

const char* TavorSorrelEditVST2::getParameterDisplay(ParamId id)
{
    // The text lives in the member textBuffer_, so the pointer returned stays valid only until the
    // next display query overwrites it.
    synth().getCurrentValueText(in(id), textBuffer_, sizeof textBuffer_);
    return textBuffer_;
}

float TavorSorrelEditVST2::getParameterDefault(ParamId id)
{
    return synth().getParameterDefault(in(id));
}

float TavorSorrelEditVST2::getWheelIncrement()
{
    return synth().getWheelIncrement();
}

void TavorSorrelEditVST2::setMouseState(int32_t flags, ParamId id)
{
    synth().setMouseState(flags, in(id));
}

float TavorSorrelEditVST2::getParameter(ParamId id)
{
    return plugin()->getParameter(in(id));
}

void TavorSorrelEditVST2::setParameterAutomated(ParamId id, float value)
{
    // Negative ids are dropped before conversion, so no automated change reaches the plug-in for
    // them.
    if (id < 0) return;
    plugin()->setParameterAutomated(in(id), value);
}

void TavorSorrelEditVST2::spareHookA()
{
    plugin()->spareHookA();
}

void TavorSorrelEditVST2::spareHookB()
{
    plugin()->spareHookB();
}

void TavorSorrelEditVST2::setDeferredUpdates(int32_t on)
{
    synth().setDeferredUpdates(on);
}

ParamId TavorSorrelEditVST2::getLastTouchedParameter()
{
    const ParamId id = synth().getLastTouchedParameter();
    // Negative answers skip conversion and reach the window as the synth object gave them.
    return id >= 0 ? out(id) : id;
}

int32_t TavorSorrelEditVST2::getIoCount(bool outputs)
{
    return synth().getIoCount(outputs ? 1 : 0);
}

// Any value outside these ranges answers 0 and never reaches the synth object. For example,
// velocity 128 or channel 16 is rejected, while channel -1 with key 60 passes.
int32_t TavorSorrelEditVST2::sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel,
                                               int32_t pedal, int32_t)
{
    // Channel -1 is the on-screen keyboard's own: any channel.
    if (key < 0 || key > 127 || velocity < 0 || velocity > 127 || channel < -1 || channel > 15 ||
        pedal < -1 || pedal > 127)
        return 0;
    synth().handleNoteEvent(key, velocity, channel, pedal);
    return 1;
}

int32_t TavorSorrelEditVST2::getIndicatorState(int32_t tag)
{
    // Only the factory indicator tag can light, and only when the current memory's factory flag is
    // exactly 1; any other tag or flag value answers 0.
    if (tag != CTavorSorrelVST2::kFactoryIndicatorTag) return 0;
    return synth().getCurrentMemory().presetInfo.factory == 1 ? 1 : 0;
}

void TavorSorrelEditVST2::setInitSetting(ParamId id, float value)
{
    synth().setInitSetting(in(id), value);
}

void TavorSorrelEditVST2::copyPresetToInitSettings(int32_t save)
{
    synth().copyPresetToInitSettings(save);
}

void TavorSorrelEditVST2::idleTick()
{
    synth().idleGui();
}

void TavorSorrelEditVST2::setMidiLearnTarget(int32_t index)
{
    synth().setMidiLearnTarget(index);
}

void TavorSorrelEditVST2::writeOptions()
{
    synth().writeOptions();
}

void TavorSorrelEditVST2::readOptions()
{
    synth().readOptions();
}

int32_t TavorSorrelEditVST2::readInitSettings()
{
    return synth().readInitSettings();
}

void TavorSorrelEditVST2::writeInitSettings()
{
    synth().writeInitSettings();
}

int32_t TavorSorrelEditVST2::isPresetModified()
{
    return synth().isPresetModified();
}

int32_t TavorSorrelEditVST2::sanitizeText(char* text, int32_t length)
{
    // The length is checked before the unsigned cast, so a negative length never wraps: -1 would
    // otherwise become 4294967295.
    if (text == nullptr || length < 0) return 0;
    return CClassePreset::sanitizeText(text, static_cast<uint32_t>(length)) ? 1 : 0;
}

bool TavorSorrelEditVST2::setEditorSize(int32_t width, int32_t height)
{
    return plugin()->sizeWindow(width, height);
}

const char* TavorSorrelEditVST2::getInstallDirectory()
{
    return synth().getInstallDirectory();
}

const char* TavorSorrelEditVST2::getUserManualPath()
{
    return synth().getUserManualPath();
}

int32_t TavorSorrelEditVST2::getLearnableCount()
{
    return synth().getLearnableCount();
}

ParamId TavorSorrelEditVST2::getLearnableId(int32_t index)
{
    // As with the last touched parameter, a negative id is passed back unconverted.
    const ParamId id = synth().getLearnableId(index);
    return id >= 0 ? out(id) : id;
}

int32_t TavorSorrelEditVST2::getLearnableIndex(ParamId id)
{
    return synth().getLearnableIndex(in(id));
}

int32_t TavorSorrelEditVST2::exportPresetFiles(PresetKind kind, int32_t subGroup, int32_t group,
                                               int32_t index, const char* folder)
{
    // A null or empty folder answers -1 without calling the synth object.
    if (folder == nullptr || folder[0] == '\0') return -1;
    return synth().exportPresetsAt(kind, subGroup, group, index, folder);
}

PresetNumber TavorSorrelEditVST2::importPresetFile(PresetKind kind, const char* path)
{
    // A null or empty path answers -1 and imports nothing.
    if (path == nullptr || path[0] == '\0') return -1;
    return synth().importPreset(kind, path);
}

PresetNumber TavorSorrelEditVST2::saveCurrentSound(PresetKind kind)
{
    return synth().saveCurrentPreset(kind, true);
}
