// OffscreenQuillon: the real Quillon plug-in object (synth object with engine, the factory library
// in a folder of its own) with its editor window open on an offscreen frame at a GUI size, as a
// host first shows it (display and line mixer closed): for pictures of the editor as a musician
// sees it and for measuring its drawing. The object holds the plug-in's process lock from the
// window's opening to its closing, so the idle worker never runs beside it; a plug-in object must
// not end while the lock is held, so with several of these, close every window before the first
// of them goes.
#pragma once

#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CFrame.h"
#include "params/ParamIds.h"
#include "platform/FileSystem.h"
#include "presets/FactoryLibrary.h"
#include "presets/OptionsFile.h"
#include "support/gui/EditorViews.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

class OffscreenQuillon
{
public:
    // On a folder of its own holding the factory library, or on the given folder (kept
    // afterwards), as a plug-in started again on the same install directory.
    explicit OffscreenQuillon(int32_t sizeIndex, const std::string& folder = {})
        : folder_(folder.empty()
                      ? platform::makeUniqueFolder(platform::temporaryFolder(), "quillon_")
                      : folder),
          ownsFolder_(folder.empty())
    {
        if (folder_.empty() || (ownsFolder_ && FactoryLibrary::writeAll(folder_) < 0)) return;
        PluginOptions options;
        options.setValue(pid::kGuiSizeOption, static_cast<float>(sizeIndex));
        if (!OptionsFile::save(folder_, options)) return;
        plugin_ = std::make_unique<CTavorSorrelVST2>(&quietHost, folder_);
        plugin_->setSampleRate(48000.0f);
    }
    ~OffscreenQuillon()
    {
        close();
        plugin_.reset();
        std::error_code ignored;
        if (ownsFolder_ && !folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    OffscreenQuillon(const OffscreenQuillon&) = delete;
    OffscreenQuillon& operator=(const OffscreenQuillon&) = delete;

    // Opens the window on a new offscreen frame, lets it idle and draws it; false when the
    // plug-in could not be made.
    bool open()
    {
        if (plugin_ == nullptr || frame_ != nullptr) return false;
        lock_.lock();
        frame_ = new CFrame(CRect(0, 0, window().getWidth(), window().getHeight()));
        window().open(nullptr, frame_);
        for (int i = 0; i < 4; ++i) window().idle();
        frame_->render();
        return true;
    }
    void close()
    {
        if (frame_ == nullptr) return;
        window().close();
        frame_->forget();
        frame_ = nullptr;
        lock_.unlock();
    }

    CTavorSorrelVST2& plugin() { return *plugin_; }
    TavorSorrelEdit& window() { return *plugin_->vst2Editor()->window(); }
    CFrame& frame() { return *frame_; }
    const std::string& folder() const { return folder_; }

    // A press and release on the control of a tag, as a click on it reports them.
    void click(int32_t tag)
    {
        if (CControl* c = findTaggedControl(*frame_, tag))
        {
            c->setValue(1.0f);
            window().valueChanged(c);
            c->setValue(0.0f);
            window().valueChanged(c);
        }
    }
    // The preset browser as a click on BROWSE opens it: its list and the current preset's tags,
    // and what the following idle ticks bring.
    void openBrowser()
    {
        click(kBrowseButton);
        for (int i = 0; i < 4; ++i) window().idle();
    }

private:
    static constexpr int32_t kBrowseButton = 461;

    static vst2::IntPtr quietHost(vst2::AEffect*, int opcode, int, vst2::IntPtr, void*, float)
    {
        return opcode == vst2::audioMasterVersion ? 2400 : 0;
    }

    std::string folder_;
    bool ownsFolder_;
    std::unique_ptr<CTavorSorrelVST2> plugin_;
    CFrame* frame_ = nullptr;
    std::unique_lock<std::recursive_mutex> lock_{CTavorSorrelVST2::processLock(), std::defer_lock};
};
