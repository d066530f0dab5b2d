#include "support/gui/EditorRig.h"

#include <filesystem>

#include "gui/editor/SkinResources.h"

namespace
{
// Other tests register pictures of their own under skin ids; the rig puts the skin back first.
TavorSorrelEdit* makeEditor(CFonctionsVST* fonctions, int32_t sizeIndex, EditorProduct product)
{
    registerSkinResources();
    return new TavorSorrelEdit(fonctions, sizeIndex, product);
}
} // namespace

EditorRig::EditorRig(int32_t sizeIndex, EditorProduct product, bool open)
    : editor_(makeEditor(&fonctions_, sizeIndex, product)),
      frame_(new CFrame(CRect(0, 0, editor_->getWidth(), editor_->getHeight())))
{
    if (open) this->open();
}

EditorRig::~EditorRig()
{
    // As a binding does it: the window closes first, then the frame goes, then the window.
    editor_->close();
    frame_->forget();
    delete editor_;
}

bool EditorRig::open()
{
    return editor_->open(nullptr, frame_);
}

void EditorRig::close()
{
    editor_->close();
}

CMouseEventResult EditorRig::press(CCoord x, CCoord y, int32_t buttons)
{
    CPoint p(x, y);
    return frame_->onMouseDown(p, buttons);
}

CMouseEventResult EditorRig::move(CCoord x, CCoord y, int32_t buttons)
{
    CPoint p(x, y);
    return frame_->onMouseMoved(p, buttons);
}

CMouseEventResult EditorRig::release(CCoord x, CCoord y, int32_t buttons)
{
    CPoint p(x, y);
    return frame_->onMouseUp(p, buttons);
}

std::string EditorRig::imageFolder()
{
    // Made here, so that a test that runs first (a filtered or sanitizer run) finds it.
    std::error_code ec;
    std::filesystem::create_directories(TS_EDITOR_IMAGE_DIR, ec);
    return TS_EDITOR_IMAGE_DIR;
}

std::string EditorRig::writePng(const std::string& name)
{
    const std::filesystem::path dir(imageFolder());
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    frame_->render();
    const std::string path = (dir / (name + ".png")).string();
    return frame_->writePng(path) ? path : std::string();
}
