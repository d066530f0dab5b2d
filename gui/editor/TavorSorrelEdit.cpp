#include "gui/editor/TavorSorrelEdit.h"

#include "gui/toolkit/CFrame.h"

namespace
{

constexpr EditorSize kSizes[TavorSorrelEdit::kSizeCount] = {
    {"100%", 1.0, 1.0, 60},      {"80%", 0.8, 1.25, 48}, {"70%", 0.7, 1.0 / 0.7, 42},
    {"60%", 0.6, 1.0 / 0.6, 36}, {"50%", 0.5, 2.0, 30},  {"45%", 0.45, 1.0 / 0.45, 27},
};

} // namespace

EditorSize TavorSorrelEdit::sizeOf(int32_t sizeIndex)
{
    if (sizeIndex < 0 || sizeIndex >= kSizeCount) return {"100%", 1.0, 1.0, 60};
    return kSizes[sizeIndex];
}

TavorSorrelEdit::TavorSorrelEdit(CFonctionsVST* functions, int32_t sizeIndex,
                                 TagNumbering numbering)
    : functions_(functions), sizeIndex_(sizeIndex), numbering_(numbering)
{
    const EditorSize size = sizeOf(sizeIndex);
    scale_ = size.scale;
    inverseScale_ = size.inverseScale;
    bandHeight_ = size.bandHeight;
}

TavorSorrelEdit::~TavorSorrelEdit() = default;

bool TavorSorrelEdit::open(void* parentWindow, CFrame* frame)
{
    parentWindow_ = parentWindow;
    frame_ = frame;
    isOpen_ = 1;
    refreshRequest_ = 1;
    return true;
}

void TavorSorrelEdit::close()
{
    isOpen_ = 0;
    frame_ = nullptr;
}

CRect* TavorSorrelEdit::getRect(CRect* rect) const
{
    *rect = CRect(0, 0, width_, height_);
    return rect;
}

void TavorSorrelEdit::redraw()
{
    if (frame_ != nullptr) frame_->setDirty(true);
}

bool TavorSorrelEdit::onKeyDown(VstKeyCode)
{
    return false;
}

void TavorSorrelEdit::selectLook(int32_t, int32_t) {}

void TavorSorrelEdit::setShown(int32_t, int32_t) {}

void TavorSorrelEdit::buildPanes() {}
