// The library's VST 2 entry, exported as VSTPluginMain and, for older hosts, as main: it asks the
// host for its protocol version (a host that answers 0 gets nothing) and builds one plug-in
// object, whose record it answers. Nothing escapes to the host: a failure to build answers null.
#include "formats/vst2/CTavorSorrelVST2.h"

#ifdef TS_HAVE_USER_MANUAL
#include "tools/user_manual/UserManualDocument.h"
#endif

#include <exception>

namespace
{
vst2::AEffect* createEffectInstance(vst2::HostCallback host)
{
    if (host == nullptr) return nullptr;
    if (host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
#ifdef TS_HAVE_USER_MANUAL
    // Before the plug-in object prepares the install directory, which writes the manual.
    registerUserManual();
#endif
    try
    {
        auto* plugin = new CTavorSorrelVST2(host);
        return plugin->getAeffect();
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

extern "C"
{
    __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host)
    {
        return createEffectInstance(host);
    }

    __attribute__((visibility("default"))) vst2::AEffect*
    vstMainEntry(vst2::HostCallback host) __asm__("main");
    vst2::AEffect* vstMainEntry(vst2::HostCallback host)
    {
        return createEffectInstance(host);
    }
}
