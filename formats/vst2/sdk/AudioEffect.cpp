/*
 * Routes a VST 2 host's calls on the AEffect record to this object's virtual operations. The
 * constructor fills the record with static entry points and a back pointer in `object`. Each entry
 * point recovers the object through fromAeffect, checks its arguments and calls the virtual. The
 * dispatcher handles the first version's opcodes: effOpen enables callHost, and effClose destroys
 * the object. The editor installed with setEditor is owned here and is deleted when it is replaced
 * or when the object is destroyed.
 */
#include "formats/vst2/sdk/AudioEffect.h"

#include "formats/vst2/sdk/AEffEditor.h"

#include <cstring>
#include <utility>

AudioEffect::AudioEffect(vst2::HostCallback hostCallback, int32_t programCount,
                         int32_t parameterCount)
    : hostCallback_(hostCallback)
{
    effect_.magic = vst2::kMagic;
    effect_.dispatcher = &AudioEffect::dispatchEntry;
    // Both the accumulating and the replacing entry go to processEntry, so either host path ends
    // in processReplacing.
    effect_.process = &AudioEffect::processEntry;
    effect_.setParameter = &AudioEffect::setParameterEntry;
    effect_.getParameter = &AudioEffect::getParameterEntry;
    effect_.processReplacing = &AudioEffect::processEntry;
    effect_.processDoubleReplacing = nullptr;
    effect_.numPrograms = programCount;
    effect_.numParams = parameterCount;
    // One input and two outputs until a subclass calls setNumInputs or setNumOutputs.
    effect_.numInputs = 1;
    effect_.numOutputs = 2;
    effect_.object = this;
    effect_.version = 1;
}

AudioEffect::~AudioEffect()
{
    // Deletes any installed editor and clears the has-editor flag.
    setEditor(nullptr);
}

AudioEffect* AudioEffect::fromAeffect(vst2::AEffect* effect)
{
    return effect != nullptr ? static_cast<AudioEffect*>(effect->object) : nullptr;
}

void AudioEffect::setFlag(int32_t flag, bool on)
{
    // Clearing widens the flag to IntPtr before complementing it, so only that flag's bits are
    // cleared.
    if (on)
        effect_.flags |= flag;
    else
        effect_.flags &= ~static_cast<vst2::IntPtr>(flag);
}

void AudioEffect::setEditor(AEffEditor* editor)
{
    // The old editor is deleted only once nothing reaches it through this object.
    AEffEditor* old = std::exchange(editor_, editor);
    // Setting the same editor again must not delete it: it stays installed.
    if (old != nullptr && old != editor) delete old;
    setFlag(vst2::effFlagsHasEditor, editor != nullptr);
}

vst2::IntPtr AudioEffect::callHost(int32_t opcode, int32_t index, vst2::IntPtr value, void* ptr,
                                   float opt)
{
    if (!hasHost()) return 0;
    // The record passed is this object's own, so the host can tell which instance is calling.
    return hostCallback_(&effect_, opcode, index, value, ptr, opt);
}

void AudioEffect::copyToHost(char* out, const char* text, int32_t capacity)
{
    // A null text writes an empty string. With capacity 8 and the text "Resonance", eight
    // characters are copied and out[8] takes the terminator. With capacity 0, only the terminator
    // is written.
    if (out == nullptr || capacity < 0) return;
    size_t n = 0;
    if (text != nullptr)
        while (n < static_cast<size_t>(capacity) && text[n] != '\0') ++n;
    if (n > 0) std::memcpy(out, text, n);
    out[n] = '\0';
}

void AudioEffect::getProgramName(char* text, size_t size)
{
    if (text != nullptr && size > 0) text[0] = '\0';
}

void AudioEffect::setParameter(int32_t, float) {}

float AudioEffect::getParameter(int32_t)
{
    return 0.0f;
}

void AudioEffect::getParameterLabel(int32_t, char* text, size_t size)
{
    if (text != nullptr && size > 0) text[0] = '\0';
}

void AudioEffect::getParameterDisplay(int32_t, char* text, size_t size)
{
    if (text != nullptr && size > 0) text[0] = '\0';
}

void AudioEffect::getParameterName(int32_t, char* text, size_t size)
{
    if (text != nullptr && size > 0) text[0] = '\0';
}

int32_t AudioEffect::getChunk(void** data, bool)
{
    if (data != nullptr) *data = nullptr;
    return 0;
}

int32_t AudioEffect::setChunk(const void*, int32_t, bool)
{
    return 0;
}

