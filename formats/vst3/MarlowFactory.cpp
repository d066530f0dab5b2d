/*
 * Builds the plug-in's class factory and registers three classes on it, each with its create
 * function. The entry lambda builds every class description, so the classes share their instance
 * policy, subcategories, version and SDK version. A failed allocation gives null before anything
 * is registered.
 */
#include "formats/vst3/MarlowFactory.h"

#include "formats/vst3/MarlowIds.h"
#include "formats/vst3/MarlowPluginCompatibility.h"
#include "formats/vst3/TavorSorrelController.h"
#include "formats/vst3/TavorSorrelVST3.h"
#include "formats/vst3/sdk/PluginFactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <new>

namespace marlow
{
using namespace Steinberg;

Steinberg::PluginFactory* createFactory()
{
    PFactoryInfo info(kVendor, kUrl, kEmail, PFactoryInfo::kUnicode);
    auto* factory = new (std::nothrow) PluginFactory(info);
    if (factory == nullptr) return nullptr;
    // The FUID is copied into a TUID because PClassInfo2 takes the raw form; only the flags,
    // category and name differ per class.
    auto entry = [](const FUID& uid, int32 flags, const char* category, const char* name)
    {
        TUID cid;
        uid.toTUID(cid);
        return PClassInfo2(cid, PClassInfo::kManyInstances, category, name, flags, kSubCategories,
                           "", kVersion, kSdkVersion);
    };
    factory->registerClass(
        entry(kProcessorUid, Vst::kDistributable, kVstAudioEffectClass, kProcessorName),
        &TavorSorrelVST3::createInstance);
    factory->registerClass(entry(kControllerUid, 0, kVstComponentControllerClass, kControllerName),
                           &TavorSorrelController::createInstance);
    // The compatibility class carries the processor's name, with its own id and category.
    factory->registerClass(entry(kCompatibilityUid, 0, kPluginCompatibilityClass, kProcessorName),
                           &MarlowPluginCompatibility::createInstance);
    return factory;
}
} // namespace marlow
