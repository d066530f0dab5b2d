// TavorSorrelEditVST2: the VST 2 editor of Quillon. The plug-in object installs it as its editor
// for the object's whole life; it owns the editor window TavorSorrelEdit (the window both formats
// share), builds the toolkit frame for it inside the host's window on effEditOpen, and gives the
// window its clock on every effEditIdle. It is also the window's editor function interface: the
// editor bridge over the plug-in object's one synth object, which plays, so edits and on-screen
// notes act on it at once; this class adds the VST 2 names and the editor size. The window speaks
// the internal ids.
//
// Threads: the host's user-interface thread only.
#pragma once

#include "formats/vst2/sdk/AEffGUIEditor.h"

#include "gui/editor/EditorBridge.h"

#include <memory>

class CTavorSorrelVST2;
class TavorSorrelEdit;

class TavorSorrelEditVST2 : public AEffGUIEditor, public EditorBridge
{
public:
    static constexpr int32_t kKnobModeLinear = 2;

    TavorSorrelEditVST2(CTavorSorrelVST2* plugin, int32_t guiSizeIndex, int32_t downsizeAllowed);
    ~TavorSorrelEditVST2() override;

    // AEffEditor / AEffGUIEditor
    bool open(void* parentWindow) override;
    void close() override;
    bool onKeyDown(VstKeyCode& key) override;
    void draw(vst2::ERect* rect) override;

    // The plug-in's private mouse call: answers 1.
    int32_t onMouse(int32_t x, int32_t y);
    // The window, which exists from construction to destruction.
    TavorSorrelEdit* window() const { return window_.get(); }
    const vst2::ERect& rect() const { return rect_; }

    // ---- the format's part of the editor functions ----
    // The window's edits (the SDK editor's own setParameter is never called).
    using EditorBridge::setParameter;
    // The VST 2 build's names (its numbering gives a few inputs none).
    const char* getParameterName(ParamId id, int32_t unused) override;
    bool setEditorSize(int32_t width, int32_t height) override;

protected:
    void idleOpen() override;
    void onUnhandledKeyDown(VstKeyCode& key) override;

private:
    CTavorSorrelVST2* plugin() const;
    void updateRect();

    std::unique_ptr<TavorSorrelEdit> window_;
};
