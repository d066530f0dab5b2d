// editor_hand: preloaded into Ardour's Lua session tool by host_check.sh, beside ardour_discover.
// The session tool shows no plug-in editors, so the host check makes the editor's changes through
// this hand: it keeps the instrument that Ardour creates (Marlow's edit controller, or Quillon's
// plug-in object) and lets the Lua script call the editor functions that the editor window calls
// (a knob turned, a preset chosen in the browser) and give the editor's idle, on the script's
// thread, the host's user-interface thread there. It also follows what Ardour's session is told,
// which Ardour 7.3's Lua cannot ask: Session::set_dirty marks it modified, a save (unset_dirty,
// set_clean) clean again; and it counts Plugin::state_changed, the way Ardour takes a plug-in's
// own notice of a change.
//
// The Lua script asks through os.getenv, whose name is the command (Ardour's Lua loads no
// libraries of its own); the answer is the variable's value:
//   "editor_hand edit <id> <value>"  "1" when the instrument took the edit (internal ParamId; the
//                                    value in millionths, so that no locale reads it)
//   "editor_hand load"               "1" when it loaded another preset of the browser's list
//   "editor_hand idle"               one turn of the editor's idle
//   "editor_hand modified"           "1" when the session was marked modified since its last save
//                                    or forget, else "0"
//   "editor_hand forget"             the session counts as unmodified from here (after opening one)
//   "editor_hand notices"            how many times Ardour took a plug-in's notice of a change
// Without the hand the variable is unset.
//
// How the instrument is kept: Ardour finds a plug-in's entry point with dlsym. At load the hand
// points libardour's own reference to dlsym, and the session tool's to getenv (their global
// offset tables), at functions of its own; the first hands the entry back wrapped: Marlow's factory
// in a proxy that keeps the edit controller it creates, Quillon's entry with a dispatcher that
// forgets the object when Ardour closes it. Only those calls pass there; every other library keeps
// the system's functions. The calls into the plug-in are virtual calls on its own classes (the
// headers of this tree, compiled alike); nothing of the plug-in is linked in.
#include "formats/vst2/TavorSorrelEditVST2.h"
#include "formats/vst2/sdk/AudioEffect.h"
#include "formats/vst3/TavorSorrelEditorView.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

using namespace Steinberg;

namespace
{
// ---- Ardour's session, as it is told ------------------------------------------------------------

std::atomic<bool> sessionModified{false};
std::atomic<int> stateNotices{0};

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

// Ardour's own functions, wrapped: the session's modified mark and a plug-in's change notice.
extern "C" void _ZN6ARDOUR7Session9set_dirtyEv(void* session)
{
    static const auto real = next<void (*)(void*)>("_ZN6ARDOUR7Session9set_dirtyEv");
    sessionModified.store(true);
    if (real != nullptr) real(session);
}

extern "C" void _ZN6ARDOUR7Session11unset_dirtyEb(void* session, bool emit)
{
    static const auto real = next<void (*)(void*, bool)>("_ZN6ARDOUR7Session11unset_dirtyEb");
    sessionModified.store(false);
    if (real != nullptr) real(session, emit);
}

extern "C" void _ZN6ARDOUR7Session9set_cleanEv(void* session)
{
    static const auto real = next<void (*)(void*)>("_ZN6ARDOUR7Session9set_cleanEv");
    sessionModified.store(false);
    if (real != nullptr) real(session);
}

extern "C" void _ZN6ARDOUR6Plugin13state_changedEv(void* plugin)
{
    static const auto real = next<void (*)(void*)>("_ZN6ARDOUR6Plugin13state_changedEv");
    stateNotices.fetch_add(1);
    if (real != nullptr) real(plugin);
}

namespace
{
// ---- The instrument Ardour creates --------------------------------------------------------------

std::mutex keptLock;
Vst::IEditController* keptController = nullptr; // a reference of the hand's
IPlugView* keptView = nullptr;                  // the view the hand asked the controller for
std::atomic<vst2::AEffect*> keptEffect{nullptr};
vst2::AEffect* (*realVstEntry)(vst2::HostCallback) = nullptr;
decltype(vst2::AEffect::dispatcher) realDispatcher = nullptr;
IPluginFactory* (*realFactoryEntry)() = nullptr;

void keepController(Vst::IEditController* controller)
{
    std::lock_guard<std::mutex> lock(keptLock);
    if (keptView != nullptr) keptView->release();
    if (keptController != nullptr) keptController->release();
    keptView = nullptr;
    keptController = controller;
    if (keptController != nullptr) keptController->addRef();
}

// Marlow's factory as Ardour gets it: everything goes to the real one; an edit controller it
// creates is kept.
class FactoryProxy : public IPluginFactory
{
public:
    IPluginFactory* real = nullptr;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            *obj = static_cast<IPluginFactory*>(this);
            addRef();
            return kResultOk;
        }
        return real->queryInterface(iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return real->addRef(); }
    uint32 PLUGIN_API release() override { return real->release(); }
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override
    {
        return real->getFactoryInfo(info);
    }
    int32 PLUGIN_API countClasses() override { return real->countClasses(); }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
    {
        return real->getClassInfo(index, info);
    }
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        const tresult result = real->createInstance(cid, iid, obj);
        if (result == kResultOk && obj != nullptr && *obj != nullptr &&
            FUnknownPrivate::iidEqual(iid, Vst::IEditController::iid))
            keepController(static_cast<Vst::IEditController*>(*obj));
        return result;
    }
};
FactoryProxy factoryProxy;

