// The dispatcher of the VST 2 plug-in object: the editor's draw and mouse calls, and the private
// negative opcodes through which host-side software that knows them queries and drives the synth
// object (texts, units and preset keys of an id, the control under a point, an engine reset, the
// internal block length). Ids are in the VST 2 numbering. A pointer the opcode needs that is null
// makes it do nothing and answer 0.
#include "formats/vst2/CTavorSorrelVST2.h"

#include "formats/vst2/TavorSorrelEditVST2.h"

#include "dsp/engine/CMoteurSynthese.h"
#include "formats/vst2/Vst2ParamNumbering.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "params/ParamIds.h"
#include "presets/PresetKeyTable.h"
#include "synth/CTavorSorrel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

namespace
{
enum PrivateOpcode : int32_t
{
    kDraw = -1,
    kMouse = -2,
    kWheel = -3,
    kResetEngine = -4,
    kBlockLengthMs = -10,
    kParameterText = -11,
    kParameterUnit = -12,
    kTagAtPoint = -13,
    kParameterKey = -14,
    kKeyToParamId = -15,
    kApplyAll = -17,
};

// The keys that the reverse lookup does not answer: the tuning, the performance controllers,
// the random mixer amount, the chord text and the built-in line voice selections.
bool isUnanswered(const char* key, ParamId id)
{
    if (id >= pid::kLineVoice1 && id <= pid::kLineVoiceLast) return true;
    for (const char* k : {"GLOBAL_TUNE", "SUSTAIN", "FOOTEXPRESSION", "AFTERTOUCH",
                          "AMPLITUDE_RANDOM_MIXER", "ARP_CHORD_SEQUENCE"})
        if (std::strcmp(key, k) == 0) return true;
    return false;
}

// A float from the host as an int32 coordinate; false for NaN and values out of range.
bool toCoordinate(float v, int32_t& out)
{
    if (!(v > -1.0e9f && v < 1.0e9f)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// The opcodes hosts send on their audio thread (or that any thread may send and that only read
// fixed answers): they never wait for the lock.
bool isLockFree(int32_t opcode)
{
    switch (opcode)
    {
    case vst2::effProcessEvents:
    case vst2::effSetBypass:
    case vst2::effStartProcess:
    case vst2::effStopProcess:
    case vst2::effGetTailSize:
    case vst2::effGetVstVersion:
    case vst2::effGetPlugCategory:
    case vst2::effCanDo:
        return true;
    default:
        return false;
    }
}
} // namespace

vst2::IntPtr CTavorSorrelVST2::dispatcher(int32_t opcode, int32_t index, vst2::IntPtr value,
                                          void* ptr, float opt)
{
    // effClose destroys this object, which takes the lock itself once the worker lets go of it.
    if (opcode == vst2::effClose || isLockFree(opcode))
        return dispatch(opcode, index, value, ptr, opt);
    const bool setter = opcode == vst2::effSetProgram || opcode == vst2::effSetChunk;
    // The keys that arrive from the moment a host hands a program or a state over wait for its
    // sound.
    std::optional<CTavorSorrel::SoundLoad> loading;
    if (setter) loading.emplace(*synth_);
    if (synth_->runsBlockOnThisThread())
    {
        // Called back from inside a block: waiting for the lock could wait for a thread that
        // waits for this block. A program or a state is handed over; anything else runs only
        // while the lock is free, without taking what was handed over.
        if (setter) return handOver(opcode, index, value, ptr);
        std::unique_lock<std::recursive_mutex> lock(processLock(), std::try_to_lock);
        return lock.owns_lock() ? dispatch(opcode, index, value, ptr, opt) : 0;
    }
    if (setter)
    {
        LockHold hold(std::try_to_lock);
        if (!hold.held())
        {
            // Taken here should the holder have let go meanwhile, else as it lets go.
            const vst2::IntPtr answer = handOver(opcode, index, value, ptr);
            takeWaitingHandOvers();
            return answer;
        }
        takeHandedOver();
        return dispatch(opcode, index, value, ptr, opt);
    }
    LockHold hold;
    takeHandedOver();
    return dispatch(opcode, index, value, ptr, opt);
}

vst2::IntPtr CTavorSorrelVST2::dispatch(int32_t opcode, int32_t index, vst2::IntPtr value,
                                        void* ptr, float opt)
{
    if (opcode < 0) return privateOpcode(opcode, index, value, ptr, opt);
    switch (opcode)
    {
    case vst2::effEditDraw:
        return privateOpcode(kDraw, index, value, ptr, opt);
    case vst2::effEditMouse:
        return privateOpcode(kMouse, index, value, ptr, opt);
    case vst2::effEditIdle:
        // The editor's clock is also the housekeeping's, for hosts that send no effIdle.
        hostIdle();
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    case vst2::effStartProcess:
    case vst2::effStopProcess:
        // Processing starting and stopping switch the instrument on and off (General On/Off).
        setBypass(opcode == vst2::effStopProcess);
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    default:
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
}

vst2::IntPtr CTavorSorrelVST2::privateOpcode(int32_t opcode, int32_t index, vst2::IntPtr value,
                                             void* ptr, float opt)
{
    TavorSorrelEditVST2* editor = vst2Editor();
    switch (opcode)
    {
    case kDraw:
        if (editor != nullptr) editor->draw(static_cast<vst2::ERect*>(ptr));
        return 0;
    case kMouse:
        return editor != nullptr ? editor->onMouse(index, static_cast<int32_t>(value)) : 0;
    case kWheel:
        return editor != nullptr && std::isfinite(opt) && editor->onWheel(opt) ? 1 : 0;
    case kResetEngine:
        // The engine clears its modules itself at its next internal block, on the audio thread,
        // so a reset sent while a block renders cannot tear it.
        if (CMoteurSynthese* engine = synth_->engine(); engine != nullptr) engine->requestReset();
        return 0;
    case kBlockLengthMs:
    {
        if (ptr == nullptr) return 0;
        float ms = 0.0f;
        if (CMoteurSynthese* engine = synth_->engine(); engine != nullptr)
            ms = static_cast<float>(engine->getBlockLength()) / (getSampleRate() * 0.001f);
        std::memcpy(ptr, &ms, sizeof ms);
        return 0;
    }
    case kParameterText:
    {
        if (ptr == nullptr) return 0;
        textBuffer_[0] = '\0';
        const ParamId id = Vst2ParamNumbering::fromVst2(index);
        const float v = std::isfinite(opt) ? std::clamp(opt, 0.0f, 1.0f) : 0.0f;
        if (isParamId(id)) synth_->getParameterText(id, v, textBuffer_, sizeof textBuffer_);
        const char* text = textBuffer_;
        std::memcpy(ptr, &text, sizeof text);
        return 0;
    }
    case kParameterUnit:
    {
        if (ptr == nullptr) return 0;
        const ParamId id = Vst2ParamNumbering::fromVst2(index);
        const char* text = isParamId(id) ? synth_->getParameterUnit(id) : "";
        std::memcpy(ptr, &text, sizeof text);
        return 0;
    }
    case kTagAtPoint:
    {
        int32_t y = 0;
        if (editor == nullptr || !toCoordinate(opt, y)) return -1;
        return Vst2ParamNumbering::toVst2(editor->window()->findTagAt(index, y));
    }
    case kParameterKey:
    {
        if (ptr == nullptr) return 0;
        char key[PresetKeyTable::kKeyBytes] = {};
        float unused = 0.0f;
        PresetKeyTable::presetIdToKey(synth_->getCurrentMemory(), key, unused,
                                      Vst2ParamNumbering::fromVst2(index));
        key[PresetKeyTable::kKeyBytes - 1] = '\0';
        std::memcpy(ptr, key, std::strlen(key) + 1);
        return 0;
    }
    case kKeyToParamId:
    {
        if (ptr == nullptr) return 0;
        // Keys are shorter than 32 characters: a longer text, or one without its terminator
        // there, is none, and nothing past that is read.
        const auto* text = static_cast<const char*>(ptr);
        const void* end = std::memchr(text, '\0', PresetKeyTable::kKeyBytes);
        if (end == nullptr) return 0;
        const ParamId id = PresetKeyTable::idOf(text);
        if (!isParamId(id) || isUnanswered(text, id)) return 0;
        return Vst2ParamNumbering::toVst2(id);
    }
    case kApplyAll:
        synth_->applyAllParameters();
        return 0;
    default:
        return 0;
    }
}
