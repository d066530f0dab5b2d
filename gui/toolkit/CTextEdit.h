// CTextEdit: a text field that the user edits in place: a press starts editing (the field takes
// the frame's focus and shows a caret and a soft outline), typed characters insert at the caret,
// Backspace and Delete remove around it, Left, Right, Home and End move it. Control+A (Command+A)
// selects the whole text, Shift with Left, Right, Home or End stretches a selection from the
// caret; a character typed over a selection replaces it, Backspace and Delete remove it.
//
// Leaving the field ends the edit and reports the new text to the listener (valueChanged; the
// listener reads getText): Return, a press outside the field, the focus moving elsewhere and the
// field leaving the frame (its pane or window closing). Only Escape ends the edit without a report
// and puts back the text the field had when editing began.
//
// A field holds at most getMaxLength() characters (255 unless set). A character that would make
// the text longer, and a text given to setText that is longer, are refused and the field stays as
// it was. Only printable characters (blank to '~') are typed, fewer where the owner says which it
// takes (setCharacterRule); other keys with Control, Alt or Command pass on unused, so the
// editor's shortcuts still reach it. An empty field that is not being edited shows its prompt.
#pragma once

#include <algorithm>
#include <string>

#include "gui/toolkit/CParamDisplay.h"
#include "gui/toolkit/IMouseObserver.h"

class CTextEdit : public CParamDisplay, public IMouseObserver
{
public:
    CTextEdit(const CRect& size, IControlListener* listener, int32_t tag,
              const char* text = nullptr, CBitmap* background = nullptr, int32_t style = 0);
    ~CTextEdit() override;

    // Answers false (and changes nothing) for a null text or one longer than the maximum.
    virtual bool setText(const char* text);
    const std::string& getText() const { return text_; }
    // A maximum below the current text's length is refused.
    bool setMaxLength(int32_t length);
    int32_t getMaxLength() const { return maxLength_; }

    bool isEditing() const { return editing_; }
    // Caret position in characters from the start of the text.
    int32_t getCaret() const { return caret_; }
    // The selected characters: [start, end), empty when start == end.
    int32_t getSelectionStart() const { return std::min(anchor_, caret_); }
    int32_t getSelectionEnd() const { return std::max(anchor_, caret_); }
    void selectAll();
    // The characters the field takes (a printable one is still required); null: every one.
    void setCharacterRule(bool (*takes)(int32_t character)) { takes_ = takes; }
    // The text shown, dimmed, while the field is empty and not being edited.
    void setPrompt(std::string prompt);
    const std::string& getPrompt() const { return prompt_; }
    // Whether the last key typed was refused (a character the field does not take, or one past
    // its maximum): the field shows it until the next key it takes or the end of editing.
    bool isShowingRefusal() const { return refused_; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool takesPresses() const override { return true; }
    int32_t onKeyDown(VstKeyCode& key) override;
    void takeFocus() override;
    void looseFocus() override;
    void removed(CViewContainer* parent) override;
    bool onFrameMouseDown(CFrame* frame, const CPoint& where, const CButtonState& buttons) override;

    // Ends editing: with commit the text is kept and reported, without it the old text returns.
    void endEditing(bool commit);
    // While the listener hears of a new text: whether the edit ended with Return (or Enter)
    // rather than by leaving the field. False at any other time.
    bool wasReturnPressed() const { return returnPressed_; }

protected:
    // Whether leaving the field (anything but Return and Escape) keeps the text; a field whose
    // owner decides on its own when to take the text answers false.
    virtual bool commitsWhenLeft() const { return true; }

public:
    CView* newCopy() const override;

protected:
    // The text and its limit; not editing.
    CTextEdit(const CTextEdit& other);

private:
    void startEditing();
    // Removes the selection, if any; the caret takes its place.
    void eraseSelection();
    // The x position where the text starts, given the caret must stay in view.
    CCoord textStart(CCoord caretOffset, CCoord textWidth) const;
    int32_t caretFromPoint(const CPoint& where);

    std::string text_;
    std::string textBeforeEdit_;
    int32_t maxLength_ = 255;
    int32_t caret_ = 0;
    int32_t anchor_ = 0; // the other end of the selection
    bool (*takes_)(int32_t) = nullptr;
    std::string prompt_;
    bool editing_ = false;
    bool refused_ = false;
    bool returnPressed_ = false;
    CFrame* observedFrame_ = nullptr;
};
