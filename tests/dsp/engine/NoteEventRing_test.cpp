// The note ring's drain when its indices no longer describe pending events, as a second producer
// that pushed from a stale write index leaves them: nothing between them is played, all notes go
// off, and the ring works on.
#include "dsp/engine/NoteEventRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

struct NoteEventRingProbe
{
    static void setIndices(NoteEventRing& ring, uint32_t write, uint32_t read)
    {
        ring.write_.store(write);
        ring.read_.store(read);
    }
};

TEST(NoteEventRing, CrossedIndicesAreNeverWalked)
{
    struct Case
    {
        uint32_t write;
        uint32_t read;
    };
    // The write index one behind the read index, far behind, and far ahead.
    const Case cases[] = {{99, 100}, {0, 1u << 31}, {NoteEventRing::kSize + 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "write " << c.write << " read " << c.read);
        NoteEventRing ring;
        NoteEventRingProbe::setIndices(ring, c.write, c.read);
        std::vector<NoteRingEntry> played;
        const auto play = [&](const NoteRingEntry& e)
        {
            // A drain that walks the gap would play billions of entries: stop it at once.
            if (played.size() > NoteEventRing::kSize) throw std::runtime_error("walked the gap");
            played.push_back(e);
        };
        ASSERT_NO_THROW(ring.drain(play));
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].key, -1);
        EXPECT_EQ(played[0].on, 0);
        EXPECT_EQ(ring.pending(), 0);

        played.clear();
        EXPECT_TRUE(ring.push(NoteRingEntry{60, 1, 100, 0}));
        ring.drain(play);
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].key, 60);
    }
}
