// TavorSorrelEditorView: the VST 3 editor view. It shows the editor window inside the window the
// host gives (X11 embedding: the host's window id), and it is the editor window's way to the
// plug-in: the editor bridge over the controller's synth object, with edits and on-screen notes
// sent to the processor through the controller.
//
// The controller creates it for "editor". The editor window exists for the view's whole life at
// the size chosen by the synth object's GUI size option and is open only between attached and
// removed: a toolkit frame of the editor's size shown in an X11 child window of the host's window.
// The host's run loop (Linux::IRunLoop, asked of the plug frame) drives it: a 50 ms timer runs the
// editor's idle and the view's idle tick, and the X connection's descriptor wakes it for input.
// The controller sends its display updates to the editor window while the view is attached.
//
// The view holds plain pointers to its controller and the controller's synth object; the
// controller detaches the view when it terminates, after which every operation does nothing and
// answers as without a plug-in.
//
// Threads: the host's user-interface thread only.
#pragma once

#include "gui/editor/EditorBridge.h"
#include "gui/toolkit/CBaseObject.h"
#include "gui/toolkit/IControlListener.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivstplugview.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <cstdint>
#include <functional>
#include <memory>

class CFrame;
class TavorSorrelController;
class TavorSorrelEdit;
class X11Window;

class TavorSorrelEditorView : public Steinberg::Vst::EditorView,
                              public Steinberg::Vst::IParameterFinder,
                              public Steinberg::Vst::IContextMenuTarget,
                              public IControlListener,
                              public EditorBridge
{
public:
    static constexpr int32_t kIdleIntervalMs = 50;
    static constexpr int32_t kKeyFlagCount = 127;

    // Builds the editor window for the view (the view is its function interface); tests give
    // their own.
    using EditorFactory = std::function<std::unique_ptr<TavorSorrelEdit>(CFonctionsVST* functions,
                                                                         int32_t sizeIndex)>;

    explicit TavorSorrelEditorView(TavorSorrelController* controller,
                                   const EditorFactory& makeEditor = {});
    ~TavorSorrelEditorView() override;

    // The controller is going away: the editor closes and the view forgets the controller and its
    // synth object.
    void detach();
    bool isDetached() const { return controller_ == nullptr; }

    // Opens the editor window on a new frame, in an X11 child window of parent (a window id);
    // with a null parent the frame stays offscreen. False when a frame exists already or the
    // window cannot be made.
    bool open(void* parent);
    void close();
    bool isOpen() const { return static_cast<bool>(frame_); }
    CFrame* getFrame() const { return frame_.get(); }
    X11Window* getWindow() const { return window_.get(); }
    TavorSorrelEdit* getEditor() const { return editor_.get(); }
    int32_t getEditedTag() const { return editedTag_; }
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    // The 50 ms tick: the editor window's idle (which runs the idle tick below).
    void onTimer();

    // ---- IPlugView ----
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API removed() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API canResize() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool) SMTG_OVERRIDE
    {
        return Steinberg::kResultFalse;
    }

    // ---- IParameterFinder, IContextMenuTarget ----
    // The editor names no parameter under a point and adds no entries to the host's menus: the
    // host keeps its own behaviour for both.
    Steinberg::tresult PLUGIN_API findParameter(Steinberg::int32, Steinberg::int32,
                                                Steinberg::Vst::ParamID&) SMTG_OVERRIDE
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API executeMenuItem(Steinberg::int32) SMTG_OVERRIDE
    {
        return Steinberg::kResultFalse;
    }

    // ---- IControlListener ----
    void valueChanged(CControl* control) override;
    int32_t controlModifierClicked(CControl* control, CButtonState) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;

    // The processor's keyboard display: flags holds count key flags (count at most 127); each
    // goes to the keyboard, then one invalidation.
    void setKeyboardState(const int32_t* flags, int32_t count);

    // ---- the format's part of the editor functions ----
    // Edits go through the controller, which sends them to the processor.
    void setParameter(ParamId id, float value) override;
    void setParameterAutomated(ParamId id, float value) override;
    // On-screen notes go to the processor as messages.
    int32_t sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal,
                              int32_t mouseFlags) override;
    void idleTick() override;
    bool setEditorSize(int32_t width, int32_t height) override;

    OBJ_METHODS(TavorSorrelEditorView, Steinberg::Vst::EditorView)
    REFCOUNT_METHODS(Steinberg::Vst::EditorView)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IParameterFinder)
    DEF_INTERFACE(Steinberg::Vst::IContextMenuTarget)
    END_DEFINE_INTERFACES(Steinberg::Vst::EditorView)

private:
    class RunLoopClient;

    void startRunLoop();
    void stopRunLoop();

    std::unique_ptr<TavorSorrelEdit> editor_;
    TavorSorrelController* controller_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t editedTag_ = -1;
    int32_t justOpened_ = 0;

    SharedPointer<CFrame> frame_;
    std::unique_ptr<X11Window> window_;
    Steinberg::IPtr<RunLoopClient> runLoopClient_;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> runLoop_;
};
