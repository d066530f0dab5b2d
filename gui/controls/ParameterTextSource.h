// ParameterTextSource: what the text controls need to ask the plug-in side about a parameter: its
// value, name, display text and unit. The editor's route to the plug-in answers these (the same
// operations with the same arguments); tests answer them with a fake.
//
// Texts answered by pointer belong to the plug-in side and stay valid only until its next text
// query; callers copy them at once. A null text counts as empty.
#pragma once

#include <cstdint>

class ParameterTextSource
{
public:
    virtual ~ParameterTextSource() = default;

    virtual float getParameter(int32_t tag) = 0;
    // The second argument is not used.
    virtual const char* getParameterName(int32_t tag, int32_t unused) = 0;
    virtual const char* getParameterDisplay(int32_t tag) = 0;
    virtual const char* getParameterUnit(int32_t tag) = 0;
};
