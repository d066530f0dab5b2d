// learn_state: gives the instrument of a saved Ardour session a controller map, as the project
// would hold it after the musician learned the controllers: the plug-in's state block in the
// session file gets the map's record after its saved sound (any record it had is replaced). The
// host check then reopens the session and moves the controller.
//
//   learn_state <session file> <vst3|lxvst> <controller>:<ParamId>...
//
// Each binding as the plug-in learns it: for VST 3 (the host maps controllers to parameters) any
// controller 0..129 (128 channel aftertouch, 129 pitch bend), one parameter each; for VST 2 the
// controllers its MIDI decoding leaves free, up to 16 parameters each.
//
// Ardour keeps the state in base64 in the plug-in's <chunk> element: for a Linux VST 2 plug-in
// the plug-in's own block, for a VST 3 plug-in its preset container (a header, the processor's
// and the controller's states, and a list of where each lies), whose processor part is changed
// and whose list is written anew. The session file is written to a temporary file and renamed.
#include "platform/FileSystem.h"
#include "synth/MidiLearn.h"
#include "synth/StateChunk.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool decodeBase64(const std::string& text, Bytes& out)
{
    uint32_t bits = 0;
    int32_t count = 0;
    for (char c : text)
    {
        if (c == '=' || c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        const char* at = std::strchr(kBase64, c);
        if (at == nullptr || c == '\0') return false;
        bits = (bits << 6) | static_cast<uint32_t>(at - kBase64);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            out.push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
        }
    }
    return true;
}

std::string encodeBase64(const Bytes& in)
{
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3)
    {
        const uint32_t n = (uint32_t{in[i]} << 16) |
                           (i + 1 < in.size() ? uint32_t{in[i + 1]} << 8 : 0) |
                           (i + 2 < in.size() ? uint32_t{in[i + 2]} : 0);
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += i + 1 < in.size() ? kBase64[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kBase64[n & 63] : '=';
    }
    return out;
}

template <typename T>
T readAt(const Bytes& b, size_t at)
{
    T v{};
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

template <typename T>
void append(Bytes& b, T v)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + sizeof v);
}

// The plug-in's own block with the map's record after the saved sound.
bool withMap(const Bytes& block, const Bytes& record, Bytes& out)
{
    if (block.size() < StateChunk::kBytes || !StateChunk::isValid(block.data(), StateChunk::kBytes))
        return false;
    out.assign(block.begin(), block.begin() + StateChunk::kBytes);
    out.insert(out.end(), record.begin(), record.end());
    return true;
}

// A VST 3 preset container: "VST3", a version, the class id (32 characters), the offset of the
// chunk list; the list is "List", a count, and per chunk its id, offset and size.
bool containerWithMap(const Bytes& in, const Bytes& record, Bytes& out)
{
    constexpr size_t kHeader = 48;
    constexpr size_t kListOffsetAt = 40;
    if (in.size() < kHeader || std::memcmp(in.data(), "VST3", 4) != 0) return false;
    const auto list = static_cast<size_t>(readAt<int64_t>(in, kListOffsetAt));
    if (list + 8 > in.size() || std::memcmp(in.data() + list, "List", 4) != 0) return false;
    const int32_t count = readAt<int32_t>(in, list + 4);
    if (count < 0 || list + 8 + size_t(count) * 20 > in.size()) return false;
    out.assign(in.begin(), in.begin() + kHeader);
    Bytes entries;
    bool found = false;
    for (int32_t k = 0; k < count; ++k)
    {
        const size_t e = list + 8 + size_t(k) * 20;
        const auto offset = static_cast<size_t>(readAt<int64_t>(in, e + 4));
        const auto size = static_cast<size_t>(readAt<int64_t>(in, e + 12));
        if (offset + size > in.size()) return false;
        Bytes data(in.begin() + static_cast<long>(offset),
                   in.begin() + static_cast<long>(offset + size));
        if (std::memcmp(in.data() + e, "Comp", 4) == 0)
        {
            Bytes changed;
            if (!withMap(data, record, changed)) return false;
            data = changed;
            found = true;
        }
        entries.insert(entries.end(), in.begin() + static_cast<long>(e),
                       in.begin() + static_cast<long>(e + 4));
        append<int64_t>(entries, static_cast<int64_t>(out.size()));
        append<int64_t>(entries, static_cast<int64_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    const auto listAt = static_cast<int64_t>(out.size());
    std::memcpy(out.data() + kListOffsetAt, &listAt, sizeof listAt);
    out.insert(out.end(), {'L', 'i', 's', 't'});
    append<int32_t>(out, count);
    out.insert(out.end(), entries.begin(), entries.end());
    return found;
}

int fail(const char* why)
{
    std::fprintf(stderr, "learn_state: %s\n", why);
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return fail("usage: learn_state <session file> <vst3|lxvst> <controller>:<id>...");
    const std::string path = argv[1];
    const std::string kind = argv[2];
    MidiLearn map(kind == "vst3" ? MidiLearn::Kind::HostMapped : MidiLearn::Kind::DecodedMidi);
    for (int i = 3; i < argc; ++i)
    {
        int cc = -1;
        int id = -1;
        char end = 0;
        if (std::sscanf(argv[i], "%d:%d%c", &cc, &id, &end) != 2)
            return fail("a binding is <controller>:<ParamId>");
        if (map.bind(id, cc) != MidiLearn::BindResult::Bound || map.boundCount() != i - 2)
            return fail("a parameter or controller that cannot be learned");
    }
    Bytes record(StateChunk::kMaxLearnBytes);
    record.resize(StateChunk::writeLearnRecord(map, record.data()));

    std::string session;
    if (!platform::readFile(path, session)) return fail("cannot read the session file");
    const size_t open = session.find("<chunk");
    const size_t start = open == std::string::npos ? open : session.find('>', open);
    const size_t end = start == std::string::npos ? start : session.find("</chunk>", start);
    if (end == std::string::npos) return fail("the session holds no plug-in state");
    Bytes block;
    if (!decodeBase64(session.substr(start + 1, end - start - 1), block))
        return fail("the plug-in state is not base64");
    Bytes changed;
    const bool ok =
        kind == "vst3" ? containerWithMap(block, record, changed) : withMap(block, record, changed);
    if (!ok) return fail("the plug-in state is not one of this instrument's");
    session.replace(start + 1, end - start - 1, encodeBase64(changed));
    if (!platform::writeFileAtomically(path, session)) return fail("cannot write the session file");
    std::printf("%d binding(s) learned; state %zu -> %zu bytes\n", map.boundCount(), block.size(),
                changed.size());
    return 0;
}
