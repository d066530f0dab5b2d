#include "platform/ZeroedPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// The process's resident memory in kB.
double residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr);
    return -1.0;
}
} // namespace

// The memory reads as zeros, takes writes over its whole length, and takes resident memory only
// where it is written (not checked under the address sanitizer, which gives calloc memory).
TEST(ZeroedPages, ZerosThatHoldMemoryOnlyWhereWritten)
{
    constexpr size_t kBytes = size_t(64) << 20;
    EXPECT_EQ(platform::allocateZeroedPages(0), nullptr);
    const double before = residentKb();
    auto* bytes = static_cast<uint8_t*>(platform::allocateZeroedPages(kBytes));
    ASSERT_NE(bytes, nullptr);
    uint64_t sum = 0;
    for (size_t i = 0; i < kBytes; i += 4096 * 64) sum += bytes[i];
    EXPECT_EQ(sum, 0u);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(residentKb() - before, 8 * 1024) << "64 MB allocated and only read";
#endif
    for (size_t i = 0; i < kBytes; i += 4096) bytes[i] = 1;
    bytes[kBytes - 1] = 2;
    EXPECT_GT(residentKb() - before, 60 * 1024) << "every page written";
    platform::freeZeroedPages(bytes, kBytes);
    platform::freeZeroedPages(nullptr, kBytes);
}

// Pages asked for at once are all resident when the call returns, zeros, so that no later write
// takes a page fault.
TEST(ZeroedPages, PagesTakenAtOnceAreResidentBeforeAnyWrite)
{
    constexpr size_t kBytes = size_t(64) << 20;
    EXPECT_EQ(platform::allocateZeroedPages(0, platform::Pages::Taken), nullptr);
    const double before = residentKb();
    auto* bytes =
        static_cast<uint8_t*>(platform::allocateZeroedPages(kBytes, platform::Pages::Taken));
    ASSERT_NE(bytes, nullptr);
    EXPECT_GT(residentKb() - before, 60 * 1024) << "64 MB taken at once";
    uint64_t sum = 0;
    for (size_t i = 0; i < kBytes; i += 4096) sum += bytes[i];
    EXPECT_EQ(sum + bytes[kBytes - 1], 0u);
    platform::freeZeroedPages(bytes, kBytes);
}
