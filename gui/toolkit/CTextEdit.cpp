#include "gui/toolkit/CTextEdit.h"

#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/SkinPalette.h"
#include "gui/toolkit/TextMeasure.h"

namespace
{
bool isTypable(int32_t character)
{
    return character >= ' ' && character <= '~';
}
} // namespace

CTextEdit::CTextEdit(const CRect& size, IControlListener* listener, int32_t tag, const char* text,
                     CBitmap* background, int32_t style)
    : CParamDisplay(size, listener, tag, background, style)
{
    setWantsFocus(true);
    setText(text ? text : "");
}

CTextEdit::CTextEdit(const CTextEdit& other)
    : CParamDisplay(other), IMouseObserver(other), text_(other.text_), maxLength_(other.maxLength_),
      caret_(static_cast<int32_t>(other.text_.size()))
{
}

CTextEdit::~CTextEdit()
{
    if (observedFrame_) observedFrame_->unregisterMouseObserver(this);
}

bool CTextEdit::setText(const char* text)
{
    if (!text) return false;
    const std::string s(text);
    if (s.size() > static_cast<size_t>(maxLength_)) return false;
    if (s == text_) return true;
    text_ = s;
    if (caret_ > static_cast<int32_t>(text_.size())) caret_ = static_cast<int32_t>(text_.size());
    anchor_ = caret_;
    setDirty(true);
    return true;
}

bool CTextEdit::setMaxLength(int32_t length)
{
    if (length < 0 || static_cast<size_t>(length) < text_.size()) return false;
    maxLength_ = length;
    return true;
}

void CTextEdit::startEditing()
{
    if (editing_) return;
    editing_ = true;
    refused_ = false;
    textBeforeEdit_ = text_;
    caret_ = anchor_ = static_cast<int32_t>(text_.size());
    if (CFrame* frame = getFrame())
    {
        observedFrame_ = frame;
        frame->registerMouseObserver(this);
    }
    invalid();
}

void CTextEdit::endEditing(bool commit)
{
    if (!editing_) return;
    editing_ = false;
    refused_ = false;
    if (observedFrame_)
    {
        observedFrame_->unregisterMouseObserver(this);
        observedFrame_ = nullptr;
    }
    if (!commit) text_ = textBeforeEdit_;
    caret_ = anchor_ = std::min(caret_, static_cast<int32_t>(text_.size()));
    invalid();
    // Giving the focus back calls looseFocus, which finds editing already ended.
    if (CFrame* frame = getFrame())
        if (frame->getFocusView() == this) frame->setFocusView(nullptr);
    if (commit) valueChanged();
    returnPressed_ = false;
}

void CTextEdit::takeFocus()
{
    startEditing();
}

void CTextEdit::looseFocus()
{
    endEditing(commitsWhenLeft());
}

void CTextEdit::removed(CViewContainer* parent)
{
    endEditing(commitsWhenLeft());
    CParamDisplay::removed(parent);
}

