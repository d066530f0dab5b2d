#include "gui/controls/ValidName.h"

bool isValidName(std::string_view text)
{
    if (text.empty() || text.size() > kMaxNameLength) return false;
    for (const char c : text)
    {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (letterOrDigit) continue;
        switch (c)
        {
        case ' ':
        case '&':
        case '(':
        case ')':
        case '+':
        case '-':
        case '/':
        case '_':
            continue;
        default:
            return false;
        }
    }
    return true;
}
