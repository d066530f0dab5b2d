// AudioEffect: the plug-in side of the VST 2 record that a host holds, and the routing of the
// host's calls to virtual operations.
//
// It owns the AEffect record the host sees, whose `object` points back at this object; the
// record's entry points are static functions that find the object and call its operations. The
// base dispatcher handles the opcodes of the first protocol version (programs, parameters, rate,
// block size, editor, chunks) and leaves the rest to AudioEffectX. It owns the editor installed
// with setEditor and deletes it on destruction. Text answers are written within the convention's
// sizes; an opcode with a null pointer where it needs one answers 0 and writes nothing.
#pragma once

#include "formats/vst2/sdk/Vst2Abi.h"

#include <cstddef>
#include <cstdint>

class AEffEditor;

class AudioEffect
{
public:
    AudioEffect(vst2::HostCallback hostCallback, int32_t programCount, int32_t parameterCount);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    vst2::AEffect* getAeffect() { return &effect_; }
    static AudioEffect* fromAeffect(vst2::AEffect* effect);

    virtual vst2::IntPtr dispatcher(int32_t opcode, int32_t index, vst2::IntPtr value, void* ptr,
                                    float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setProgram(int32_t program) { currentProgram_ = program; }
    virtual int32_t getProgram() { return currentProgram_; }
    virtual void setProgramName(const char*) {}
    virtual void getProgramName(char* text, size_t size);
    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    virtual void getParameterLabel(int32_t index, char* text, size_t size);
    virtual void getParameterDisplay(int32_t index, char* text, size_t size);
    virtual void getParameterName(int32_t index, char* text, size_t size);
    virtual void setSampleRate(float sampleRate) { sampleRate_ = sampleRate; }
    virtual void setBlockSize(int32_t frames) { blockSize_ = frames; }
    virtual int32_t getChunk(void** data, bool isPreset);
    virtual int32_t setChunk(const void* data, int32_t size, bool isPreset);
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames) = 0;

    // Installs the editor (owned from then on) and tells the host that there is one.
    void setEditor(AEffEditor* editor);
    AEffEditor* getEditor() const { return editor_; }
    float getSampleRate() const { return sampleRate_; }
    int32_t getBlockSize() const { return blockSize_; }

    // A call of the host; 0 when there is no host callback, or before the host has opened the
    // effect (until then it may not know the record the call names).
    vst2::IntPtr callHost(int32_t opcode, int32_t index = 0, vst2::IntPtr value = 0,
                          void* ptr = nullptr, float opt = 0.0f);
    bool hasHost() const { return hostCallback_ != nullptr && hostOpened_; }

    // Copies text into a host buffer of `capacity` characters plus the terminator.
    static void copyToHost(char* out, const char* text, int32_t capacity);

protected:
    void setNumInputs(int32_t count) { effect_.numInputs = count; }
    void setNumOutputs(int32_t count) { effect_.numOutputs = count; }
    void setUniqueID(int32_t id) { effect_.uniqueID = id; }
    void setFlag(int32_t flag, bool on);
    void canProcessReplacing(bool on = true) { setFlag(vst2::effFlagsCanReplacing, on); }
    void programsAreChunks(bool on = true) { setFlag(vst2::effFlagsProgramChunks, on); }
    void isSynth(bool on = true) { setFlag(vst2::effFlagsIsSynth, on); }

    vst2::HostCallback hostCallback_;
    AEffEditor* editor_ = nullptr;
    float sampleRate_ = 44100.0f;
    int32_t blockSize_ = 1024;
    int32_t currentProgram_ = 0;

private:
    static vst2::IntPtr dispatchEntry(vst2::AEffect* effect, int opcode, int index,
                                      vst2::IntPtr value, void* ptr, float opt);
    static void processEntry(vst2::AEffect* effect, float** inputs, float** outputs, int frames);
    static void setParameterEntry(vst2::AEffect* effect, int index, float value);
    static float getParameterEntry(vst2::AEffect* effect, int index);
    // Whether a host index names one of the parameters the record announces.
    bool isHostParameter(int32_t index) const { return index >= 0 && index < effect_.numParams; }

    vst2::AEffect effect_{};
    bool hostOpened_ = false;
};
