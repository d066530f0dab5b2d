#include "formats/vst3/HostState.h"

#include "synth/CTavorSorrel.h"
#include "synth/StateChunk.h"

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

bool readBigEndian(IBStream* stream, uint32_t& value)
{
    unsigned char b[4];
    if (!readExactly(stream, b, 4)) return false;
    value = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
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

// The VST 2 state inside a "VstW" wrapper: the size of the wrapped part, a version, a bypass
// flag, the bank header, then the chunk's size and bytes.
bool readWrapped(IBStream* stream, std::vector<unsigned char>& block)
{
    constexpr uint32_t kFixed = 4 + 4 + kWrappedBankHeaderBytes + 4;
    uint32_t wrapped = 0;
    if (!readBigEndian(stream, wrapped) || wrapped < kFixed || wrapped > kMaxStateBytes)
        return false;
    int64 start = -1;
    if (stream->tell(&start) != kResultOk) start = -1;
    uint32_t version = 0;
    uint32_t bypass = 0;
    uint32_t size = 0;
    if (!readBigEndian(stream, version) || !readBigEndian(stream, bypass) ||
        !skip(stream, kWrappedBankHeaderBytes) || !readBigEndian(stream, size) ||
        size > wrapped - kFixed)
        return false;
    block.resize(size);
    if (size > 0 && !readExactly(stream, block.data(), size)) return false;
    // Whatever follows inside the wrapped part is skipped; the stream never moves backwards.
    if (start >= 0 && size < wrapped - kFixed)
        stream->seek(start + static_cast<int64>(wrapped), IBStream::kIBSeekSet, nullptr);
    return true;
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
    if (!readExactly(stream, head, 4)) return false;
    const uint32_t tag =
        (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) | (uint32_t{head[2]} << 8) | head[3];
    if (tag == kWrappedStateTag) return readWrapped(stream, block);

    // The own state: exactly one saved-state block.
    block.resize(StateChunk::kBytes);
    std::copy(head, head + 4, block.begin());
    return readExactly(stream, block.data() + 4, static_cast<uint32_t>(StateChunk::kBytes - 4));
}

bool restoreHostState(IBStream* stream, CTavorSorrel& synth)
{
    std::vector<unsigned char> block;
    if (!readHostState(stream, block) || block.empty()) return false;
    return synth.setChunk(block.data(), static_cast<int32_t>(block.size()), false) != 0;
}
} // namespace marlow
