// The text fields of the messages between processor and controller.
#include "formats/vst3/Messages.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <string>

using marlow::FieldReader;
using marlow::FieldWriter;

TEST(MessageFields, ReadsFieldsAndRefusesMalformedTexts)
{
    {
        FieldReader r("12#5.000000e-01#32");
        int64_t id = 0, mouse = 0;
        double value = 0.0;
        ASSERT_TRUE(r.nextInt(id) && r.nextFloat(value) && r.restInt(mouse));
        EXPECT_EQ(id, 12);
        EXPECT_EQ(value, 0.5);
        EXPECT_EQ(mouse, 32);
    }
    {
        // A missing "#": the field and everything after it fail.
        FieldReader r("12#5.000000e-01");
        int64_t id = 0, mouse = 0;
        double value = 0.0;
        EXPECT_TRUE(r.nextInt(id));
        EXPECT_FALSE(r.nextFloat(value));
        EXPECT_FALSE(r.restInt(mouse));
    }
    {
        // 31 characters still form a field, 32 do not.
        const std::string ok = std::string(30, '0') + "7#";
        const std::string tooLong = std::string(31, '0') + "7#";
        int64_t v = 0;
        FieldReader a(ok.c_str());
        EXPECT_TRUE(a.nextInt(v));
        EXPECT_EQ(v, 7);
        FieldReader b(tooLong.c_str());
        EXPECT_FALSE(b.nextInt(v));
    }
    {
        // An empty field reads 0; text reads as far as it is a number.
        FieldReader r("#x#-3abc#");
        int64_t a = 1, b = 1, c = 0;
        ASSERT_TRUE(r.nextInt(a) && r.nextInt(b) && r.nextInt(c));
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(c, -3);
    }
}

TEST(MessageFields, WritesWithThePointWhateverTheLocale)
{
    CommaLocale comma;
    FieldWriter w;
    w.addInt(12);
    w.addExp(0.15);
    w.addFixed(0.25);
    w.addInt(-1, false);
    EXPECT_STREQ(w.text(), "12#1.500000e-01#0.250000#-1");
    FieldReader r(w.text());
    int64_t i = 0;
    double e = 0.0, f = 0.0;
    ASSERT_TRUE(r.nextInt(i) && r.nextFloat(e) && r.nextFloat(f));
    EXPECT_EQ(e, 0.15);
    EXPECT_EQ(f, 0.25);

    // A text that does not fit is cut at a field and marked, never overrun.
    FieldWriter full;
    for (int k = 0; k < 1000; ++k) full.addExp(1.0);
    EXPECT_TRUE(full.overflowed());
    EXPECT_LT(std::string(full.text()).size(), marlow::msg::kMaxTextBytes);
}