IPluginFactory* PLUGIN_API wrappedFactoryEntry()
{
    IPluginFactory* real = realFactoryEntry != nullptr ? realFactoryEntry() : nullptr;
    if (real == nullptr) return nullptr;
    factoryProxy.real = real;
    return &factoryProxy;
}

vst2::IntPtr wrappedDispatcher(vst2::AEffect* effect, int32_t opcode, int32_t index,
                               vst2::IntPtr value, void* ptr, float opt)
{
    // The object is gone once effClose returns.
    if (opcode == vst2::effClose)
    {
        vst2::AEffect* kept = effect;
        keptEffect.compare_exchange_strong(kept, nullptr);
    }
    return realDispatcher(effect, opcode, index, value, ptr, opt);
}

vst2::AEffect* wrappedVstEntry(vst2::HostCallback host)
{
    vst2::AEffect* effect = realVstEntry != nullptr ? realVstEntry(host) : nullptr;
    if (effect == nullptr) return nullptr;
    realDispatcher = effect->dispatcher;
    effect->dispatcher = &wrappedDispatcher;
    keptEffect.store(effect);
    return effect;
}

// libardour's dlsym.
void* ardourDlsym(void* handle, const char* name)
{
    void* found = dlsym(handle, name);
    if (found == nullptr || name == nullptr) return found;
    // Ardour may load a library again (at another address): the latest entry is the one used.
    if (std::strcmp(name, "GetPluginFactory") == 0)
    {
        realFactoryEntry = reinterpret_cast<IPluginFactory* (*)()>(found);
        return reinterpret_cast<void*>(&wrappedFactoryEntry);
    }
    if (std::strcmp(name, "VSTPluginMain") == 0 || std::strcmp(name, "main") == 0)
    {
        realVstEntry = reinterpret_cast<vst2::AEffect* (*)(vst2::HostCallback)>(found);
        return reinterpret_cast<void*>(&wrappedVstEntry);
    }
    return found;
}

const char* command(const char* name);

char* ardourGetenv(const char* name)
{
    if (const char* answer = command(name)) return const_cast<char*>(answer);
    return getenv(name);
}

// Points an object's global offset table entry for a function at the hand's, keeping the page's
// protection (read-only where the loader made it so); answers how many entries it changed.
int patch(const dl_phdr_info* info, const char* function, void* replacement)
{
    const ElfW(Dyn)* dynamic = nullptr;
    ElfW(Addr) relroStart = 0;
    ElfW(Addr) relroEnd = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + h.p_vaddr);
        if (h.p_type == PT_GNU_RELRO)
        {
            relroStart = info->dlpi_addr + h.p_vaddr;
            relroEnd = relroStart + h.p_memsz;
        }
    }
    if (dynamic == nullptr) return 0;
    // The loader may have moved these addresses to where the object lies already, or not.
    auto at = [info](ElfW(Addr) a) { return a < info->dlpi_addr ? a + info->dlpi_addr : a; };
    const ElfW(Rela)* relocations = nullptr;
    size_t relocationBytes = 0;
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d)
    {
        if (d->d_tag == DT_JMPREL)
            relocations = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr));
        if (d->d_tag == DT_PLTRELSZ) relocationBytes = d->d_un.d_val;
        if (d->d_tag == DT_SYMTAB) symbols = reinterpret_cast<const ElfW(Sym)*>(at(d->d_un.d_ptr));
        if (d->d_tag == DT_STRTAB) names = reinterpret_cast<const char*>(at(d->d_un.d_ptr));
    }
    if (relocations == nullptr || symbols == nullptr || names == nullptr) return 0;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    int patched = 0;
    for (size_t i = 0; i < relocationBytes / sizeof(ElfW(Rela)); ++i)
    {
        const ElfW(Rela)& r = relocations[i];
        if (std::strcmp(names + symbols[ELF64_R_SYM(r.r_info)].st_name, function) != 0) continue;
        const ElfW(Addr) address = info->dlpi_addr + r.r_offset;
        auto** slot = reinterpret_cast<void**>(address);
        const bool readOnly = address >= relroStart && address < relroEnd;
        if (!readOnly)
        {
            *slot = replacement;
            ++patched;
            continue;
        }
        auto* start = reinterpret_cast<void*>(address & ~(page - 1));
        if (mprotect(start, page, PROT_READ | PROT_WRITE) != 0) continue;
        *slot = replacement;
        mprotect(start, page, PROT_READ);
        ++patched;
    }
    return patched;
}

