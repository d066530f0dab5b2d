#include "formats/vst2/sdk/AEffGUIEditor.h"

#include "formats/vst2/sdk/AudioEffect.h"

#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/x11/X11Window.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace
{
std::atomic<int32_t> knobMode{0};
} // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect)
{
    if (effect != nullptr) effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor()
{
    closeFrame();
}

bool AEffGUIEditor::getRect(vst2::ERect** rect)
{
    if (rect == nullptr) return false;
    *rect = &rect_;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow)
{
    systemWindow_ = parentWindow;
    return true;
}

void AEffGUIEditor::close()
{
    closeFrame();
    systemWindow_ = nullptr;
}

bool AEffGUIEditor::openFrame(CFrame* frame, void* parentWindow)
{
    closeFrame();
    if (frame == nullptr) return false;
    window_ = X11Window::open(frame, reinterpret_cast<uintptr_t>(parentWindow));
    if (!window_) return false;
    // The window has the keyboard, so the host sees none of the keys typed into it: those no
    // control takes go to the editor's own key bindings, as the host's would.
    window_->setUnhandledKeyCallback(
        [this](const VstKeyCode& key, bool down)
        {
            VstKeyCode typed = key;
            if (down) onUnhandledKeyDown(typed);
        });
    frame_ = frame;
    return true;
}

void AEffGUIEditor::closeFrame()
{
    frame_ = nullptr;
    window_.reset();
}

void AEffGUIEditor::idle()
{
    // A host may call idle again from inside work the idle started (a modal menu loop).
    if (inIdle_ || frame_ == nullptr) return;
    inIdle_ = true;
    idleOpen();
    if (window_) window_->processEvents();
    inIdle_ = false;
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& key)
{
    return frame_ != nullptr && frame_->onKeyDown(key) != -1;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& key)
{
    return frame_ != nullptr && frame_->onKeyUp(key) != -1;
}

bool AEffGUIEditor::onWheel(float distance)
{
    if (frame_ == nullptr) return false;
    CPoint where;
    frame_->getCurrentMouseLocation(where);
    return frame_->onWheel(where, kMouseWheelAxisY, distance, CButtonState());
}

bool AEffGUIEditor::setKnobMode(int32_t mode)
{
    knobMode.store(mode);
    return true;
}

int32_t AEffGUIEditor::getKnobMode()
{
    return knobMode.load();
}

uint32_t AEffGUIEditor::getTicks()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}