vst2::IntPtr AudioEffect::dispatcher(int32_t opcode, int32_t index, vst2::IntPtr value, void* ptr,
                                     float opt)
{
    // Host text buffers: the convention's length plus the terminator.
    constexpr size_t kProgramText = vst2::kMaxProgNameLen + 1;
    constexpr size_t kParamText = vst2::kMaxParamStrLen + 1;
    auto* text = static_cast<char*>(ptr);
    switch (opcode)
    {
    case vst2::effOpen:
        hostOpened_ = true;
        // hostOpened_ is set before open(), so open() can already use callHost.
        open();
        return 0;
    case vst2::effClose:
        close();
        // After this the object is gone, so the case returns without touching a member.
        delete this;
        return 1;
    case vst2::effSetProgram:
        // A program number outside 0..numPrograms-1 is ignored, and the current program stays.
        if (value >= 0 && value < effect_.numPrograms) setProgram(static_cast<int32_t>(value));
        return 0;
    case vst2::effGetProgram:
        return getProgram();
    case vst2::effSetProgramName:
        if (text != nullptr) setProgramName(text);
        return 0;
    case vst2::effGetProgramName:
        if (text == nullptr) return 0;
        getProgramName(text, kProgramText);
        return 0;
    case vst2::effGetParamLabel:
        if (text == nullptr) return 0;
        getParameterLabel(index, text, kParamText);
        return 0;
    case vst2::effGetParamDisplay:
        if (text == nullptr) return 0;
        getParameterDisplay(index, text, kParamText);
        return 0;
    case vst2::effGetParamName:
        if (text == nullptr) return 0;
        getParameterName(index, text, kParamText);
        return 0;
    case vst2::effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case vst2::effSetBlockSize:
        // IntPtr can be wider than int32_t, so a value above INT32_MAX is refused rather than
        // truncated.
        if (value > 0 && value <= INT32_MAX) setBlockSize(static_cast<int32_t>(value));
        return 0;
    case vst2::effMainsChanged:
        if (value != 0)
            resume();
        else
            suspend();
        return 0;
    case vst2::effEditGetRect:
        if (ptr == nullptr) return 0;
        if (editor_ == nullptr)
        {
            *static_cast<vst2::ERect**>(ptr) = nullptr;
            return 0;
        }
        return editor_->getRect(static_cast<vst2::ERect**>(ptr)) ? 1 : 0;
    case vst2::effEditOpen:
        return editor_ != nullptr && editor_->open(ptr) ? 1 : 0;
    case vst2::effEditClose:
        if (editor_ != nullptr) editor_->close();
        return 0;
    case vst2::effEditIdle:
        if (editor_ != nullptr) editor_->idle();
        return 0;
    case vst2::effGetChunk:
        if (ptr == nullptr) return 0;
        // A nonzero index tells getChunk that the host wants a single preset rather than the whole
        // bank. The same holds for setChunk.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case vst2::effSetChunk:
        if (ptr == nullptr || value < 0 || value > INT32_MAX) return 0;
        // value carries the chunk's byte size. A negative size or one above INT32_MAX is refused
        // with 0.
        return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    default:
        return 0;
    }
}

vst2::IntPtr AudioEffect::dispatchEntry(vst2::AEffect* effect, int opcode, int index,
                                        vst2::IntPtr value, void* ptr, float opt)
{
    AudioEffect* self = fromAeffect(effect);
    // Nothing may unwind into the host: an opcode whose work throws (an allocation that fails)
    // answers 0, as a refused one does.
    try
    {
        // A record without an object, or a null record, answers 0.
        return self != nullptr ? self->dispatcher(opcode, index, value, ptr, opt) : 0;
    }
    catch (...)
    {
        return 0;
    }
}

void AudioEffect::processEntry(vst2::AEffect* effect, float** inputs, float** outputs, int frames)
{
    AudioEffect* self = fromAeffect(effect);
    // Nothing is rendered for a null output array or a block of zero or fewer frames.
    if (self == nullptr || outputs == nullptr || frames <= 0) return;
    self->processReplacing(inputs, outputs, frames);
}

void AudioEffect::setParameterEntry(vst2::AEffect* effect, int index, float value)
{
    AudioEffect* self = fromAeffect(effect);
    // An index outside the announced parameter count is dropped, and reading one answers 0.0f.
    if (self != nullptr && self->isHostParameter(index)) self->setParameter(index, value);
}

float AudioEffect::getParameterEntry(vst2::AEffect* effect, int index)
{
    AudioEffect* self = fromAeffect(effect);
    return self != nullptr && self->isHostParameter(index) ? self->getParameter(index) : 0.0f;
}
