// The module as a host sees it: the factory, its three classes and the compatibility record.
#include "support/vst3/Vst3TestHost.h"

#include "formats/vst3/sdk/IPluginCompatibility.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vst3test;

namespace
{
// Formats a class id in the SDK's FUID string form, so it can be compared with the 32-digit hex
// text in the table below.
std::string hex(const TUID cid)
{
    FUID::String text;
    FUID::fromTUID(cid).toString(text);
    return text;
}
} // namespace

TEST(MarlowFactory, OneFactoryWithThreeClassesInOrder)
{
    // The module is shared by every test, so a failed load reports the module's error text instead
    // of going on with a null factory.
    ASSERT_TRUE(PluginModule::instance().loaded()) << PluginModule::instance().error();
    IPluginFactory* first = PluginModule::instance().factory();
    IPluginFactory* second = PluginModule::instance().factory();
    ASSERT_NE(first, nullptr);
    // Both calls must return the one factory object, not a new one for each call.
    EXPECT_EQ(first, second);
    // Two references now: releasing one leaves the factory alive.
    EXPECT_EQ(second->release(), 1u);

    PFactoryInfo info{};
    ASSERT_EQ(first->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "TAVOR-works");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(first->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)),
              kResultOk);
    struct Expected
    {
        const char* category;
        const char* name;
        uint32 flags;
        const char* id;
    };
    // Row order matters: getClassInfo2(i) must match row i, with the processor first, then the
    // controller, then the compatibility class. Only the processor carries class flag 1.
    const Expected expected[] = {
        {"Audio Module Class", "Quillon", 1, "F228AC0C89CF4CA48A66DED94472852F"},
        {"Component Controller Class", "QuillonController", 0, "48E6C8FD10CF4EB59F5FDC20C1B57251"},
        {"Plugin Compatibility Class", "Quillon", 0, "8F08221B8D21478BBEB9475B61CA8582"},
    };
    ASSERT_EQ(factory2->countClasses(), 3);
    for (int32 i = 0; i < 3; ++i)
    {
        PClassInfo2 c{};
        ASSERT_EQ(factory2->getClassInfo2(i, &c), kResultOk);
        EXPECT_STREQ(c.category, expected[i].category);
        EXPECT_STREQ(c.name, expected[i].name);
        EXPECT_EQ(c.classFlags, expected[i].flags);
        EXPECT_EQ(hex(c.cid), expected[i].id);
        EXPECT_EQ(c.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ(c.subCategories, "Instrument");
        EXPECT_STREQ(c.version, "1.0.1.1");
        EXPECT_STREQ(c.sdkVersion, "VST 3.7.8");
    }
    PClassInfo2 outside{};
    // Index 3 is one past the last class, so it must be refused and not read past the table.
    EXPECT_NE(factory2->getClassInfo2(3, &outside), kResultOk);
    factory2->release();

    // An unknown class id creates nothing.
    void* none = nullptr;
    TUID unknown = {};
    EXPECT_NE(first->createInstance(unknown, FUnknown::iid, &none), kResultOk);
    EXPECT_EQ(none, nullptr);
    // Drops the reference from the first factory() call; the second was released above.
    first->release();
}

TEST(MarlowFactory, CompatibilityRecordNamesTheVst2PluginsId)
{
    IPluginFactory* factory = PluginModule::instance().factory();
    ASSERT_NE(factory, nullptr);
    // The same id as the third table row, built from four 32-bit words.
    const FUID cid(0x8F08221B, 0x8D21478B, 0xBEB9475B, 0x61CA8582);
    TUID tuid;
    cid.toTUID(tuid);
    IPluginCompatibility* compat = nullptr;
    ASSERT_EQ(
        factory->createInstance(tuid, IPluginCompatibility::iid, reinterpret_cast<void**>(&compat)),
        kResultOk);
    ASSERT_NE(compat, nullptr);
    // owned takes the new stream without adding a reference, so the stream is released when it
    // goes out of scope.
    auto stream = owned(new MemoryStream());
    ASSERT_EQ(compat->getCompatibilityJSON(stream), kResultOk);
    // The whole stream content is taken as the JSON text, so any extra byte the plug-in wrote
    // makes the comparison fail.
    const std::string json(stream->getData(), static_cast<size_t>(stream->getSize()));
    // "VST", the unique id 'Qz5w' and "quillon" padded with zero bytes to nine.
    EXPECT_EQ(json, "[{\"New\":\"F228AC0C89CF4CA48A66DED94472852F\",\"Old\":"
                    "[\"565354517A35777175696C6C6F6E0000\"]}]");
    EXPECT_EQ(json.size(), 87u);
    compat->release();
    // Releases the reference that factory() added for this test.
    factory->release();
}
