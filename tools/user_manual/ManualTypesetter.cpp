// ManualTypesetter: parsing the source into blocks, line breaking and page layout.
#include "tools/user_manual/ManualTypesetter.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace
{
constexpr double kPageWidth = 595.276;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 56.0;
constexpr double kTop = 60.0;
constexpr double kBottom = 66.0;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;
constexpr const char* kFont = "Liberation Sans";
constexpr double kBodySize = 10.0;
constexpr double kLeading = 13.6;
// Points per pixel at most: a close-up of the editor at 100% prints its names at about 9 points.
constexpr double kLargestScale = 0.55;

enum class Kind
{
    Heading1,
    Heading2,
    Paragraph,
    Bullet,
    Row,
    Picture,
};

struct Block
{
    Kind kind;
    std::string text; // heading, paragraph, bullet, row text, picture caption
    std::string key;  // row key, picture name
};

struct Source
{
    std::string title;
    std::string subtitle;
    std::string version;
    std::vector<Block> blocks;
};

std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool startsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

bool parse(const std::string& path, Source& source, std::string& problem)
{
    std::ifstream in(path);
    if (!in)
    {
        problem = "cannot read " + path;
        return false;
    }
    Block* open = nullptr; // a paragraph or bullet that the next line continues
    int number = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trimmed(line);
        if (t.empty())
        {
            open = nullptr;
            continue;
        }
        if (startsWith(t, "title:"))
            source.title = trimmed(t.substr(6));
        else if (startsWith(t, "subtitle:"))
            source.subtitle = trimmed(t.substr(9));
        else if (startsWith(t, "version:"))
            source.version = trimmed(t.substr(8));
        else if (startsWith(t, "## "))
            source.blocks.push_back({Kind::Heading2, trimmed(t.substr(3)), {}}), open = nullptr;
        else if (startsWith(t, "# "))
            source.blocks.push_back({Kind::Heading1, trimmed(t.substr(2)), {}}), open = nullptr;
        else if (startsWith(t, "- "))
        {
            source.blocks.push_back({Kind::Bullet, trimmed(t.substr(2)), {}});
            open = &source.blocks.back();
        }
        else if (startsWith(t, "= "))
        {
            const size_t sep = t.find("::");
            if (sep == std::string::npos)
            {
                problem = "line " + std::to_string(number) + ": a row needs \"::\"";
                return false;
            }
            source.blocks.push_back(
                {Kind::Row, trimmed(t.substr(sep + 2)), trimmed(t.substr(2, sep - 2))});
            open = nullptr;
        }
        else if (startsWith(t, "[picture "))
        {
            const size_t end = t.find(']');
            if (end == std::string::npos)
            {
                problem = "line " + std::to_string(number) + ": a picture needs \"]\"";
                return false;
            }
            const std::string inside = trimmed(t.substr(9, end - 9));
            const size_t blank = inside.find(' ');
            source.blocks.push_back(
                {Kind::Picture, blank == std::string::npos ? "" : trimmed(inside.substr(blank)),
                 inside.substr(0, blank)});
            open = nullptr;
        }
        else if (open != nullptr)
            open->text += " " + t;
        else
        {
            source.blocks.push_back({Kind::Paragraph, t, {}});
            open = &source.blocks.back();
        }
    }
    return true;
}

class Setter
{
public:
    Setter(cairo_t* cr, cairo_surface_t* surface, const std::string& pictures, bool draw)
        : cr_(cr), surface_(surface), pictures_(pictures), draw_(draw)
    {
    }
    ~Setter()
    {
        for (auto& [name, image] : images_) cairo_surface_destroy(image);
    }

    int page() const { return page_; }
    std::string problem;

