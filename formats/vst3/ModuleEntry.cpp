// The module's exported entry points: GetPluginFactory, which hands the host the one factory, and
// the module entry and exit calls that hosts make on loading and unloading (ModuleEntry and
// ModuleExit on Linux, InitDll and ExitDll by their other names).
#include "formats/vst3/MarlowFactory.h"
#include "formats/vst3/sdk/PluginFactory.h"

#include "pluginterfaces/base/fplatform.h"

#ifdef TS_HAVE_USER_MANUAL
#include "tools/user_manual/UserManualDocument.h"
#endif

namespace
{
// The factory lives from the first request until the host releases its last reference.
Steinberg::PluginFactory* moduleFactory = nullptr;
int moduleEntries = 0;

void factoryReleased()
{
    moduleFactory = nullptr;
}
} // namespace

extern "C"
{
    SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
    {
        if (moduleFactory != nullptr)
        {
            moduleFactory->addRef();
            return moduleFactory;
        }
#ifdef TS_HAVE_USER_MANUAL
        // Before any plug-in object prepares the install directory, which writes the manual.
        registerUserManual();
#endif
        moduleFactory = marlow::createFactory();
        if (moduleFactory != nullptr) moduleFactory->setLastReleaseCallback(&factoryReleased);
        return moduleFactory;
    }

    SMTG_EXPORT_SYMBOL bool ModuleEntry(void*)
    {
        ++moduleEntries;
        return true;
    }

    SMTG_EXPORT_SYMBOL bool ModuleExit()
    {
        if (moduleEntries > 0) --moduleEntries;
        return true;
    }

    SMTG_EXPORT_SYMBOL bool InitDll()
    {
        return ModuleEntry(nullptr);
    }

    SMTG_EXPORT_SYMBOL bool ExitDll()
    {
        return ModuleExit();
    }
}
