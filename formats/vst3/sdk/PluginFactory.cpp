#include "formats/vst3/sdk/PluginFactory.h"

#include <cstring>

namespace Steinberg
{
namespace
{
// Copies an 8-bit text into a UTF-16 field of `size` units, always terminated.
void widen(char16* out, int32 size, const char8* in)
{
    int32 i = 0;
    for (; i + 1 < size && in[i] != 0; ++i) out[i] = static_cast<unsigned char>(in[i]);
    out[i] = 0;
}
} // namespace

PluginFactory::PluginFactory(const PFactoryInfo& info) : info_(info) {}

void PluginFactory::registerClass(const PClassInfo2& info, CreateFunction create)
{
    classes_.push_back(Entry{info, create});
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr) return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef()
{
    return ++refCount_;
}

bool PluginFactory::addRefWhileAlive()
{
    uint32 count = refCount_.load();
    while (count != 0)
        if (refCount_.compare_exchange_weak(count, count + 1)) return true;
    return false;
}

uint32 PLUGIN_API PluginFactory::release()
{
    const uint32 left = --refCount_;
    if (left == 0)
    {
        if (lastRelease_ != nullptr) lastRelease_(this);
        delete this;
    }
    return left;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr) return kInvalidArgument;
    std::memcpy(info, &info_, sizeof(PFactoryInfo));
    return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses()
{
    return static_cast<int32>(classes_.size());
}

const PluginFactory::Entry* PluginFactory::entry(int32 index) const
{
    if (index < 0 || index >= static_cast<int32>(classes_.size())) return nullptr;
    return &classes_[static_cast<size_t>(index)];
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    const Entry* e = entry(index);
    if (info == nullptr) return kInvalidArgument;
    if (e == nullptr) return kInvalidArgument;
    std::memset(info, 0, sizeof(PClassInfo));
    std::memcpy(info->cid, e->info.cid, sizeof(TUID));
    info->cardinality = e->info.cardinality;
    std::memcpy(info->category, e->info.category, sizeof(info->category));
    std::memcpy(info->name, e->info.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    const Entry* e = entry(index);
    if (info == nullptr || e == nullptr) return kInvalidArgument;
    std::memcpy(info, &e->info, sizeof(PClassInfo2));
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    const Entry* e = entry(index);
    if (info == nullptr || e == nullptr) return kInvalidArgument;
    std::memset(info, 0, sizeof(PClassInfoW));
    std::memcpy(info->cid, e->info.cid, sizeof(TUID));
    info->cardinality = e->info.cardinality;
    std::memcpy(info->category, e->info.category, sizeof(info->category));
    widen(info->name, PClassInfo::kNameSize, e->info.name);
    info->classFlags = e->info.classFlags;
    std::memcpy(info->subCategories, e->info.subCategories, sizeof(info->subCategories));
    widen(info->vendor, PClassInfo2::kVendorSize, e->info.vendor);
    widen(info->version, PClassInfo2::kVersionSize, e->info.version);
    widen(info->sdkVersion, PClassInfo2::kVersionSize, e->info.sdkVersion);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr) return kInvalidArgument;
    for (const Entry& e : classes_)
    {
        if (!FUnknownPrivate::iidEqual(e.info.cid, cid)) continue;
        FUnknown* instance = e.create(nullptr);
        if (instance == nullptr) return kOutOfMemory;
        const tresult result = instance->queryInterface(iid, obj);
        instance->release();
        if (result != kResultOk) *obj = nullptr;
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown*)
{
    return kResultOk;
}
} // namespace Steinberg