    void titlePage(const Source& s, const std::vector<std::pair<std::string, int>>& contents)
    {
        y_ = 150;
        font(30, true);
        text(kMargin, y_, s.title);
        y_ += 30;
        font(16, false);
        text(kMargin, y_, s.subtitle);
        y_ += 20;
        font(9, false);
        gray(0.4);
        text(kMargin, y_, "Version " + s.version);
        gray(0);
        y_ += 24;
        picture("editor", "");
        y_ += 10;
        font(12, true);
        text(kMargin, y_, "Contents");
        y_ += 18;
        font(kBodySize, false);
        for (const auto& [title, page] : contents)
        {
            text(kMargin, y_, title);
            const std::string number = std::to_string(page);
            text(kMargin + kTextWidth - width(number), y_, number);
            y_ += kLeading;
        }
        newPage();
    }

    void body(const std::vector<Block>& blocks)
    {
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            const Block& b = blocks[i];
            switch (b.kind)
            {
            case Kind::Heading1:
                // A section starts on the page that has room for its heading and first block.
                if (y_ > kTop) y_ += 16;
                need(40 + heightOf(blocks, i + 1));
                sections.emplace_back(b.text, page_);
                if (draw_)
                {
                    const std::string dest = "page=" + std::to_string(page_) + " pos=[0 0]";
                    outline_ = cairo_pdf_surface_add_outline(surface_, CAIRO_PDF_OUTLINE_ROOT,
                                                             b.text.c_str(), dest.c_str(),
                                                             CAIRO_PDF_OUTLINE_FLAG_OPEN);
                }
                font(18, true);
                y_ += 18;
                text(kMargin, y_, b.text);
                rule(y_ + 6);
                y_ += 22;
                break;
            case Kind::Heading2:
                need(28 + heightOf(blocks, i + 1));
                y_ += 8;
                if (draw_)
                {
                    const std::string dest = "page=" + std::to_string(page_) + " pos=[0 " +
                                             std::to_string(static_cast<int>(y_ - 14)) + "]";
                    cairo_pdf_surface_add_outline(surface_, outline_, b.text.c_str(), dest.c_str(),
                                                  static_cast<cairo_pdf_outline_flags_t>(0));
                }
                font(12, true);
                y_ += 12;
                text(kMargin, y_, b.text);
                y_ += 8;
                break;
            case Kind::Paragraph:
                font(kBodySize, false);
                wrap(kMargin, kTextWidth, b.text);
                y_ += 5;
                break;
            case Kind::Bullet:
                font(kBodySize, false);
                need(kLeading);
                text(kMargin + 4, y_ + kLeading - 3, "\xE2\x80\xA2");
                wrap(kMargin + 16, kTextWidth - 16, b.text);
                y_ += i + 1 < blocks.size() && blocks[i + 1].kind == Kind::Bullet ? 2 : 7;
                break;
            case Kind::Row:
            {
                // Key and text side by side, kept together on one page.
                const double keyWidth = 150;
                font(kBodySize, true);
                const size_t keyLines = lineCount(keyWidth - 8, b.key);
                font(kBodySize, false);
                const size_t textLines = lineCount(kTextWidth - keyWidth, b.text);
                const double height = static_cast<double>(std::max(keyLines, textLines)) * kLeading;
                need(height);
                const double top = y_;
                font(kBodySize, true);
                wrap(kMargin, keyWidth - 8, b.key);
                y_ = top;
                font(kBodySize, false);
                wrap(kMargin + keyWidth, kTextWidth - keyWidth, b.text);
                y_ = top + height + 3;
                const bool lastRow = i + 1 == blocks.size() || blocks[i + 1].kind != Kind::Row;
                if (lastRow) y_ += 4;
                break;
            }
            case Kind::Picture:
                picture(b.key, b.text);
                break;
            }
            if (!problem.empty()) return;
        }
    }

    void finish()
    {
        footer();
        if (draw_) cairo_show_page(cr_);
    }

    std::vector<std::pair<std::string, int>> sections;

