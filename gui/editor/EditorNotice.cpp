#include "gui/editor/EditorNotice.h"

#include "gui/toolkit/CDrawContext.h"
#include "gui/toolkit/CFontDesc.h"

#include <algorithm>

EditorNotice::EditorNotice(const CRect& size, std::string text, CFontDesc* font)
    : CView(size), text_(std::move(text)), font_(font)
{
    if (font_ != nullptr) font_->remember();
}

EditorNotice::~EditorNotice()
{
    if (font_ != nullptr) font_->forget();
}

void EditorNotice::setText(std::string text)
{
    text_ = std::move(text);
    setDirty(true);
}

void EditorNotice::setNotice(bool notice)
{
    notice_ = notice;
    setDirty(true);
}

std::vector<std::string> EditorNotice::wrap(CDrawContext* context, const std::string& text,
                                            CCoord width)
{
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t space = text.find(' ', at);
        const std::string word =
            text.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? text.size() : space + 1;
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && context->getStringWidth(longer) > width)
        {
            lines.push_back(line);
            line = word;
        }
        else
        {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void EditorNotice::draw(CDrawContext* context)
{
    setDirty(false);
    if (text_.empty()) return;
    const CRect r = getViewSize();
    if (notice_)
    {
        context->setFillColor(CColor{40, 20, 20, 230});
        context->drawRect(r, kDrawFilled);
    }
    context->setFontColor(notice_ ? kWhiteCColor : CColor{225, 220, 205, 255});
    context->setFont(font_ != nullptr ? font_ : kNormalFont);
    const CCoord margin = r.getHeight() > 8 ? 4 : 0;
    const std::vector<std::string> lines = wrap(context, text_, r.getWidth() - 2 * margin);
    // The lines share the height; a text longer than it holds shows its first lines.
    const auto count = static_cast<CCoord>(lines.size());
    const CCoord lineHeight = std::max<CCoord>(context->getFontSize() + 2, 1);
    const CCoord shown = std::min(count, std::max<CCoord>(1, (r.getHeight() / lineHeight)));
    CCoord top = r.top + (r.getHeight() - shown * lineHeight) / 2;
    for (size_t i = 0; i < static_cast<size_t>(shown); ++i, top += lineHeight)
        context->drawString(
            lines[i], CRect(r.left + margin, top, r.right - margin, top + lineHeight), kCenterText);
}
