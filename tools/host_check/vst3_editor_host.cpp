// vst3_editor_host: opens and closes a VST 3 plug-in's editor the way a Linux host does, many
// times, and reports whether anything stayed behind.
//
//   vst3_editor_host <bundle folder> [openings]     (default 20; needs $DISPLAY)
//
// It loads the bundle's shared object, makes the processor and the controller from the factory,
// connects them, and for each opening asks the controller for its "editor" view, gives it a plug
// frame with a run loop (Linux::IRunLoop), attaches it to a window of its own (X11 embedding),
// runs the loop for a moment, checks that the editor's window is inside with the view's size, then
// removes and releases the view. Open file descriptors and child windows must come back to what
// they were after the first opening, the resident memory must not keep growing, and every view
// must be destroyed when released. Exit status 0 when all of that holds.
#include "support/vst3/HostRunLoop.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace
{
long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

unsigned childCount(Display* display, Window parent, Window* first = nullptr)
{
    Window root = 0, up = 0, *list = nullptr;
    unsigned n = 0;
    XQueryTree(display, parent, &root, &up, &list, &n);
    if (first != nullptr) *first = n > 0 ? list[0] : 0;
    if (list != nullptr) XFree(list);
    return n;
}

int fail(const char* what)
{
    std::printf("editorhost: FAILED: %s\n", what);
    return 1;
}

template <typename T>
T* query(FUnknown* object)
{
    void* out = nullptr;
    if (object == nullptr || object->queryInterface(T::iid, &out) != kResultOk) return nullptr;
    return static_cast<T*>(out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <bundle folder> [openings]\n", argv[0]);
        return 2;
    }
    const std::string bundle = argv[1];
    const int openings = argc > 2 ? std::atoi(argv[2]) : 20;
    if (openings < 1) return 2;

    std::string name = bundle;
    while (!name.empty() && name.back() == '/') name.pop_back();
    name = name.substr(name.find_last_of('/') + 1);
    name = name.substr(0, name.rfind(".vst3"));
    const std::string object = bundle + "/Contents/x86_64-linux/" + name + ".so";
    void* module = dlopen(object.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return fail(dlerror());
    using EntryFn = bool (*)(void*);
    using ExitFn = bool (*)();
    using FactoryFn = IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFn>(dlsym(module, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFn>(dlsym(module, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFn>(dlsym(module, "GetPluginFactory"));
    if (entry == nullptr || exit == nullptr || getFactory == nullptr)
        return fail("the module lacks its entry points");
    if (!entry(module)) return fail("ModuleEntry answered false");

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return fail("no X display");
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1600, 1000, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    int status = 0;
    {
        Vst::HostApplication host;
        IPluginFactory* factory = getFactory();
        if (factory == nullptr) return fail("no factory");
        Vst::IComponent* component = nullptr;
        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo(i, &info) == kResultOk &&
                std::strcmp(info.category, kVstAudioEffectClass) == 0)
                factory->createInstance(info.cid, Vst::IComponent::iid,
                                        reinterpret_cast<void**>(&component));
        }
        if (component == nullptr || component->initialize(&host) != kResultOk)
            return fail("no processor");
        TUID controllerId;
        Vst::IEditController* controller = nullptr;
        if (component->getControllerClassId(controllerId) == kResultOk)
            factory->createInstance(controllerId, Vst::IEditController::iid,
                                    reinterpret_cast<void**>(&controller));
        if (controller == nullptr || controller->initialize(&host) != kResultOk)
            return fail("no controller");
        auto* processorPoint = query<Vst::IConnectionPoint>(component);
        auto* controllerPoint = query<Vst::IConnectionPoint>(controller);
        if (processorPoint != nullptr && controllerPoint != nullptr)
        {
            processorPoint->connect(controllerPoint);
            controllerPoint->connect(processorPoint);
        }

        vst3test::HostRunLoop loop;
        int descriptors = 0;
        long memory = 0;
        for (int i = 0; i < openings && status == 0; ++i)
        {
            IPlugView* view = controller->createView(Vst::ViewType::kEditor);
            if (view == nullptr)
            {
                status = fail("the controller made no editor view");
                break;
            }
            ViewRect size;
            view->getSize(&size);
            if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
                status = fail("X11 embedding is not offered");
            view->setFrame(&loop);
            if (status == 0 && view->attached(reinterpret_cast<void*>(parent),
                                              kPlatformTypeX11EmbedWindowID) != kResultOk)
                status = fail("attached failed");
            if (status == 0)
            {
                loop.pump(i == 0 ? 1000ms : 150ms);
                XSync(display, False);
                Window child = 0;
                XWindowAttributes a{};
                if (childCount(display, parent, &child) != 1 ||
                    !XGetWindowAttributes(display, child, &a) || a.width != size.getWidth() ||
                    a.height != size.getHeight())
                    status = fail("the editor's window is not inside the host's at its size");
                if (loop.timerCount() != 1 || loop.handlerCount() != 1)
                    status = fail("the view did not register its timer and its X connection");
                view->removed();
            }
            view->setFrame(nullptr);
            if (view->release() != 0) status = fail("the released view is still referenced");
            XSync(display, False);
            if (status == 0 && (childCount(display, parent) != 0 || loop.timerCount() != 0 ||
                                loop.handlerCount() != 0))
                status = fail("the closed editor left its window, timer or handler behind");
            if (i == 0) descriptors = vst3test::openDescriptors();
            // The allocator settles only at the second opening: the first editor's large images
            // are mapped and given back when it closes, which raises the allocator's mapping
            // threshold, so the second editor's images come from the heap and stay there, free,
            // for the next. Growth is counted from there.
            if (i == 1 || openings == 1) memory = residentKb();
            std::printf("editorhost: opening %d of %d: %dx%d, descriptors %d, resident %ld kB\n",
                        i + 1, openings, size.getWidth(), size.getHeight(),
                        vst3test::openDescriptors(), residentKb());
        }
        if (status == 0 && vst3test::openDescriptors() != descriptors)
            status = fail("file descriptors were left open");
        // A leak of the editor would add megabytes each time.
        if (status == 0 && residentKb() > memory + 16 * 1024)
            status = fail("the resident memory keeps growing");

        if (processorPoint != nullptr && controllerPoint != nullptr)
        {
            processorPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(processorPoint);
        }
        if (processorPoint != nullptr) processorPoint->release();
        if (controllerPoint != nullptr) controllerPoint->release();
        controller->terminate();
        component->terminate();
        controller->release();
        component->release();
        factory->release();
    }
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    exit();
    dlclose(module);
    if (status == 0) std::printf("editorhost: %d openings, nothing left behind\n", openings);
    return status;
}
