#include "platform/FreedMemory.h"

#include "bench/support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Once a block of 24 MB has been freed, the C allocator serves blocks of 1 MB from its heap; freed
// in the middle of it (a block made after them stays), they stay resident until they are given
// back.
TEST(FreedMemory, FreedBlocksInTheMiddleOfTheHeapGoBackToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own pages";
#else
    void* volatile large = std::malloc(size_t(24) << 20);
    std::free(large);
    constexpr int kBlocks = 24;
    constexpr size_t kBlock = size_t(1) << 20;
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i)
    {
        blocks.push_back(std::malloc(kBlock));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 1, kBlock);
    }
    void* volatile after = std::malloc(64);
    const double held = memorybench::residentKb();
    for (void* b : blocks) std::free(b);
    const double freed = memorybench::residentKb();
    platform::returnFreedMemory();
    const double returned = memorybench::residentKb();
    std::free(after);
    EXPECT_GT(held - freed, -1024.0);
    EXPECT_GT(freed - returned, 16 * 1024.0)
        << "24 MB freed in the heap: resident " << held << " kB, then " << freed << " kB, then "
        << returned << " kB";
#endif
}
