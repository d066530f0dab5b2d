// A fake plug-in side for the text controls: parameters by tag with a value, name, display text
// and unit. Like the plug-in, it answers every text in one buffer that the next text query
// overwrites, so a control that keeps such a pointer instead of copying shows the wrong text.
#pragma once

#include <map>
#include <string>

#include "gui/controls/ParameterTextSource.h"

class FakeParameterTexts : public ParameterTextSource
{
public:
    struct Parameter
    {
        float value = 0.0f;
        std::string name = "DEFAULT";
        std::string display = "-";
        std::string unit;
    };

    Parameter& operator[](int32_t tag) { return parameters_[tag]; }

    float getParameter(int32_t tag) override;
    const char* getParameterName(int32_t tag, int32_t unused) override;
    const char* getParameterDisplay(int32_t tag) override;
    const char* getParameterUnit(int32_t tag) override;

    int displayQueries = 0;

private:
    const char* answer(const std::string& text);

    std::map<int32_t, Parameter> parameters_;
    std::string buffer_;
};
