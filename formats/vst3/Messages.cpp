/*
 * Wraps the host's messages for the processor and controller link. send allocates a message from
 * the component, names it and lets a lambda fill one attribute keyed by the same id. It then sends
 * the message and releases it. The read functions fetch that attribute back with null, size and
 * NUL checks. FieldReader walks a "#"-separated text in place; FieldWriter builds one in a fixed
 * buffer through TextWriter and stops at the first piece that does not fit.
 */
#include "formats/vst3/Messages.h"

#include "pluginterfaces/vst/ivstattributes.h"
#include "public.sdk/source/vst/vstcomponentbase.h"

#include "params/TextWriter.h"
#include "platform/NumberText.h"

#include <cstring>

namespace marlow
{
using namespace Steinberg;
using namespace Steinberg::Vst;

bool isMessage(IMessage* message, const char* id)
{
    // A null message or a message without an id gives false.
    const char* got = message != nullptr ? message->getMessageID() : nullptr;
    return got != nullptr && std::strcmp(got, id) == 0;
}

namespace
{
template <typename Fill>
bool send(const ComponentBase& from, const char* id, Fill fill)
{
    IMessage* message = from.allocateMessage();
    if (message == nullptr) return false;
    message->setMessageID(id);
    bool sent = false;
    // Nothing is sent when the attributes are missing or filling one fails; the message is
    // released on every path past allocation.
    if (IAttributeList* a = message->getAttributes(); a != nullptr && fill(*a) == kResultOk)
        sent = from.sendMessage(message) == kResultOk;
    message->release();
    return sent;
}
} // namespace

bool sendInt(const ComponentBase& from, const char* id, int64_t value)
{
    return send(from, id, [&](IAttributeList& a) { return a.setInt(id, value); });
}

bool sendData(const ComponentBase& from, const char* id, const void* data, uint32_t size)
{
    return send(from, id, [&](IAttributeList& a) { return a.setBinary(id, data, size); });
}

bool sendText(const ComponentBase& from, const char* id, const char* text)
{
    // The length counts the NUL, so a text of at most 4095 characters fits the 4096-byte limit.
    const size_t length = std::strlen(text) + 1;
    if (length > msg::kMaxTextBytes) return false;
    return sendData(from, id, text, static_cast<uint32_t>(length));
}

bool sendTextMessage(const ComponentBase& from, const char* text)
{
    TChar wide[256] = {};
    // At most 255 units are copied, so wide[255] stays the terminator. Each byte is masked to 7
    // bits: 0xE9 becomes 0x69.
    for (size_t i = 0; i < 255 && text[i] != 0; ++i)
        wide[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]) & 0x7F);
    return send(from, "TextMessage", [&](IAttributeList& a) { return a.setString("Text", wide); });
}

bool readInt(IMessage* message, const char* id, int64_t& value)
{
    IAttributeList* a = message != nullptr ? message->getAttributes() : nullptr;
    int64 v = 0;
    if (a == nullptr || a->getInt(id, v) != kResultOk) return false;
    value = v;
    return true;
}

bool readData(IMessage* message, const char* id, const void*& data, uint32_t& size)
{
    IAttributeList* a = message != nullptr ? message->getAttributes() : nullptr;
    data = nullptr;
    size = 0;
    uint32 n = 0;
    const void* d = nullptr;
    if (a == nullptr || a->getBinary(id, d, n) != kResultOk) return false;
    // A null block is accepted only with size 0, as an empty payload.
    if (d == nullptr && n != 0) return false;
    data = d;
    size = n;
    return true;
}

bool readText(IMessage* message, const char* id, char* out, size_t capacity)
{
    const void* data = nullptr;
    uint32_t size = 0;
    if (capacity == 0 || !readData(message, id, data, size) || size == 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    // The NUL must lie inside the block, and bytes after the first NUL are dropped. For example,
    // "12#" plus its NUL needs a capacity of 4.
    const void* nul = std::memchr(bytes, 0, size);
    if (nul == nullptr) return false;
    const size_t length = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
    if (length + 1 > capacity) return false;
    std::memcpy(out, bytes, length + 1);
    return true;
}

bool FieldReader::nextField(char* out)
{
    if (!ok_) return false;
    const char* hash = std::strchr(p_, '#');
    // A field of 32 characters or more, or a missing "#", sets ok_ false for good. `out` must hold
    // kMaxFieldChars + 1 bytes.
    if (hash == nullptr || static_cast<size_t>(hash - p_) > msg::kMaxFieldChars)
    {
        ok_ = false;
        return false;
    }
    const size_t n = static_cast<size_t>(hash - p_);
    std::memcpy(out, p_, n);
    out[n] = 0;
    p_ = hash + 1;
    return true;
}

bool FieldReader::nextInt(int64_t& value)
{
    char field[msg::kMaxFieldChars + 1];
    if (!nextField(field)) return false;
    value = platform::parseLong(field);
    return true;
}

bool FieldReader::nextFloat(double& value)
{
    char field[msg::kMaxFieldChars + 1];
    if (!nextField(field)) return false;
    // The sender writes a '.' decimal point whatever the host's locale.
    value = platform::parseDouble(field);
    return true;
}

bool FieldReader::restInt(int64_t& value)
{
    if (!ok_) return false;
    // Takes all the remaining text up to the NUL, without the field length limit. It leaves p_ on
    // the NUL, so a later nextField finds no "#" and fails.
    value = platform::parseLong(p_);
    p_ += std::strlen(p_);
    return true;
}

void FieldWriter::append(const char* piece, size_t n)
{
    // The + 1 reserves room for the NUL. Once overflowed, every later piece is dropped too, so the
    // text ends with the last whole piece that fitted.
    if (overflowed_ || length_ + n + 1 > sizeof text_)
    {
        overflowed_ = true;
        return;
    }
    std::memcpy(text_ + length_, piece, n);
    length_ += n;
    text_[length_] = 0;
}

void FieldWriter::addInt(int64_t value, bool hash)
{
    // Each piece, with its "#", is formatted in a local buffer and appended whole, so a field is
    // never cut in the middle.
    char piece[32];
    TextWriter w(piece, sizeof piece);
    w.integer(static_cast<long>(value));
    if (hash) w.character('#');
    append(piece, w.length());
}

void FieldWriter::addExp(double value, bool hash)
{
    char piece[48];
    TextWriter w(piece, sizeof piece);
    // Six digits after the point in scientific form; addFixed below writes six decimals in fixed
    // form.
    w.scientific(value, 6);
    if (hash) w.character('#');
    append(piece, w.length());
}

void FieldWriter::addFixed(double value, bool hash)
{
    char piece[48];
    TextWriter w(piece, sizeof piece);
    w.fixed(value, 6);
    if (hash) w.character('#');
    append(piece, w.length());
}
} // namespace marlow