private:
    void font(double size, bool bold)
    {
        cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
        size_ = size;
        bold_ = bold;
    }
    void gray(double level) { cairo_set_source_rgb(cr_, level, level, level); }
    double width(const std::string& s)
    {
        cairo_text_extents_t e;
        cairo_text_extents(cr_, s.c_str(), &e);
        return e.x_advance;
    }
    void text(double x, double y, const std::string& s)
    {
        if (!draw_) return;
        cairo_move_to(cr_, x, y);
        cairo_show_text(cr_, s.c_str());
    }
    void rule(double y)
    {
        if (!draw_) return;
        cairo_save(cr_);
        cairo_set_source_rgb(cr_, 0.55, 0.35, 0.15);
        cairo_set_line_width(cr_, 0.8);
        cairo_move_to(cr_, kMargin, y);
        cairo_line_to(cr_, kMargin + kTextWidth, y);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }
    void footer()
    {
        if (page_ == 1) return;
        const double size = size_;
        const bool bold = bold_;
        font(8, false);
        gray(0.45);
        text(kMargin, kPageHeight - 34, "Quillon user manual");
        const std::string n = std::to_string(page_);
        text(kMargin + kTextWidth - width(n), kPageHeight - 34, n);
        gray(0);
        font(size, bold);
    }
    void newPage()
    {
        footer();
        if (draw_) cairo_show_page(cr_);
        ++page_;
        y_ = kTop;
    }
    void need(double height)
    {
        if (y_ + height > kPageHeight - kBottom) newPage();
    }
    // A text broken into lines that fit the width (a word longer than the width keeps a line).
    std::vector<std::string> linesOf(double w, const std::string& s)
    {
        std::istringstream words(s);
        std::vector<std::string> lines;
        std::string line;
        for (std::string word; words >> word;)
        {
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && width(candidate) > w)
            {
                lines.push_back(line);
                line = word;
            }
            else
                line = candidate;
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    }
    size_t lineCount(double w, const std::string& s) { return linesOf(w, s).size(); }
    // Sets a text left-aligned within the width, breaking pages as needed.
    void wrap(double x, double w, const std::string& s)
    {
        for (const std::string& line : linesOf(w, s))
        {
            need(kLeading);
            y_ += kLeading;
            text(x, y_ - 3, line);
        }
    }
    cairo_surface_t* image(const std::string& name)
    {
        auto found = images_.find(name);
        if (found != images_.end()) return found->second;
        const std::string path = pictures_ + "/" + name + ".png";
        cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS)
        {
            cairo_surface_destroy(png);
            problem = "cannot read the picture " + path;
            return nullptr;
        }
        images_[name] = png;
        return png;
    }
    // As wide as the text, unless that makes it taller than 330 points or enlarges a close-up
    // beyond kLargestScale.
    double scaleOf(cairo_surface_t* png) const
    {
        const double pw = cairo_image_surface_get_width(png);
        const double ph = cairo_image_surface_get_height(png);
        return std::min({kTextWidth / pw, 330 / ph, kLargestScale});
    }
    double pictureHeight(cairo_surface_t* png, const std::string& caption) const
    {
        return cairo_image_surface_get_height(png) * scaleOf(png) + (caption.empty() ? 14 : 27);
    }
    // The room the block at `i` needs at least: a picture whole, else three lines.
    double heightOf(const std::vector<Block>& blocks, size_t i)
    {
        if (i < blocks.size() && blocks[i].kind == Kind::Picture)
            if (cairo_surface_t* png = image(blocks[i].key))
                return pictureHeight(png, blocks[i].text);
        return 3 * kLeading;
    }
    void picture(const std::string& name, const std::string& caption)
    {
        cairo_surface_t* png = image(name);
        if (png == nullptr) return;
        const double scale = scaleOf(png);
        const double w = cairo_image_surface_get_width(png) * scale;
        const double h = cairo_image_surface_get_height(png) * scale;
        need(pictureHeight(png, caption));
        const double x = kMargin + (kTextWidth - w) / 2;
        y_ += 4;
        if (draw_)
        {
            cairo_save(cr_);
            cairo_translate(cr_, x, y_);
            cairo_scale(cr_, scale, scale);
            cairo_set_source_surface(cr_, png, 0, 0);
            cairo_paint(cr_);
            cairo_restore(cr_);
            cairo_save(cr_);
            cairo_set_source_rgb(cr_, 0.6, 0.6, 0.6);
            cairo_set_line_width(cr_, 0.5);
            cairo_rectangle(cr_, x, y_, w, h);
            cairo_stroke(cr_);
            cairo_restore(cr_);
        }
        y_ += h;
        if (!caption.empty())
        {
            const double size = size_;
            const bool bold = bold_;
            font(8.5, false);
            gray(0.35);
            y_ += 13;
            text(kMargin + (kTextWidth - width(caption)) / 2, y_, caption);
            gray(0);
            font(size, bold);
        }
        y_ += 10;
    }

    cairo_t* cr_;
    cairo_surface_t* surface_;
    std::string pictures_;
    bool draw_;
    std::map<std::string, cairo_surface_t*> images_;
    int page_ = 1;
    double y_ = kTop;
    double size_ = kBodySize;
    bool bold_ = false;
    int outline_ = CAIRO_PDF_OUTLINE_ROOT;
};

