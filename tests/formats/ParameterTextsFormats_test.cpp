// A parameter's text as the musician reads it in both built plug-ins, Quillon.so and Marlow.vst3,
// loaded as a host loads them: the editor's value pop-up (the editor functions' display text) and
// the host's own text of the value (Quillon: effGetParamDisplay; Marlow: the controller's
// getParamStringByValue).
#include "support/BuiltPluginInstances.h"

#include "params/ParamIds.h"

#include <gtest/gtest.h>

#include <string>

using namespace builtplugins;

namespace
{
constexpr ParamId kChorusType = 200;

std::string trimmed(const char* text)
{
    std::string s(text ? text : "");
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The host's text of the chorus type's current value (Quillon) or of `value` (Marlow).
std::string hostText(Instance& in, float value)
{
    if (auto* quillon = dynamic_cast<QuillonInstance*>(&in))
    {
        char text[64] = "";
        quillon->fx.call(vst2::effGetParamDisplay, kChorusType, 0, text);
        return trimmed(text);
    }
    auto& marlow = dynamic_cast<MarlowInstance&>(in);
    Steinberg::Vst::String128 text{};
    if (marlow.pair.controller->getParamStringByValue(kChorusType, value, text) !=
        Steinberg::kResultOk)
        return "?";
    std::string out;
    for (int i = 0; text[i] != 0; ++i) out += static_cast<char>(text[i]);
    return out;
}
} // namespace

// The chorus type names the thirds of its range: "Chorus 1" below 1/3, "Chorus 2" below 2/3,
// "Chorus 3" from there on.
TEST(ParameterTextsFormats, TheChorusTypeReadsItsThreeNamesInBothPlugins)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = {{0.2f, "Chorus 1"}, {0.5f, "Chorus 2"}, {0.8f, "Chorus 3"}};
    for (const Plugin& p : bothPlugins())
    {
        SCOPED_TRACE(p.name);
        std::unique_ptr<Instance> in = p.open();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.value);
            in->editor().setParameter(kChorusType, c.value);
            in->tick();
            EXPECT_EQ(trimmed(in->editor().getParameterDisplay(kChorusType)), c.text);
            EXPECT_EQ(hostText(*in, c.value), c.text);
        }
    }
}
