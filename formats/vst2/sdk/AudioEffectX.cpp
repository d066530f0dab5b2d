/*
 * Adds the second protocol version's opcodes to the base dispatcher and wraps the calls the
 * plug-in makes to its host. The dispatcher checks each host pointer before use, turns bool
 * answers into 0 or 1 and passes every other opcode to AudioEffect::dispatcher. The host calls go
 * through callHost, so they answer 0 (false, or null time information) until the host has opened
 * the effect.
 */
#include "formats/vst2/sdk/AudioEffectX.h"

#include "formats/vst2/sdk/AEffEditor.h"

#include "gui/toolkit/Events.h"
#include "synth/VstHostTypes.h"

#include <cstddef>
#include <cstring>

// The host's time and pin structures are read through the sound core's own declarations, so the
// fields used must sit at the same offsets in both.
static_assert(offsetof(fst::VstTimeInfo, flags) == offsetof(VstTimeInfo, flags));
static_assert(offsetof(fst::VstTimeInfo, tempo) == offsetof(VstTimeInfo, tempo));
static_assert(offsetof(fst::VstTimeInfo, ppqPos) == offsetof(VstTimeInfo, ppqPos));
static_assert(offsetof(fst::VstPinProperties, flags) == offsetof(VstPinProperties, flags));

vst2::IntPtr AudioEffectX::dispatcher(int32_t opcode, int32_t index, vst2::IntPtr value, void* ptr,
                                      float opt)
{
    auto* text = static_cast<char*>(ptr);
    switch (opcode)
    {
    case vst2::effProcessEvents:
        return ptr != nullptr ? processEvents(ptr) : 0;
    case vst2::effGetInputProperties:
        // The bool result converts to 1 or 0, and a null pointer answers 0 without a call.
        return ptr != nullptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr));
    case vst2::effGetOutputProperties:
        return ptr != nullptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr));
    case vst2::effGetParameterProperties:
        return ptr != nullptr && getParameterProperties(index, ptr);
    case vst2::effGetProgramNameIndexed:
        // value goes as the first argument and index as the second, and the buffer holds 24
        // characters plus the terminator.
        return text != nullptr && getProgramNameIndexed(static_cast<int32_t>(value), index, text,
                                                        vst2::kMaxProgNameLen + 1);
    case vst2::effGetPlugCategory:
        return getPlugCategory();
    case vst2::effGetEffectName:
        return text != nullptr && getEffectName(text, vst2::kMaxEffectNameLen + 1);
    case vst2::effGetVendorString:
        return text != nullptr && getVendorString(text, vst2::kMaxVendorStrLen + 1);
    case vst2::effGetProductString:
        return text != nullptr && getProductString(text, vst2::kMaxProductStrLen + 1);
    case vst2::effGetVendorVersion:
        return getVendorVersion();
    case vst2::effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case vst2::effCanDo:
        return text != nullptr ? canDo(text) : 0;
    case vst2::effGetVstVersion:
        // Always the constant 2400, whatever the subclass supports.
        return vst2::kProtocolVersion;
    case vst2::effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case vst2::effStartProcess:
        return startProcess();
    case vst2::effStopProcess:
        return stopProcess();
    case vst2::effGetTailSize:
        return getTailSize();
    case vst2::effIdle:
        hostIdle();
        return 0;
    case vst2::effEditKeyDown:
    case vst2::effEditKeyUp:
    {
        if (editor_ == nullptr) return 0;
        VstKeyCode key;
        key.character = index;
        // A virtual key outside 0..255 becomes 0 instead of wrapping. For example, value 300 gives
        // virt 0.
        key.virt = value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : 0;
        // The modifier bits travel in the float argument.
        key.modifier = opt >= 0.0f && opt <= 255.0f ? static_cast<uint8_t>(opt) : 0;
        const bool used =
            opcode == vst2::effEditKeyDown ? editor_->onKeyDown(key) : editor_->onKeyUp(key);
        return used ? 1 : 0;
    }
    case vst2::effSetEditKnobMode:
        return editor_ != nullptr && editor_->setKnobMode(static_cast<int32_t>(value)) ? 1 : 0;
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

const VstTimeInfo* AudioEffectX::getHostTimeInfo(int32_t filter)
{
    const vst2::IntPtr answer = callHost(vst2::audioMasterGetTime, 0, filter);
    // The host answers with the structure's address, or 0. No host also gives 0, which becomes a
    // null pointer the caller must check.
    return reinterpret_cast<const VstTimeInfo*>(answer);
}

bool AudioEffectX::updateDisplay()
{
    return callHost(vst2::audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::sizeWindow(int32_t width, int32_t height)
{
    // The width travels as the index and the height as the value.
    return callHost(vst2::audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::canHostDo(const char* text)
{
    if (text == nullptr) return false;
    // Hosts answer -1 for no.
    return callHost(vst2::audioMasterCanDo, 0, 0, const_cast<char*>(text)) > 0;
}

bool AudioEffectX::beginEdit(int32_t index)
{
    // The parameter index travels as the opcode's index argument. endEdit is the same.
    return callHost(vst2::audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(int32_t index)
{
    return callHost(vst2::audioMasterEndEdit, index) != 0;
}
