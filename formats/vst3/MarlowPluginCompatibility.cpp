/*
 * Answers a host's compatibility query with a JSON text. The text pairs the processor's class id
 * with the id derived from the VST 2 plug-in's unique id and name. getCompatibilityJSON writes the
 * text into the host's stream.
 */
#include "formats/vst3/MarlowPluginCompatibility.h"

#include "formats/vst3/MarlowIds.h"

#include <cstdio>
#include <new>

using namespace Steinberg;

FUnknown* MarlowPluginCompatibility::createInstance(void*)
{
    auto* object = new (std::nothrow) MarlowPluginCompatibility();
    return object != nullptr ? static_cast<IPluginCompatibility*>(object) : nullptr;
}

std::string MarlowPluginCompatibility::vst2ClassId(uint32_t uniqueId, const char* name)
{
    // "VST", the unique id and the first nine bytes of the lower-cased name, zero-padded.
    unsigned char bytes[9] = {};
    // Stops at the name's end or after nine bytes; a null name leaves all nine bytes zero. Only
    // ASCII A to Z is lower-cased.
    for (int i = 0; i < 9 && name != nullptr && name[i] != 0; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        bytes[i] = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
    }
    char text[33];
    // 6 + 8 hex digits here and 9 × 2 below make 32, which with the NUL fills text[33] exactly.
    int n = std::snprintf(text, sizeof text, "%06X%08X", 0x565354u, uniqueId);
    for (unsigned char b : bytes) n += std::snprintf(text + n, sizeof text - n, "%02X", b);
    FUID id;
    // If FUID cannot parse the digits, the raw text is returned; otherwise FUID's own string form
    // is.
    if (!id.fromString(text)) return text;
    FUID::String out;
    id.toString(out);
    return out;
}

std::string MarlowPluginCompatibility::compatibilityJson()
{
    FUID::String processor;
    marlow::kProcessorUid.toString(processor);
    return std::string("[{\"New\":\"") + processor + "\",\"Old\":[\"" +
           vst2ClassId(marlow::kVst2UniqueId, marlow::kVst2Name) + "\"]}]";
}

tresult PLUGIN_API MarlowPluginCompatibility::getCompatibilityJSON(IBStream* stream)
{
    if (stream == nullptr) return kInvalidArgument;
    const std::string json = compatibilityJson();
    // The JSON goes out without its terminating NUL, and the stream's result is returned as it is.
    return stream->write(const_cast<char*>(json.data()), static_cast<int32>(json.size()), nullptr);
}