bool CTextEdit::onFrameMouseDown(CFrame*, const CPoint& where, const CButtonState&)
{
    // A press inside the field moves the caret (the field's own handler does that).
    if (!getViewSize().pointInside(frameToParent(where))) endEditing(commitsWhenLeft());
    return false;
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton()) return kMouseEventNotHandled;
    if (!editing_)
    {
        CFrame* frame = getFrame();
        if (!frame) return kMouseEventNotHandled;
        if (frame->getFocusView() == this)
            startEditing();
        else
            frame->setFocusView(this);
        if (!editing_) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    caret_ = caretFromPoint(where);
    if (!(buttons.getModifierState() & kShift)) anchor_ = caret_;
    invalid();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::selectAll()
{
    anchor_ = 0;
    caret_ = static_cast<int32_t>(text_.size());
    invalid();
}

void CTextEdit::setPrompt(std::string prompt)
{
    prompt_ = std::move(prompt);
    setDirty(true);
}

void CTextEdit::eraseSelection()
{
    const int32_t start = getSelectionStart(), end = getSelectionEnd();
    if (start == end) return;
    text_.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    caret_ = anchor_ = start;
}

int32_t CTextEdit::onKeyDown(VstKeyCode& key)
{
    if (!editing_) return -1;
    const bool command = (key.modifier & (MODIFIER_CONTROL | MODIFIER_COMMAND)) != 0;
    if (command && key.virt == 0 && (key.character == 'a' || key.character == 'A'))
    {
        selectAll();
        refused_ = false;
        return 1;
    }
    if (key.modifier & (MODIFIER_CONTROL | MODIFIER_ALTERNATE | MODIFIER_COMMAND)) return -1;
    const bool shift = (key.modifier & MODIFIER_SHIFT) != 0;
    const int32_t length = static_cast<int32_t>(text_.size());
    const bool selection = anchor_ != caret_;
    // Moves the caret; with Shift the selection's other end stays where it was.
    const auto moveTo = [&](int32_t position)
    {
        caret_ = position;
        if (!shift) anchor_ = caret_;
    };
    switch (key.virt)
    {
    case VKEY_RETURN:
    case VKEY_ENTER:
        returnPressed_ = true;
        endEditing(true);
        return 1;
    case VKEY_ESCAPE:
        endEditing(false);
        return 1;
    case VKEY_LEFT:
        moveTo(selection && !shift ? getSelectionStart() : std::max(caret_ - 1, 0));
        break;
    case VKEY_RIGHT:
        moveTo(selection && !shift ? getSelectionEnd() : std::min(caret_ + 1, length));
        break;
    case VKEY_HOME:
        moveTo(0);
        break;
    case VKEY_END:
        moveTo(length);
        break;
    case VKEY_BACK:
        if (selection)
            eraseSelection();
        else if (caret_ > 0)
            text_.erase(static_cast<size_t>(--caret_), 1);
        anchor_ = caret_;
        break;
    case VKEY_DELETE:
        if (selection)
            eraseSelection();
        else if (caret_ < length)
            text_.erase(static_cast<size_t>(caret_), 1);
        anchor_ = caret_;
        break;
    case VKEY_SPACE:
    case 0:
    {
        const int32_t c = key.virt == VKEY_SPACE ? ' ' : key.character;
        if (key.virt == 0 && c == 0) return -1;
        // A character the field does not take, or one past its maximum, leaves the text as it
        // was; the field shows that it refused the key rather than dropping it unseen.
        const int32_t room = maxLength_ - length + (getSelectionEnd() - getSelectionStart());
        if (!isTypable(c) || (takes_ != nullptr && !takes_(c)) || room <= 0)
        {
            refused_ = true;
            invalid();
            return 1;
        }
        eraseSelection();
        text_.insert(static_cast<size_t>(caret_), 1, static_cast<char>(c));
        anchor_ = ++caret_;
        break;
    }
    default:
        return -1;
    }
    refused_ = false;
    invalid();
    return 1;
}

CCoord CTextEdit::textStart(CCoord caretOffset, CCoord textWidth) const
{
    const CRect r = getTextRect();
    const CCoord room = r.getWidth() - 1;
    if (textWidth <= room)
    {
        switch (getHoriAlign())
        {
        case kLeftText:
            return r.left;
        case kRightText:
            return r.right - textWidth - 1;
        default:
            return r.left + (r.getWidth() - textWidth) / 2;
        }
    }
    // A text wider than the field scrolls so that the caret stays in view, text end at the right.
    CCoord start = r.left;
    if (caretOffset > room) start = r.left + room - caretOffset;
    return start;
}

int32_t CTextEdit::caretFromPoint(const CPoint& where)
{
    auto context = makeMeasuringContext();
    context->setFont(getFont());
    const CCoord width = context->getStringWidth(text_);
    const CCoord caretOffset =
        context->getStringWidth(std::string_view(text_).substr(0, static_cast<size_t>(caret_)));
    const CCoord start = textStart(caretOffset, width);
    // The caret goes to the character boundary nearest to the press.
    int32_t best = 0;
    CCoord bestDistance = 1e9;
    for (size_t i = 0; i <= text_.size(); ++i)
    {
        const CCoord x = start + context->getStringWidth(std::string_view(text_).substr(0, i));
        const CCoord d = x > where.x ? x - where.x : where.x - x;
        if (d < bestDistance)
        {
            bestDistance = d;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

void CTextEdit::draw(CDrawContext* context)
{
    drawBack(context);
    if (!editing_)
    {
        if (text_.empty() && !prompt_.empty())
        {
            // The prompt, in the text colour at half strength.
            const CColor colour = getFontColor();
            CColor dimmed = colour;
            dimmed.alpha = static_cast<uint8_t>(colour.alpha / 2);
            setFontColor(dimmed);
            drawPlatformText(context, prompt_);
            setFontColor(colour);
        }
        else
        {
            drawPlatformText(context, text_);
        }
        setDirty(false);
        return;
    }
    // A soft outline in the text colour marks the field being edited; a refused key turns it
    // into a firm one in the skin's accent.
    CColor outline = getFontColor();
    outline.alpha = static_cast<uint8_t>(outline.alpha / 2);
    context->setFrameColor(refused_ ? palette::toColor(palette::kAccent) : outline);
    context->setLineWidth(refused_ ? 2 : 1);
    context->drawRect(size_, kDrawStroked);
    context->setFont(getFont());
    const CCoord width = context->getStringWidth(text_);
    const CCoord caretOffset =
        context->getStringWidth(std::string_view(text_).substr(0, static_cast<size_t>(caret_)));
    const CCoord start = textStart(caretOffset, width);
    const CRect r = getTextRect();
    context->saveGlobalState();
    context->setClipRect(r);
    if (anchor_ != caret_)
    {
        // The selection, on the skin's accent behind the text.
        const auto offsetOf = [&](int32_t i)
        {
            return start + context->getStringWidth(
                               std::string_view(text_).substr(0, static_cast<size_t>(i)));
        };
        context->setFillColor(palette::toColor(palette::kAccent, 110));
        context->drawRect(CRect(offsetOf(getSelectionStart()), r.top + 2,
                                offsetOf(getSelectionEnd()), r.bottom - 2),
                          kDrawFilled);
    }
    context->setFontColor(getFontColor());
    // Placed from its own start, the text and the caret stay on whole pixels together.
    CRect textRect(start, r.top, start + width + 2, r.bottom);
    context->drawString(text_, textRect, kLeftText, getAntialias());
    if (text_.empty() && !prompt_.empty())
    {
        CColor dimmed = getFontColor();
        dimmed.alpha = static_cast<uint8_t>(dimmed.alpha / 2);
        context->setFontColor(dimmed);
        const CRect room(start + 4, r.top, r.right, r.bottom);
        context->drawString(fitWithEllipsis(*context, prompt_, room.getWidth()), room, kLeftText,
                            getAntialias());
    }
    const CCoord caretX = static_cast<CCoord>(static_cast<long>(start + caretOffset));
    const CCoord h = context->getFontSize();
    const CCoord middle = r.top + r.getHeight() / 2;
    context->setFrameColor(getFontColor());
    context->setLineWidth(1);
    context->drawLine(CPoint(caretX, static_cast<long>(middle - h / 2 - 1)),
                      CPoint(caretX, static_cast<long>(middle + h / 2)));
    context->restoreGlobalState();
    setDirty(false);
}

CView* CTextEdit::newCopy() const
{
    return new CTextEdit(*this);
}
