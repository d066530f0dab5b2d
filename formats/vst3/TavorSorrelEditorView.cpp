#include "formats/vst3/TavorSorrelEditorView.h"

#include "formats/vst3/Messages.h"
#include "formats/vst3/TavorSorrelController.h"

#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/x11/X11Window.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "synth/CTavorSorrel.h"

#include <cstring>

using namespace Steinberg;

namespace
{
// The virtual keys the editor window acts on; the host's other keys reach it as no key.
constexpr int16 kEditorKeys[] = {4 /* Return */, 6 /* Escape */, 12 /* Up */, 14 /* Down */};
constexpr int32_t kMaxWindowSide = 32767;
} // namespace

// The host's run loop calls these two; the view lets go of them before it closes.
class TavorSorrelEditorView::RunLoopClient : public FObject,
                                             public Linux::ITimerHandler,
                                             public Linux::IEventHandler
{
public:
    explicit RunLoopClient(TavorSorrelEditorView* view) : view_(view) {}
    void forget() { view_ = nullptr; }

    void PLUGIN_API onTimer() override
    {
        if (view_ != nullptr) view_->onTimer();
    }
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
    {
        if (view_ != nullptr && view_->window_) view_->window_->processEvents();
    }

    OBJ_METHODS(RunLoopClient, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Linux::ITimerHandler)
    DEF_INTERFACE(Linux::IEventHandler)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)

private:
    TavorSorrelEditorView* view_;
};

TavorSorrelEditorView::TavorSorrelEditorView(TavorSorrelController* controller,
                                             const EditorFactory& makeEditor)
    : EditorView(controller, nullptr),
      EditorBridge(controller != nullptr ? controller->synth() : nullptr), controller_(controller)
{
    // The options as they are now: the GUI size (an index 0 to 5) and whether the editor may
    // start smaller than that size.
    int32_t sizeIndex = 0;
    int32_t downsizeAllowed = 1;
    if (CTavorSorrel* synth = bridgedSynth())
    {
        const float size = synth->getParameter(pid::kGuiSizeOption);
        sizeIndex = size >= 1.0f ? (size >= 5.0f ? 5 : static_cast<int32_t>(size)) : 0;
        downsizeAllowed = synth->getParameter(pid::kNoDownsizeOption) < 0.5f ? 1 : 0;
    }
    editor_ = makeEditor ? makeEditor(this, sizeIndex)
                         : std::make_unique<TavorSorrelEdit>(this, sizeIndex);
    editor_->setDownsizeAllowed(downsizeAllowed);
    CRect r;
    editor_->getRect(&r);
    width_ = static_cast<int32_t>(r.getWidth());
    height_ = static_cast<int32_t>(r.getHeight());
    rect = ViewRect(0, 0, width_, height_);
}

TavorSorrelEditorView::~TavorSorrelEditorView()
{
    // A host may release the view without removing it first.
    stopRunLoop();
    close();
    editor_.reset();
}

void TavorSorrelEditorView::detach()
{
    stopRunLoop();
    close();
    controller_ = nullptr;
    forgetSynth();
}

// ---- opening and closing ----

bool TavorSorrelEditorView::open(void* parent)
{
    if (frame_ || controller_ == nullptr) return false;
    auto frame = makeOwned<CFrame>(CRect(0, 0, width_, height_));
    frame->setBackgroundColor(kGreyCColor);
    if (parent != nullptr)
    {
        window_ = X11Window::open(frame.get(), reinterpret_cast<unsigned long>(parent));
        if (!window_) return false;
        window_->setIdleCallback([this] { editor_->idle(); });
        window_->setUnhandledKeyCallback(
            [this](const VstKeyCode& key, bool down)
            {
                if (down) editor_->onKeyDown(key);
            });
    }
    frame_ = std::move(frame);
    editor_->open(parent, frame_.get());
    justOpened_ = 1;
    return true;
}

void TavorSorrelEditorView::close()
{
    if (!frame_) return;
    editor_->close();
    window_.reset();
    frame_.reset();
}

void TavorSorrelEditorView::onTimer()
{
    if (!frame_) return;
    if (window_)
        window_->idle();
    else
        editor_->idle();
}

void TavorSorrelEditorView::startRunLoop()
{
    if (plugFrame == nullptr || !window_) return;
    Linux::IRunLoop* loop = nullptr;
    if (plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) !=
            kResultOk ||
        loop == nullptr)
        return;
    runLoop_ = owned(loop);
    runLoopClient_ = owned(new RunLoopClient(this));
    runLoop_->registerEventHandler(runLoopClient_, window_->getFileDescriptor());
    runLoop_->registerTimer(runLoopClient_, kIdleIntervalMs);
}

