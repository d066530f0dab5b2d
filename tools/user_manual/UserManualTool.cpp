// user_manual: draws the user manual, Quillon_user_manual.pdf, at build time.
//
//     user_manual <manual.txt> <picture folder> <output.pdf>
//
// First it takes pictures of the editor: a real Quillon plug-in object (synth object with engine,
// the factory library in a folder of its own) opens its editor window on an offscreen frame, and
// each picture is the whole frame, alone or with one page, panel or the browser shown over it,
// written as PNG into the picture folder. Then it sets the text source with those pictures as a
// PDF (ManualTypesetter).
#include "tools/user_manual/ManualTypesetter.h"

#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"
#include "gui/controls/CDisplayArpExt.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "platform/FileSystem.h"
#include "presets/FactoryLibrary.h"
#include "presets/OptionsFile.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
// The size the pictures are taken at (the editor's smallest that still reads well in print).
constexpr int32_t kPictureSize = 2;

vst2::IntPtr quietHost(vst2::AEffect*, int opcode, int, vst2::IntPtr, void*, float)
{
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

struct Shot
{
    const char* name;
    TavorSorrelEdit::Pane pane; // Pane::Count: the editor alone
};

constexpr Shot kShots[] = {
    {"editor", TavorSorrelEdit::Pane::Count},
    {"effects", TavorSorrelEdit::Pane::EffectsPage},
    {"modulation", TavorSorrelEdit::Pane::ModulationPage},
    {"arpeggiator", TavorSorrelEdit::Pane::ArpeggiatorPage},
    {"mixer", TavorSorrelEdit::Pane::Lid},
    {"browser", TavorSorrelEdit::Pane::PresetBrowser},
    {"help", TavorSorrelEdit::Pane::HelpPanel},
    {"midi", TavorSorrelEdit::Pane::MidiPanel},
    {"naming", TavorSorrelEdit::Pane::NamingBar},
};

bool takePictures(const std::string& folder)
{
    const std::string library = platform::makeUniqueFolder(platform::temporaryFolder(), "manual_");
    if (library.empty() || FactoryLibrary::writeAll(library) < 0) return false;
    // The editor opens at the size its options file names.
    PluginOptions options;
    options.setValue(291, static_cast<float>(kPictureSize));
    if (!OptionsFile::save(library, options)) return false;
    bool ok = true;
    {
        CTavorSorrelVST2 plugin(&quietHost, library);
        plugin.setSampleRate(48000.0f);
        auto* editor = static_cast<TavorSorrelEditVST2*>(plugin.getEditor());
        TavorSorrelEdit* window = editor->window();
        auto* frame = new CFrame(CRect(0, 0, window->getWidth(), window->getHeight()));
        window->open(nullptr, frame);
        for (int i = 0; i < 4; ++i) window->idle();
        for (const Shot& shot : kShots)
        {
            CViewContainer* pane =
                shot.pane == TavorSorrelEdit::Pane::Count ? nullptr : window->getPane(shot.pane);
            const bool steps = shot.pane == TavorSorrelEdit::Pane::ArpeggiatorPage;
            if (pane != nullptr) frame->addView(pane);
            if (steps)
                for (int row = 0; row < 3; ++row) frame->addView(window->getStepDisplay(row));
            frame->render();
            const std::string path = folder + "/" + shot.name + ".png";
            if (!frame->writePng(path))
            {
                std::fprintf(stderr, "user_manual: cannot write %s\n", path.c_str());
                ok = false;
            }
            if (steps)
                for (int row = 0; row < 3; ++row)
                    frame->removeView(window->getStepDisplay(row), false);
            if (pane != nullptr) frame->removeView(pane, false);
        }
        window->close();
        frame->forget();
    }
    std::error_code ignored;
    std::filesystem::remove_all(library, ignored);
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: user_manual <manual.txt> <picture folder> <output.pdf>\n");
        return 2;
    }
    const std::string pictures = argv[2];
    if (!platform::makeDirectories(pictures) || !takePictures(pictures))
    {
        std::fprintf(stderr, "user_manual: the editor pictures could not be taken\n");
        return 1;
    }
    const ManualResult result = typesetManual(argv[1], pictures, argv[3]);
    if (!result.ok)
    {
        std::fprintf(stderr, "user_manual: %s\n", result.problem.c_str());
        return 1;
    }
    std::printf("user_manual: %s, %d pages\n", argv[3], result.pages);
    return 0;
}
