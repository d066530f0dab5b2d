// Tests of the locale-free number texts: reading follows strtod/strtol and writing follows
// printf's "%e", in the C locale, for ordinary and awkward inputs.
#include "params/TextWriter.h"
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

TEST(NumberText, ReadsLikeTheCLibrary)
{
    const char* const texts[] = {"5.000000e-01", "  -1.25", "+3",   "7abc",     "1e400", "-1e400",
                                 "1e-400",       "abc",     "",     "--1",      "0x10",  ".5",
                                 "1.",           "inf",     "-nan", "4.2E+01#", "\t\n2"};
    for (const char* text : texts)
    {
        const double expected = std::strtod(text, nullptr);
        const double got = platform::parseDouble(text);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << text;
        else if (std::string(text) == "0x10")
            EXPECT_EQ(got, 0.0) << text; // hexadecimal is not a format of the system's files
        else
            EXPECT_EQ(got, expected) << text;
    }
    const char* const integers[] = {
        "16",          " -3", "+7", "12x", "x", "", "99999999999999999999", "-99999999999999999999",
        "5.000000e-01"};
    for (const char* text : integers)
        EXPECT_EQ(platform::parseLong(text), std::strtol(text, nullptr, 10)) << text;
    EXPECT_EQ(platform::parseDouble(nullptr), 0.0);
}

TEST(NumberText, ScientificMatchesPrintfAndReadsBack)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> values = {0.0f,  0.5f,        1.0f,  -0.0f, 1.04f,
                                 1e-7f, 123456.789f, -2.5f, 1e30f, 0.3f};
    for (int i = 0; i < 2000; ++i) values.push_back(unit(random));
    for (float v : values)
    {
        char ours[64];
        TextWriter w(ours, sizeof ours);
        w.scientific(v);
        char theirs[64];
        std::snprintf(theirs, sizeof theirs, "%e", static_cast<double>(v));
        ASSERT_STREQ(ours, theirs);
        // Seven significant digits bring a float back within one part in 10^6.
        const float back = static_cast<float>(platform::parseDouble(ours));
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-6f);
    }
}
