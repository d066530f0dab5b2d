// Preloaded into Ardour's Lua session tool by host_check.sh. Ardour's GUI runs the plug-in
// discovery at start-up; the session tool does not, so it lists no VST 2 or VST 3 plug-in (and
// looking one up by type crashes on the list that was never made). This wraps Ardour's own
// initialisation and runs the same discovery right after it: plug-ins not in the scan cache are
// loaded by Ardour's scanner process, never inside the host.
//
// Ardour ships no headers; the two declarations below match the exported symbols of Ardour 7's
// libardour (non-virtual members called through a reference, so the class layout is not needed).
#include <dlfcn.h>

namespace ARDOUR
{

class PluginManager
{
public:
    static PluginManager& instance();
    void refresh(bool cache_only);
};

bool init(bool try_optimization, const char* localedir, bool with_gui);

} // namespace ARDOUR

bool ARDOUR::init(bool try_optimization, const char* localedir, bool with_gui)
{
    using Init = bool (*)(bool, const char*, bool);
    auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "_ZN6ARDOUR4initEbPKcb"));
    if (real == nullptr || !real(try_optimization, localedir, with_gui))
    {
        return false;
    }
    PluginManager::instance().refresh(false);
    return true;
}
