// EditorNotice: a message of the editor window, drawn as one or more lines wrapped at word
// boundaries to its width. As a notice (the default) it tells the user that an action could not
// be carried out or what it did (no file chooser installed, a file that could not be written, a
// controller that cannot be learned), white on a dark red band; as plain information (the
// parameters a MIDI controller moves) it is light text on the background. The window adds it
// over the MIDI panel's message line, or across the top band, where it takes no press and goes at
// the next press or control change.
#pragma once

#include <string>
#include <vector>

#include "gui/toolkit/CView.h"

class CFontDesc;

class EditorNotice : public CView
{
public:
    EditorNotice(const CRect& size, std::string text, CFontDesc* font);
    ~EditorNotice() override;
    const std::string& getText() const { return text_; }
    void setText(std::string text);
    bool isNotice() const { return notice_; }
    void setNotice(bool notice);
    void draw(CDrawContext* context) override;
    // The text broken into lines that each fit `width` at the context's font (a word longer than
    // the width gets a line of its own).
    static std::vector<std::string> wrap(CDrawContext* context, const std::string& text,
                                         CCoord width);

private:
    std::string text_;
    CFontDesc* font_;
    bool notice_ = true;
};
