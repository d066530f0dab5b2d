// PluginFactory: the class factory a VST 3 module hands its host.
//
// It holds the factory information and a list of class entries, each with its PClassInfo2 record
// and a function that creates one instance. createInstance compares class ids, creates the object
// and answers it under the interface the host asked for. The factory is reference counted; the
// module keeps one and gives the host references to it.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <vector>

namespace Steinberg
{
class PluginFactory : public IPluginFactory3
{
public:
    // Answers a new instance (one reference held by the caller) or null.
    using CreateFunction = FUnknown* (*)(void* context);

    explicit PluginFactory(const PFactoryInfo& info);
    virtual ~PluginFactory() = default;

    void registerClass(const PClassInfo2& info, CreateFunction create);

    // FUnknown
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE;
    uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
    uint32 PLUGIN_API release() SMTG_OVERRIDE;

    // IPluginFactory
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) SMTG_OVERRIDE;
    int32 PLUGIN_API countClasses() SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) SMTG_OVERRIDE;
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) SMTG_OVERRIDE;
    // IPluginFactory2
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) SMTG_OVERRIDE;
    // IPluginFactory3
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) SMTG_OVERRIDE;
    tresult PLUGIN_API setHostContext(FUnknown* context) SMTG_OVERRIDE;

    // A new reference, unless the last one has gone already (the factory is being deleted):
    // whoever hands out the factory it keeps can tell a live factory from a dying one.
    bool addRefWhileAlive();
    // Called with the factory when the last reference goes, before the factory is deleted.
    void setLastReleaseCallback(void (*callback)(PluginFactory*)) { lastRelease_ = callback; }

private:
    struct Entry
    {
        PClassInfo2 info;
        CreateFunction create;
    };
    const Entry* entry(int32 index) const;

    PFactoryInfo info_;
    std::vector<Entry> classes_;
    std::atomic<uint32> refCount_{1};
    void (*lastRelease_)(PluginFactory*) = nullptr;
};
} // namespace Steinberg
