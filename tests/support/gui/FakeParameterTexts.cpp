#include "support/gui/FakeParameterTexts.h"

const char* FakeParameterTexts::answer(const std::string& text)
{
    buffer_ = text;
    return buffer_.c_str();
}

float FakeParameterTexts::getParameter(int32_t tag)
{
    return parameters_[tag].value;
}

const char* FakeParameterTexts::getParameterName(int32_t tag, int32_t)
{
    return answer(parameters_[tag].name);
}

const char* FakeParameterTexts::getParameterDisplay(int32_t tag)
{
    ++displayQueries;
    return answer(parameters_[tag].display);
}

const char* FakeParameterTexts::getParameterUnit(int32_t tag)
{
    return answer(parameters_[tag].unit);
}
