#include "formats/vst2/TavorSorrelEditVST2.h"

#include "formats/vst2/CTavorSorrelVST2.h"

#include "formats/vst2/Vst2ParamNumbering.h"

#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"

#include <algorithm>

TavorSorrelEditVST2::TavorSorrelEditVST2(CTavorSorrelVST2* plugin, int32_t guiSizeIndex,
                                         int32_t downsizeAllowed)
    : AEffGUIEditor(plugin), EditorBridge(plugin->synth()),
      window_(std::make_unique<TavorSorrelEdit>(this, guiSizeIndex, EditorProduct::Quillon))
{
    window_->setDownsizeAllowed(downsizeAllowed);
    updateRect();
}

TavorSorrelEditVST2::~TavorSorrelEditVST2()
{
    // A host may destroy the plug-in with the editor still open: the window lets go of its
    // controls while the frame they live in still exists.
    close();
}

CTavorSorrelVST2* TavorSorrelEditVST2::plugin() const
{
    return static_cast<CTavorSorrelVST2*>(effect_);
}

const char* TavorSorrelEditVST2::getParameterName(ParamId id, int32_t)
{
    return Vst2ParamNumbering::name(Vst2ParamNumbering::toVst2(id));
}

bool TavorSorrelEditVST2::setEditorSize(int32_t width, int32_t height)
{
    return plugin()->sizeWindow(width, height);
}

void TavorSorrelEditVST2::updateRect()
{
    CRect r;
    window_->getRect(&r);
    const auto clampShort = [](double v)
    { return static_cast<int16_t>(std::clamp(v, 0.0, 32767.0)); };
    rect_.top = 0;
    rect_.left = 0;
    rect_.bottom = clampShort(r.getHeight());
    rect_.right = clampShort(r.getWidth());
}

bool TavorSorrelEditVST2::open(void* parentWindow)
{
    close();
    AEffGUIEditor::open(parentWindow);
    updateRect();
    CRect size;
    window_->getRect(&size);
    auto* frame = new CFrame(size);
    if (!openFrame(frame, parentWindow))
    {
        // No window: the frame goes with the reference it was created with.
        frame->forget();
        systemWindow_ = nullptr;
        return false;
    }
    // The window holds its own reference to the frame from here on.
    frame->forget();
    window_->open(parentWindow, frame);
    updateRect();
    return true;
}

void TavorSorrelEditVST2::close()
{
    if (window_ && window_->isOpen()) window_->close();
    AEffGUIEditor::close();
}

void TavorSorrelEditVST2::idleOpen()
{
    window_->idle();
}

bool TavorSorrelEditVST2::onKeyDown(VstKeyCode& key)
{
    if (window_->onKeyDown(key)) return true;
    return AEffGUIEditor::onKeyDown(key);
}

void TavorSorrelEditVST2::onUnhandledKeyDown(VstKeyCode& key)
{
    // The editor's keys with the keyboard in its window, whatever the host forwards.
    window_->onKeyDown(key);
}

void TavorSorrelEditVST2::draw(vst2::ERect*)
{
    if (getFrame() != nullptr) window_->draw();
}

int32_t TavorSorrelEditVST2::onMouse(int32_t, int32_t)
{
    if (getFrame() != nullptr) window_->onMouse();
    return 1;
}
