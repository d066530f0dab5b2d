// EditorNotice: a one-line message across the top band of the editor window, telling the user
// that an action could not be carried out (no file chooser installed, a file that could not be
// written). The window adds it to its frame when it has something to say and removes it at the
// next control change.
#pragma once

#include <string>

#include "gui/toolkit/CView.h"

class CFontDesc;

class EditorNotice : public CView
{
public:
    EditorNotice(const CRect& size, std::string text, CFontDesc* font);
    ~EditorNotice() override;
    const std::string& getText() const { return text_; }
    void setText(std::string text);
    void draw(CDrawContext* context) override;

private:
    std::string text_;
    CFontDesc* font_;
};
