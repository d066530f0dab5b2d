// CMenuItem: one entry of an option menu: a title, an enabled state, a check mark, a separator
// mark and, for an entry that opens a sub-menu, the sub-menu it holds a reference to.
//
// The title lives in the entry, so a pointer to its characters stays valid while the entry
// exists and keeps that title.
#pragma once

#include <string>

#include "gui/toolkit/CBaseObject.h"

class COptionMenu;

class CMenuItem : public CBaseObject
{
public:
    enum Flags : int32_t
    {
        kNoFlags = 0,
        kDisabled = 1 << 0,
        kChecked = 1 << 1,
        kSeparator = 1 << 2,
    };

    explicit CMenuItem(std::string title, int32_t flags = kNoFlags, COptionMenu* submenu = nullptr);
    ~CMenuItem() override;

    const std::string& getTitle() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    bool isEnabled() const { return !(flags_ & kDisabled); }
    void setEnabled(bool state) { setFlag(kDisabled, !state); }
    bool isChecked() const { return (flags_ & kChecked) != 0; }
    void setChecked(bool state) { setFlag(kChecked, state); }
    bool isSeparator() const { return (flags_ & kSeparator) != 0; }
    void setIsSeparator(bool state) { setFlag(kSeparator, state); }
    // A separator can never be chosen, nor can a disabled entry.
    bool isSelectable() const { return isEnabled() && !isSeparator(); }

    COptionMenu* getSubmenu() const { return submenu_.get(); }
    void setSubmenu(COptionMenu* submenu);

private:
    void setFlag(int32_t flag, bool state) { flags_ = state ? (flags_ | flag) : (flags_ & ~flag); }

    std::string title_;
    int32_t flags_;
    SharedPointer<COptionMenu> submenu_;
};
