#include "formats/vst3/HostState.h"

#include "formats/vst3/MarlowIds.h"

#include "synth/CTavorSorrel.h"
#include "synth/StateChunk.h"

#include <algorithm>
#include <cstring>

namespace marlow
{
using namespace Steinberg;

namespace
{
bool readExactly(IBStream* stream, void* out, uint32_t size)
{
    auto* bytes = static_cast<unsigned char*>(out);
    uint32_t done = 0;
    while (done < size)
    {
        int32 got = 0;
        const int32 want = static_cast<int32>(size - done);
        if (stream->read(bytes + done, want, &got) != kResultOk || got <= 0 || got > want)
            return false;
        done += static_cast<uint32_t>(got);
    }
    return true;
}

// Reads up to `size` bytes; answers how many the stream had.
size_t readAvailable(IBStream* stream, unsigned char* out, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        int32 got = 0;
        const auto want = static_cast<int32>(size - done);
        if (stream->read(out + done, want, &got) != kResultOk || got <= 0 || got > want) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// The big-endian number of four bytes (a tag's text gives the tag).
uint32_t bigEndian(const void* bytes)
{
    const auto* b = static_cast<const unsigned char*>(bytes);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

bool readBigEndian(IBStream* stream, uint32_t& value)
{
    unsigned char b[4];
    if (!readExactly(stream, b, 4)) return false;
    value = bigEndian(b);
    return true;
}

bool skip(IBStream* stream, uint32_t size)
{
    unsigned char scratch[256];
    while (size > 0)
    {
        const uint32_t n = size < sizeof scratch ? size : static_cast<uint32_t>(sizeof scratch);
        if (!readExactly(stream, scratch, n)) return false;
        size -= n;
    }
    return true;
}

// The VST 2 chunk bank after its "CcnK" tag: the bank's size, "FBCh", a version, the plug-in's id
// (Quillon's, or the state is another plug-in's), its version, the program count, the current
// program and reserved bytes, then the chunk's size and bytes.
bool readBank(IBStream* stream, std::vector<unsigned char>& block)
{
    unsigned char bank[kWrappedBankHeaderBytes - 4];
    if (!readExactly(stream, bank, sizeof bank)) return false;
    uint32_t size = 0;
    if (bigEndian(bank + 4) != bigEndian("FBCh") || bigEndian(bank + 12) != kVst2UniqueId ||
        !readBigEndian(stream, size) || size > kMaxStateBytes)
        return false;
    block.resize(size);
    return size == 0 || readExactly(stream, block.data(), size);
}

// The VST 2 plug-in's state as a host hands it to this plug-in in its place (after the "VstW" tag):
// the size of the wrapper's header, the header (a version and a bypass flag, both unused), then the
// chunk bank.
bool readWrapped(IBStream* stream, std::vector<unsigned char>& block)
{
    constexpr uint32_t kWrapperHeaderBytes = 8;
    uint32_t header = 0;
    uint32_t tag = 0;
    if (!readBigEndian(stream, header) || header < kWrapperHeaderBytes || header > kMaxStateBytes ||
        !skip(stream, header) || !readBigEndian(stream, tag) || tag != kBankTag)
        return false;
    return readBank(stream, block);
}
} // namespace

bool writeHostState(IBStream* stream, CTavorSorrel& synth)
{
    if (stream == nullptr) return false;
    void* data = nullptr;
    const int32_t size = synth.getChunk(&data, false);
    if (size <= 0 || data == nullptr) return false;
    int32 written = 0;
    return stream->write(data, size, &written) == kResultOk && written == size;
}

bool readHostState(IBStream* stream, std::vector<unsigned char>& block)
{
    block.clear();
    if (stream == nullptr) return false;
    unsigned char head[4];
    // A state with no byte carries no block: read, and empty.
    const size_t headBytes = readAvailable(stream, head, sizeof head);
    if (headBytes == 0) return true;
    if (headBytes < sizeof head) return false;
    if (bigEndian(head) == kWrappedStateTag) return readWrapped(stream, block);
    // Some hosts hand the VST 2 plug-in's bank without the wrapper's header.
    if (bigEndian(head) == kBankTag) return readBank(stream, block);

    // The own state: one saved-state block, then the controller map's record when the state has
    // one (a state saved before the map was kept ends with the block). A host may keep more after
    // the state in the same stream, so the record is read by the length its header gives.
    block.resize(StateChunk::kBytes);
    std::copy(head, head + 4, block.begin());
    if (!readExactly(stream, block.data() + 4, static_cast<uint32_t>(StateChunk::kBytes - 4)))
        return false;
    unsigned char learn[StateChunk::kLearnHeaderBytes];
    const size_t got = readAvailable(stream, learn, sizeof learn);
    uint32_t learnTag = 0;
    uint32_t count = 0;
    std::memcpy(&learnTag, learn, sizeof learnTag);
    std::memcpy(&count, learn + 8, sizeof count);
    if (got < sizeof learn || learnTag != StateChunk::kLearnTag) return true;
    const size_t entries =
        std::min<size_t>(
            count, (StateChunk::kMaxLearnBytes - sizeof learn) / StateChunk::kLearnEntryBytes + 1) *
        StateChunk::kLearnEntryBytes;
    block.insert(block.end(), learn, learn + sizeof learn);
    const size_t start = block.size();
    block.resize(start + entries);
    block.resize(start + readAvailable(stream, block.data() + start, entries));
    return true;
}

bool restoreHostState(IBStream* stream, CTavorSorrel& synth)
{
    std::vector<unsigned char> block;
    if (!readHostState(stream, block)) return false;
    if (block.empty())
    {
        synth.loadStartupState();
        return true;
    }
    return synth.setChunk(block.data(), static_cast<int32_t>(block.size()), false) != 0;
}
} // namespace marlow