cairo_status_t discard(void*, const unsigned char*, unsigned int)
{
    return CAIRO_STATUS_SUCCESS;
}

// One pass over the whole manual; answers the sections with their pages.
ManualResult setAll(const Source& source, const std::string& pictures, cairo_surface_t* surface,
                    bool draw, std::vector<std::pair<std::string, int>>& contents)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    ManualResult result;
    {
        Setter setter(cr, surface, pictures, draw);
        setter.titlePage(source, contents);
        if (setter.problem.empty()) setter.body(source.blocks);
        if (setter.problem.empty()) setter.finish();
        contents = setter.sections;
        result.pages = setter.page();
        result.problem = setter.problem;
    }
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS && result.problem.empty())
        result.problem = cairo_status_to_string(cairo_status(cr));
    cairo_destroy(cr);
    result.ok = result.problem.empty();
    return result;
}
} // namespace

ManualResult typesetManual(const std::string& sourcePath, const std::string& pictureFolder,
                           const std::string& pdfPath)
{
    ManualResult result;
    Source source;
    if (!parse(sourcePath, source, result.problem)) return result;

    std::vector<std::pair<std::string, int>> contents;
    // First pass: where the sections fall (the contents list itself has a fixed height).
    cairo_surface_t* dry =
        cairo_pdf_surface_create_for_stream(discard, nullptr, kPageWidth, kPageHeight);
    std::vector<std::pair<std::string, int>> placeholder;
    for (const Block& b : source.blocks)
        if (b.kind == Kind::Heading1) placeholder.emplace_back(b.text, 0);
    contents = placeholder;
    result = setAll(source, pictureFolder, dry, false, contents);
    cairo_surface_destroy(dry);
    if (!result.ok) return result;

    const std::string temporary = pdfPath + ".part";
    cairo_surface_t* pdf = cairo_pdf_surface_create(temporary.c_str(), kPageWidth, kPageHeight);
    cairo_pdf_surface_restrict_to_version(pdf, CAIRO_PDF_VERSION_1_5);
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE,
                                   (source.title + " " + source.subtitle).c_str());
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_AUTHOR, "TAVOR-works");
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_SUBJECT,
                                   ("Version " + source.version).c_str());
    // A fixed date keeps the document's bytes, and so its version, the same for the same text.
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATE_DATE, "2026-12-12T00:00:00");
    result = setAll(source, pictureFolder, pdf, true, contents);
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (result.ok && status != CAIRO_STATUS_SUCCESS)
    {
        result.ok = false;
        result.problem = cairo_status_to_string(status);
    }
    if (!result.ok || std::rename(temporary.c_str(), pdfPath.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        if (result.ok) result = {false, 0, "cannot write " + pdfPath};
    }
    return result;
}
