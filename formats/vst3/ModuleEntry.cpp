// The module's exported entry points: GetPluginFactory, which hands the host the one factory, and
// the module entry and exit calls that hosts make on loading and unloading (ModuleEntry and
// ModuleExit on Linux, InitDll and ExitDll by their other names).
#include "formats/vst3/MarlowFactory.h"
#include "formats/vst3/sdk/PluginFactory.h"

#include "pluginterfaces/base/fplatform.h"

#include <atomic>
#include <mutex>

#ifdef TS_HAVE_USER_MANUAL
#include "tools/user_manual/UserManualDocument.h"
#endif

namespace
{
// The factory lives from the first request until the host releases its last reference. Hosts ask
// for it on several threads at once (a scan beside a project's load): the factory handed out is
// looked up, made and forgotten under one lock, so that every request while it lives gets the
// same one, and a request that meets a factory whose last reference is going makes the next.
std::mutex factoryLock;
Steinberg::PluginFactory* moduleFactory = nullptr; // under factoryLock
std::atomic<int> moduleEntries{0};

void factoryReleased(Steinberg::PluginFactory* factory)
{
    std::lock_guard<std::mutex> lock(factoryLock);
    if (moduleFactory == factory) moduleFactory = nullptr;
}
} // namespace

extern "C"
{
    SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
    {
        std::lock_guard<std::mutex> lock(factoryLock);
        if (moduleFactory != nullptr && moduleFactory->addRefWhileAlive()) return moduleFactory;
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
        int entries = moduleEntries.load();
        while (entries > 0 && !moduleEntries.compare_exchange_weak(entries, entries - 1))
        {
        }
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
