// user_manual: draws the user manual, Quillon_user_manual.pdf, at build time.
//
//     user_manual <manual.txt> <controls.txt> <picture folder> <output.pdf>
//
// First it takes pictures of the editor: a real Quillon plug-in object (synth object with engine,
// the factory library in a folder of its own) opens its editor window on an offscreen frame, and
// each picture is the whole frame, alone or with one page, panel or the browser shown over it,
// written as PNG into the picture folder. Then the reference section is generated from a second
// window at 100% (ManualReference, with the control descriptions of controls.txt) and put where
// the text source says "[reference]"; the whole source, written beside the PDF, is set as a PDF
// (ManualTypesetter).
#include "tools/user_manual/ManualReference.h"
#include "tools/user_manual/ManualTypesetter.h"

#include "gui/controls/CDisplayArpExt.h"
#include "support/vst2/OffscreenQuillon.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{
// The size the overview pictures are taken at (the editor's smallest that still reads well in
// print); the reference's close-ups are cut at 100%.
constexpr int32_t kPictureSize = 2;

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

bool takePictures(OffscreenQuillon& quillon, const std::string& folder)
{
    TavorSorrelEdit& window = quillon.window();
    CFrame& frame = quillon.frame();
    bool ok = true;
    for (const Shot& shot : kShots)
    {
        using Pane = TavorSorrelEdit::Pane;
        const bool browser = shot.pane == Pane::PresetBrowser;
        CViewContainer* pane =
            shot.pane == Pane::Count || browser ? nullptr : window.getPane(shot.pane);
        const bool steps = shot.pane == Pane::ArpeggiatorPage;
        // The browser as BROWSE opens it, with the factory library listed.
        if (browser) quillon.openBrowser();
        if (pane != nullptr) frame.addView(pane);
        if (steps)
            for (int row = 0; row < 3; ++row) frame.addView(window.getStepDisplay(row));
        frame.render();
        const std::string path = folder + "/" + shot.name + ".png";
        if (!frame.writePng(path))
        {
            std::fprintf(stderr, "user_manual: cannot write %s\n", path.c_str());
            ok = false;
        }
        if (steps)
            for (int row = 0; row < 3; ++row) frame.removeView(window.getStepDisplay(row), false);
        if (pane != nullptr) frame.removeView(pane, false);
        if (browser) window.closePresetBrowser();
    }
    return ok;
}

// The text source with the generated reference put in place of its "[reference]" line.
bool writeSource(const std::string& manual, const std::vector<std::string>& reference,
                 const std::string& out)
{
    std::ifstream in(manual);
    std::ofstream o(out, std::ios::trunc);
    if (!in || !o) return false;
    for (std::string line; std::getline(in, line);)
    {
        if (line == "[reference]")
            for (const std::string& r : reference) o << r << "\n";
        else
            o << line << "\n";
    }
    return static_cast<bool>(o);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: user_manual <manual.txt> <controls.txt> <picture folder> "
                             "<output.pdf>\n");
        return 2;
    }
    const std::string pictures = argv[3];
    const std::string pdf = argv[4];
    if (!platform::makeDirectories(pictures))
    {
        std::fprintf(stderr, "user_manual: cannot make %s\n", pictures.c_str());
        return 1;
    }
    ReferenceResult reference;
    {
        OffscreenQuillon overview(kPictureSize);
        OffscreenQuillon full(0);
        if (!overview.open() || !full.open() || !takePictures(overview, pictures))
        {
            std::fprintf(stderr, "user_manual: the editor pictures could not be taken\n");
            return 1;
        }
        reference =
            writeReference(full.window(), full.frame(), *full.plugin().synth(), argv[2], pictures);
        full.close();
        overview.close();
    }
    if (!reference.ok)
    {
        std::fprintf(stderr, "user_manual: %s\n", reference.problem.c_str());
        return 1;
    }
    const std::string source = pdf.substr(0, pdf.rfind('/') + 1) + "manual-source.txt";
    if (!writeSource(argv[1], reference.lines, source))
    {
        std::fprintf(stderr, "user_manual: cannot write %s\n", source.c_str());
        return 1;
    }
    const ManualResult result = typesetManual(source, pictures, pdf);
    if (!result.ok)
    {
        std::fprintf(stderr, "user_manual: %s\n", result.problem.c_str());
        return 1;
    }
    std::printf("user_manual: %s, %d pages, %d controls described\n", pdf.c_str(), result.pages,
                reference.controls);
    return 0;
}
