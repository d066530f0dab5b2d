// AEffEditor: the editor side of a VST 2 plug-in as the host sees it: its rectangle, opening in
// the host's window, closing, the idle clock and the keys and wheel turns the host passes on.
//
// The plug-in object owns it (AudioEffect::setEditor). Every host call arrives on the host's
// user-interface thread.
#pragma once

#include "formats/vst2/sdk/Vst2Abi.h"

#include <cstdint>

class AudioEffect;
struct VstKeyCode;

class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect) : effect_(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // Points `rect` at the editor's rectangle; false when there is none.
    virtual bool getRect(vst2::ERect** rect)
    {
        if (rect != nullptr) *rect = nullptr;
        return false;
    }
    virtual bool open(void* parentWindow)
    {
        systemWindow_ = parentWindow;
        return false;
    }
    virtual void close() { systemWindow_ = nullptr; }
    virtual bool isOpen() const { return systemWindow_ != nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(VstKeyCode&) { return false; }
    virtual bool onKeyUp(VstKeyCode&) { return false; }
    virtual bool onWheel(float) { return false; }
    virtual bool setKnobMode(int32_t) { return false; }

    AudioEffect* getEffect() const { return effect_; }
    void* getSystemWindow() const { return systemWindow_; }

protected:
    AudioEffect* effect_;
    void* systemWindow_ = nullptr;
};
