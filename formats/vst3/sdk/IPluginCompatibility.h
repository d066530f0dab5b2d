// IPluginCompatibility: the interface through which a plug-in tells a host which older plug-ins
// (by class id) it replaces in stored projects. The SDK headers on this system predate it.
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

#define kPluginCompatibilityClass "Plugin Compatibility Class"

namespace Steinberg
{
class IPluginCompatibility : public FUnknown
{
public:
    // Writes a UTF-8 JSON text into the stream.
    virtual tresult PLUGIN_API getCompatibilityJSON(IBStream* stream) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID(IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
} // namespace Steinberg