void TavorSorrelEditorView::stopRunLoop()
{
    if (runLoop_ && runLoopClient_)
    {
        runLoop_->unregisterTimer(runLoopClient_);
        runLoop_->unregisterEventHandler(runLoopClient_);
    }
    if (runLoopClient_) runLoopClient_->forget();
    runLoopClient_ = nullptr;
    runLoop_ = nullptr;
}

// ---- IPlugView ----

tresult PLUGIN_API TavorSorrelEditorView::isPlatformTypeSupported(FIDString type)
{
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue
                                                                                    : kResultFalse;
}

tresult PLUGIN_API TavorSorrelEditorView::attached(void* parent, FIDString type)
{
    if (parent == nullptr) return kInvalidArgument;
    if (isPlatformTypeSupported(type) != kResultTrue || isAttached()) return kResultFalse;
    if (!open(parent)) return kResultFalse;
    EditorView::attached(parent, type);
    startRunLoop();
    return kResultOk;
}

tresult PLUGIN_API TavorSorrelEditorView::removed()
{
    stopRunLoop();
    close();
    return EditorView::removed();
}

tresult PLUGIN_API TavorSorrelEditorView::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    if (frame_)
    {
        VstKeyCode code;
        for (int16 k : kEditorKeys)
            if (keyCode == k) code.virt = static_cast<uint8_t>(k);
        if (editor_->onKeyDown(code)) return kResultTrue;
    }
    return EditorView::onKeyDown(key, keyCode, modifiers);
}

tresult PLUGIN_API TavorSorrelEditorView::checkSizeConstraint(ViewRect* r)
{
    if (r == nullptr) return kInvalidArgument;
    r->right = r->left + width_;
    r->bottom = r->top + height_;
    return kResultTrue;
}

tresult PLUGIN_API TavorSorrelEditorView::canResize()
{
    // The editor has one size at a time, which only the editor changes (setEditorSize).
    return kResultFalse;
}

// ---- IControlListener ----

void TavorSorrelEditorView::valueChanged(CControl* control)
{
    if (control != nullptr) editor_->valueChanged(control);
}

int32_t TavorSorrelEditorView::controlModifierClicked(CControl*, CButtonState)
{
    return 0;
}

// The editor's changes travel to the processor as messages, never as the host's parameter
// edits: a gesture told to the host would have no performEdit inside it (a host in touch or latch
// mode could write it as automation), and the negative tags name no parameter the host knows.
// The view only remembers which control is being edited.
void TavorSorrelEditorView::controlBeginEdit(CControl* control)
{
    if (control != nullptr) editedTag_ = control->getTag();
}

void TavorSorrelEditorView::controlEndEdit(CControl* control)
{
    if (control != nullptr) editedTag_ = -1;
}

// ---- the processor's keyboard display ----

void TavorSorrelEditorView::setKeyboardState(const int32_t* flags, int32_t count)
{
    if (flags == nullptr) return;
    if (count > kKeyFlagCount) count = kKeyFlagCount;
    for (int32_t i = 0; i < count; ++i)
        editor_->setKeyState(CTavorSorrel::kKeyboardTag, i, flags[i] != 0);
    editor_->invalidateKeyboard();
}

// ---- the format's part of the editor functions ----

void TavorSorrelEditorView::setParameter(ParamId id, float value)
{
    editedTag_ = id;
    setParameterAutomated(id, value);
}

void TavorSorrelEditorView::setParameterAutomated(ParamId id, float value)
{
    editedTag_ = id;
    CTavorSorrel* s = bridgedSynth();
    if (s == nullptr) return;
    // The controller's copy runs the editor actions and shows the change at once; the processor
    // gets the value as a message, never through the host's parameter edits.
    s->setDeferredUpdates(0);
    controller_->performEdit(static_cast<Vst::ParamID>(id), value);
    s->setDeferredUpdates(1);
}

int32_t TavorSorrelEditorView::sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel,
                                                 int32_t pedal, int32_t mouseFlags)
{
    if (controller_ == nullptr) return 0;
    return controller_->sendKeyboardEvent(key, velocity, channel, pedal, mouseFlags);
}

void TavorSorrelEditorView::idleTick()
{
    if (bridgedSynth() == nullptr) return;
    // The processor sends the editor's displays while it hears from the editor; the first tick
    // after opening also asks it for the keyboard.
    if (marlow::sendInt(*controller_, marlow::msg::kIdle, 0) && justOpened_ != 0)
    {
        justOpened_ = 0;
        marlow::sendInt(*controller_, marlow::msg::kIdle, 1);
    }
    EditorBridge::idleTick();
    // Changes of the editor's that send nothing (a renamed or saved preset) reach the host here.
    controller_->tellHostOfChange();
}

bool TavorSorrelEditorView::setEditorSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide)
        return false;
    width_ = width;
    height_ = height;
    rect = ViewRect(0, 0, width_, height_);
    ViewRect asked = rect;
    if (plugFrame != nullptr) plugFrame->resizeView(this, &asked);
    return false;
}
