#include "gui/controls/ValidName.h"

bool isNameCharacter(int32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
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
        return true;
    default:
        return false;
    }
}

bool isValidName(std::string_view text)
{
    if (text.empty() || text.size() > kMaxNameLength) return false;
    for (const char c : text)
        if (!isNameCharacter(static_cast<unsigned char>(c))) return false;
    return true;
}
