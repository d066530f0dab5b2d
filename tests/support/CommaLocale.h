// CommaLocale: switches the calling thread to an installed locale that writes a decimal comma,
// for as long as the object lives (the process locale is never changed). `available()` is false
// when no such locale is installed; tests then skip.
#pragma once

#include <locale.h>

class CommaLocale
{
public:
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"})
            if ((locale_ = newlocale(LC_ALL_MASK, name, nullptr)) != nullptr) break;
        if (locale_ != nullptr) previous_ = uselocale(locale_);
    }
    ~CommaLocale()
    {
        if (locale_ == nullptr) return;
        uselocale(previous_);
        freelocale(locale_);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool available() const { return locale_ != nullptr; }

private:
    locale_t locale_ = nullptr;
    locale_t previous_ = nullptr;
};
