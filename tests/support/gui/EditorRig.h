// Test rig for the editor window: the recording stand-in for the plug-in side, an offscreen frame
// of the editor's size and the window itself, opened on the frame at a GUI size index. Pictures of
// the whole editor go to the build's editor-images folder for a person to look at.
#pragma once

#include <string>

#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "support/gui/RecordingFonctions.h"

class EditorRig
{
public:
    // Builds the window and its frame; opens it unless open is false.
    explicit EditorRig(int32_t sizeIndex = 0, EditorProduct product = EditorProduct::Marlow,
                       bool open = true);
    ~EditorRig();

    EditorRig(const EditorRig&) = delete;
    EditorRig& operator=(const EditorRig&) = delete;

    RecordingFonctions& fonctions() { return fonctions_; }
    TavorSorrelEdit& editor() { return *editor_; }
    CFrame& frame() { return *frame_; }

    bool open();
    void close();

    // Mouse and keys as the platform delivers them, in frame coordinates.
    CMouseEventResult press(CCoord x, CCoord y, int32_t buttons = kLButton);
    CMouseEventResult move(CCoord x, CCoord y, int32_t buttons = kLButton);
    CMouseEventResult release(CCoord x, CCoord y, int32_t buttons = 0);
    // Draws the whole frame and writes it as <name>.png into the editor-images folder; answers
    // the path, or empty when the file could not be written.
    std::string writePng(const std::string& name);
    static std::string imageFolder();

private:
    RecordingFonctions fonctions_;
    TavorSorrelEdit* editor_;
    CFrame* frame_;
};
