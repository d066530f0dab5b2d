#include "gui/toolkit/CMenuItem.h"

#include "gui/toolkit/COptionMenu.h"

CMenuItem::CMenuItem(std::string title, int32_t flags, COptionMenu* submenu)
    : title_(std::move(title)), flags_(flags), submenu_(submenu)
{
}

CMenuItem::~CMenuItem() = default;

void CMenuItem::setSubmenu(COptionMenu* submenu)
{
    submenu_.reset(submenu);
}