// Where libardour lies in this process, if anywhere.
int findArdour(dl_phdr_info* info, size_t, void* found)
{
    if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/libardour.so") != nullptr)
        *static_cast<bool*>(found) = true;
    return 0;
}

// libardour's dlsym; the session tool's getenv, which its own Lua interpreter calls.
int patchArdour(dl_phdr_info* info, size_t, void* count)
{
    const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (name[0] == '\0')
        *static_cast<int*>(count) += patch(info, "getenv", reinterpret_cast<void*>(&ardourGetenv));
    else if (std::strstr(name, "/libardour.so") != nullptr)
        *static_cast<int*>(count) += patch(info, "dlsym", reinterpret_cast<void*>(&ardourDlsym));
    return 0;
}

__attribute__((constructor)) void install()
{
    // Preloaded into every process the session tool starts (its shell, the check's tools): only
    // Ardour's is changed.
    bool ardour = false;
    dl_iterate_phdr(&findArdour, &ardour);
    if (!ardour) return;
    int patched = 0;
    dl_iterate_phdr(&patchArdour, &patched);
    std::fprintf(stderr, "editor_hand: %d of Ardour's references pass through the hand\n", patched);
}

// ---- The editor functions of the kept instrument
// -------------------------------------------------

// Marlow's editor view (asked for once, never shown), else Quillon's editor.
CTavorSorrelFonctions* editorFunctions()
{
    if (vst2::AEffect* effect = keptEffect.load())
    {
        auto* object = static_cast<AudioEffect*>(effect->object);
        auto* editor =
            object != nullptr ? static_cast<TavorSorrelEditVST2*>(object->getEditor()) : nullptr;
        if (editor != nullptr) return editor;
    }
    std::lock_guard<std::mutex> lock(keptLock);
    if (keptController == nullptr) return nullptr;
    if (keptView == nullptr) keptView = keptController->createView(Vst::ViewType::kEditor);
    return keptView != nullptr ? static_cast<TavorSorrelEditorView*>(keptView) : nullptr;
}

// The idle a host gives an open editor: Quillon's through its dispatcher (its housekeeping, held
// under its own lock, comes with it), Marlow's view's idle tick.
void idleEditor()
{
    if (vst2::AEffect* effect = keptEffect.load())
    {
        effect->dispatcher(effect, vst2::effEditIdle, 0, 0, nullptr, 0.0f);
        return;
    }
    if (CTavorSorrelFonctions* f = editorFunctions()) f->idleTick();
}

// The answer to a command of the Lua script's, or null for a name that is no command.
const char* command(const char* name)
{
    static constexpr char kPrefix[] = "editor_hand ";
    if (name == nullptr || std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return nullptr;
    static thread_local char answer[32];
    const std::string_view what(name + sizeof kPrefix - 1);
    auto yes = [](bool value) { return value ? "1" : "0"; };
    if (what == "modified") return yes(sessionModified.load());
    if (what == "forget")
    {
        sessionModified.store(false);
        return "1";
    }
    if (what == "notices")
    {
        std::snprintf(answer, sizeof answer, "%d", stateNotices.load());
        return answer;
    }
    if (what == "idle")
    {
        idleEditor();
        return "1";
    }
    CTavorSorrelFonctions* f = editorFunctions();
    if (what == "load")
    {
        if (f == nullptr) return "0";
        // The host's idle first, which keeps a plug-in's own housekeeping thread out of the way;
        // then the first preset of the list that is not the selected one.
        idleEditor();
        const int32_t selected = f->getSelectedPresetIndex(1);
        for (int32_t index = 0; index < 8; ++index)
            if (index != selected && f->loadPresetAtIndex(index) == 0) return "1";
        return "0";
    }
    if (what.rfind("edit ", 0) == 0)
    {
        // "edit <id> <millionths>".
        const char* p = what.data() + 5;
        const char* end = what.data() + what.size();
        int32_t id = -1;
        int64_t millionths = 0;
        const auto idRead = std::from_chars(p, end, id);
        if (idRead.ec != std::errc() || idRead.ptr == end || *idRead.ptr != ' ') return "0";
        const auto valueRead = std::from_chars(idRead.ptr + 1, end, millionths);
        if (valueRead.ec != std::errc() || f == nullptr) return "0";
        idleEditor();
        f->setParameterAutomated(static_cast<ParamId>(id), static_cast<float>(millionths) * 1e-6f);
        return "1";
    }
    return "0";
}
} // namespace
