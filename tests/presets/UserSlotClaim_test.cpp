#include "presets/UserSlotClaim.h"

#include "platform/FileSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

TEST(UserSlotClaim, TakesTheFirstFreeNumberWithoutTouchingExistingData)
{
    TempFolder folder;
    const std::string user = folder.path() + "/";
    EXPECT_EQ(UserSlotClaim::fileName(7, ".inf"), "preset0007.inf");
    EXPECT_EQ(UserSlotClaim::fileName(12345, ".prt"), "preset12345.prt");
    // 1001 is taken; 1002 counts as free but still holds a data file, which must survive.
    ASSERT_TRUE(platform::writeFileAtomically(folder / "preset1002.prt", "sound"));
    const int32_t n = UserSlotClaim::claim(user, [](int32_t k) { return k != 1001; });
    EXPECT_EQ(n, 1003);
    EXPECT_TRUE(platform::fileExists(folder / "preset1003.prt"));
    std::string bytes;
    ASSERT_TRUE(platform::readFile(folder / "preset1002.prt", bytes));
    EXPECT_EQ(bytes, "sound");
    // The claimed number is no longer free for the next claim.
    EXPECT_EQ(UserSlotClaim::claim(user, {}), 1001);
    EXPECT_EQ(UserSlotClaim::claim(user, {}), 1004);
    EXPECT_EQ(UserSlotClaim::claim(folder.path() + "/missing/", {}), -1);
    EXPECT_EQ(UserSlotClaim::claim("", {}), -1);
}

TEST(UserSlotClaim, RacingClaimsNeverShareANumber)
{
    TempFolder folder;
    const std::string user = folder.path() + "/";
    constexpr int kThreads = 8;
    constexpr int kClaims = 20;
    std::vector<std::vector<int32_t>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Every thread sees the same "free" answer, as instances that scanned the folder
                // at the same moment do.
                for (int k = 0; k < kClaims; ++k)
                    got[t].push_back(UserSlotClaim::claim(user, [](int32_t) { return true; }));
            });
    for (std::thread& t : threads) t.join();
    std::set<int32_t> all;
    size_t count = 0;
    for (const auto& g : got)
        for (int32_t n : g)
        {
            EXPECT_GE(n, 1001);
            all.insert(n);
            ++count;
        }
    EXPECT_EQ(all.size(), count);
    EXPECT_EQ(*all.rbegin(), 1000 + kThreads * kClaims);
}
