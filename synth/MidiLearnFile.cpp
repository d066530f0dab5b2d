// MidiLearnFile: writing and strictly reading the controller map's text file.
#include "synth/MidiLearnFile.h"

#include "params/ParamTable.h"

#include <cstring>

namespace MidiLearnFile
{
namespace
{
std::string_view withoutEndBlanks(std::string_view name)
{
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}
} // namespace

std::string write(const MidiLearn& map)
{
    std::string text = kFirstLine;
    text += '\n';
    int32_t row[MidiLearn::kRowEntries];
    for (int32_t cc = 0; cc < MidiLearn::kControllers; ++cc)
    {
        const int32_t n = map.row(cc, row);
        for (int32_t k = 0; k < n; ++k)
        {
            const char* name = ParamTable::name(MidiLearn::learnableId(row[k]));
            text += std::to_string(cc);
            text += ' ';
            text += withoutEndBlanks(name != nullptr ? name : "");
            text += '\n';
        }
    }
    return text;
}

ParamId learnableByName(std::string_view name)
{
    for (int32_t i = 0; i < MidiLearn::kLearnableCount; ++i)
    {
        const ParamId id = MidiLearn::learnableId(i);
        const char* n = ParamTable::name(id);
        if (n != nullptr && name == n) return id;
    }
    // Then without the blanks at the end, on both sides, as long as that is one parameter only.
    const std::string_view wanted = withoutEndBlanks(name);
    ParamId found = -1;
    for (int32_t i = 0; i < MidiLearn::kLearnableCount; ++i)
    {
        const ParamId id = MidiLearn::learnableId(i);
        const char* n = ParamTable::name(id);
        if (n == nullptr || withoutEndBlanks(n) != wanted) continue;
        if (found >= 0) return -1;
        found = id;
    }
    return found;
}

namespace
{
// A binding line: one to three digits (no leading zero but for 0 itself) naming 0..129, one
// space, and a name of printable characters that does not start with a blank (blanks at its
// end are taken off).
bool parseLine(std::string_view line, int32_t& cc, std::string_view& name)
{
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits == 0 || digits > 3 || (digits > 1 && line[0] == '0')) return false;
    cc = 0;
    for (size_t i = 0; i < digits; ++i) cc = cc * 10 + (line[i] - '0');
    if (cc >= MidiLearn::kControllers || digits + 1 >= line.size() || line[digits] != ' ')
        return false;
    name = withoutEndBlanks(line.substr(digits + 1));
    if (name.empty() || name.front() == ' ') return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return true;
}
} // namespace

ReadResult read(std::string_view text, MidiLearn& map)
{
    ReadResult result;
    MidiLearn read(map.kind());
    int32_t bindings = 0;
    int32_t number = 0;
    size_t at = 0;
    auto fail = [&]
    {
        result.badLine = number;
        result.taken = 0;
        result.skipped = 0;
        return result;
    };
    if (text.empty() || text.size() > kMaxBytes)
    {
        number = 1;
        return fail();
    }
    while (at < text.size())
    {
        ++number;
        const size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxLineBytes) return fail();
        // Blanks at a line's end are none of its text (a text editor may add or drop them).
        line = withoutEndBlanks(line);
        if (number == 1)
        {
            if (line != kFirstLine) return fail();
            continue;
        }
        if (line.empty()) continue;
        int32_t cc = 0;
        std::string_view name;
        if (!parseLine(line, cc, name)) return fail();
        ++bindings;
        (void)read.bind(learnableByName(name), cc);
    }
    if (!map.copyFrom(read)) return fail();
    result.taken = read.boundCount();
    result.skipped = bindings - result.taken;
    result.ok = true;
    return result;
}
} // namespace MidiLearnFile
