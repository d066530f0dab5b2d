// ManualTypesetter: sets the user manual's plain text source as an A4 PDF with cairo's PDF
// surface.
//
// The source is a list of lines: "title:", "subtitle:" and "version:" lines for the title page,
// "# " and "## " headings, paragraphs (lines joined up to a blank line), "- " bullet items
// (continued by lines indented with two blanks), "= key :: text" rows of a two-column table and
// "[picture name]" with an optional caption after the name, which places the PNG
// <picture folder>/<name>.png across the text width. The text is set twice: once to learn on
// which page each section starts (for the contents on the title page), once to draw.
#pragma once

#include <string>

struct ManualResult
{
    bool ok = false;
    int pages = 0;
    std::string problem;
};

ManualResult typesetManual(const std::string& sourcePath, const std::string& pictureFolder,
                           const std::string& pdfPath);
