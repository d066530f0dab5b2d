#include "presets/InstanceNotice.h"

#include "platform/FileSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
std::string modif(const TempFolder& folder)
{
    std::string bytes;
    platform::readFile(folder / "Modif", bytes);
    return bytes;
}
} // namespace

TEST(InstanceNotice, EachInstanceRescansOnceForEveryNoticeOfAnother)
{
    TempFolder folder;
    const std::string user = folder.path() + "/";
    InstanceNotice a, b;
    a.setUp(user, 17);
    b.setUp(user, 5);
    EXPECT_FALSE(a.poll());
    EXPECT_FALSE(platform::fileExists(folder / "Modif")); // polling creates nothing

    ASSERT_TRUE(a.post());
    EXPECT_EQ(modif(folder), "!NUM_INSTANCE_MOD#000017#\n!NUM_MODIF#1#\n");
    EXPECT_FALSE(a.poll()); // its own notice
    EXPECT_TRUE(b.poll());
    EXPECT_FALSE(b.poll());
    EXPECT_FALSE(a.poll());
    EXPECT_TRUE(platform::fileExists(folder / "Modif")); // still there for a late instance

    ASSERT_TRUE(b.post());
    EXPECT_EQ(InstanceNotice::countOf(modif(folder)), 2);
    EXPECT_TRUE(a.poll());
    EXPECT_FALSE(b.poll());
}

TEST(InstanceNotice, NoNoticeIsLostToAnInstanceThatPollsLate)
{
    TempFolder folder;
    const std::string user = folder.path() + "/";
    InstanceNotice a, b, late;
    a.setUp(user, 1);
    b.setUp(user, 2);
    late.setUp(user, 3);
    ASSERT_TRUE(a.post());
    // b posts without having polled a's notice: both a and b must still rescan once.
    ASSERT_TRUE(b.post());
    EXPECT_TRUE(a.poll());
    EXPECT_TRUE(b.poll());
    EXPECT_TRUE(late.poll());
    for (InstanceNotice* n : {&a, &b, &late}) EXPECT_FALSE(n->poll());

    // An instance set up now has scanned already: the notice present counts as seen.
    InstanceNotice fresh;
    fresh.setUp(user, 4);
    EXPECT_FALSE(fresh.poll());
}

TEST(InstanceNotice, ForeignAndBrokenFiles)
{
    TempFolder folder;
    const std::string user = folder.path() + "/";
    InstanceNotice a;
    a.setUp(user, 9);
    // A finished notice is no notice and is left alone.
    ASSERT_TRUE(platform::writeFileAtomically(folder / "Modif", "!removed#"));
    EXPECT_FALSE(a.poll());
    EXPECT_TRUE(platform::fileExists(folder / "Modif"));
    // A notice holding only its first token, or a damaged count, still reads as a notice.
    ASSERT_TRUE(platform::writeFileAtomically(folder / "Modif", "!NUM_INSTANCE_MOD"));
    EXPECT_TRUE(a.poll());
    EXPECT_EQ(InstanceNotice::countOf("!NUM_MODIF#-4#\n"), 0);
    EXPECT_EQ(InstanceNotice::countOf("!NUM_MODIF#zz#\n"), 0);
    ASSERT_TRUE(a.post());
    EXPECT_EQ(InstanceNotice::countOf(modif(folder)), 1);

    // Without a usable folder nothing is written and nothing is noticed.
    InstanceNotice nowhere;
    nowhere.setUp(folder.path() + "/missing/", 1);
    EXPECT_FALSE(nowhere.post());
    EXPECT_FALSE(nowhere.poll());
    InstanceNotice unset;
    EXPECT_FALSE(unset.post());
    EXPECT_FALSE(unset.poll());
}
