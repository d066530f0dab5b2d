// AEffGUIEditor: the VST 2 editor glue of the GUI toolkit: the editor's rectangle for the host,
// the toolkit frame shown in a child window of the host's X11 window, and the host's idle, key
// and wheel calls passed on to that frame.
//
// Constructing it installs it in the plug-in object, which owns it from then on. A subclass
// builds its frame in open and hands it to openFrame; the frame is shown in an X11Window on its
// own display connection, which the host's editor idle calls drive (handling the window's
// events and redrawing): no thread of its own. The knob mode is process-wide, as the toolkit's
// controls read it.
#pragma once

#include "formats/vst2/sdk/AEffEditor.h"

#include <cstdint>
#include <memory>

class CFrame;
class X11Window;

class AEffGUIEditor : public AEffEditor
{
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(vst2::ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    bool isOpen() const override { return frame_ != nullptr; }
    void idle() override;
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    bool onWheel(float distance) override;
    bool setKnobMode(int32_t mode) override;

    virtual void draw(vst2::ERect*) {}
    virtual void setParameter(int32_t, float) {}

    static int32_t getKnobMode();
    // Milliseconds of a monotonic clock.
    static uint32_t getTicks();
    CFrame* getFrame() const { return frame_; }
    X11Window* getWindow() const { return window_.get(); }

protected:
    // Shows the frame in a new child window of the host's window; false, with nothing kept, when
    // the window cannot be made (no display, or a parent that does not exist).
    bool openFrame(CFrame* frame, void* parentWindow);
    // Closes the window and lets the frame go.
    void closeFrame();
    // Work the subclass does on every editor idle while open, before the window's events.
    virtual void idleOpen() {}
    // A key pressed in the window that no control took.
    virtual void onUnhandledKeyDown(VstKeyCode&) {}

    vst2::ERect rect_{};

private:
    CFrame* frame_ = nullptr;
    std::unique_ptr<X11Window> window_;
    bool inIdle_ = false;
};
