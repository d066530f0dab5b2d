// AudioEffectX: the second version of the VST 2 protocol on top of AudioEffect: events, pin
// properties, names, capabilities, vendor calls, bypass, editor keys, and the calls the plug-in
// makes to its host (time information, display update, window size, capabilities).
//
// Its dispatcher handles the opcodes added by that version and passes the others to
// AudioEffect's. Every pointer from the host is checked for null before use, and texts are
// written within the convention's sizes.
#pragma once

#include "formats/vst2/sdk/AudioEffect.h"

struct VstPinProperties;
struct VstTimeInfo;

class AudioEffectX : public AudioEffect
{
public:
    using AudioEffect::AudioEffect;

    vst2::IntPtr dispatcher(int32_t opcode, int32_t index, vst2::IntPtr value, void* ptr,
                            float opt) override;

    virtual int32_t processEvents(const void*) { return 0; }
    virtual bool getInputProperties(int32_t, VstPinProperties*) { return false; }
    virtual bool getOutputProperties(int32_t, VstPinProperties*) { return false; }
    virtual bool getParameterProperties(int32_t, void*) { return false; }
    virtual bool getProgramNameIndexed(int32_t, int32_t, char*, size_t) { return false; }
    virtual int32_t getPlugCategory() { return 0; }
    virtual bool getEffectName(char*, size_t) { return false; }
    virtual bool getVendorString(char*, size_t) { return false; }
    virtual bool getProductString(char*, size_t) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual vst2::IntPtr vendorSpecific(int32_t, vst2::IntPtr, void*, float) { return 0; }
    virtual int32_t canDo(const char*) { return 0; }
    virtual bool setBypass(bool) { return false; }
    virtual int32_t startProcess() { return 0; }
    virtual int32_t stopProcess() { return 0; }
    virtual int32_t getTailSize() { return 0; }
    // The host's idle call (no editor needed).
    virtual void hostIdle() {}

    // Calls of the host.
    const VstTimeInfo* getHostTimeInfo(int32_t filter);
    bool updateDisplay();
    bool sizeWindow(int32_t width, int32_t height);
    bool canHostDo(const char* text);
    bool beginEdit(int32_t index);
    bool endEdit(int32_t index);
};
