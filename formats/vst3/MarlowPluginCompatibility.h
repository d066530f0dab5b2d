// MarlowPluginCompatibility: tells a host that this plug-in's processor takes the place of the
// VST 2 plug-in in stored projects, as a JSON text naming the new class id and the old one.
#pragma once

#include "formats/vst3/sdk/IPluginCompatibility.h"

#include "base/source/fobject.h"

#include <string>

class MarlowPluginCompatibility : public Steinberg::FObject, public Steinberg::IPluginCompatibility
{
public:
    static Steinberg::FUnknown* createInstance(void* context);

    // The JSON text: [{"New":"<processor id>","Old":["<VST 2 plug-in's id>"]}].
    static std::string compatibilityJson();
    // The class id a host derives from a VST 2 plug-in's unique id and name, as 32 hex digits.
    static std::string vst2ClassId(uint32_t uniqueId, const char* name);

    Steinberg::tresult PLUGIN_API getCompatibilityJSON(Steinberg::IBStream* stream) SMTG_OVERRIDE;

    OBJ_METHODS(MarlowPluginCompatibility, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(IPluginCompatibility)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};
