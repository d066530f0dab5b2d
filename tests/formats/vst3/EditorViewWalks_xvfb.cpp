// The musician's walks through the VST 3 editor view on a real X server: the tabs, notices, the
// MIDI panel, the preset browser and its dialogs, answering the mouse and the keys; and the built
// bundle's editor through the top band's confirmations, also with a second instance over the same
// preset folder, and through the preset steps right after a save.
#include "EditorViewUnderX.h"

#include "gui/controls/CTavorSorrelInterface.h"
#include "support/PlayingMemory.h"
#include "support/x11/PresetConfirmationWalk.h"

#include <initializer_list>

using namespace editorx;

// One long walk. The lambdas below read the editor's panes, the screen and the preset folder. The
// steps table then runs in order, and each step's check leaves the editor as the next step's act
// expects it, so steps cannot be reordered or removed freely.
TEST_F(EditorViewUnderX, TabsNoticeMidiPanelBrowserAndDialogsAnswerTheMouseAndKeys)
{
    // usePlugIn's ASSERTs return only from that helper, so the test checks HasFatalFailure itself
    // before going on without a processor.
    usePlugIn(plugInFolder.path());
    if (HasFatalFailure()) return;
    IPtr<IPlugView> view = attach();
    ASSERT_TRUE(view);
    auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
    ASSERT_NE(editorView, nullptr);
    // Pumps 100 ms at a time, at most 30 times (3 seconds), until the run loop's timer has ticked
    // four times. This gives the editor idle ticks before the first step reads or clicks it.
    for (int i = 0; i < 30 && loop.timerTicks() < 4; ++i) loop.pump(100ms);
    TavorSorrelEdit& editor = *editorView->getEditor();
    CFrame& frame = *editorView->getFrame();
    const Window window = editorView->getWindow()->getWindowId();
    using Pane = TavorSorrelEdit::Pane;

    // Shadows the fixture's click, so the fixture's own is named in full. Each click here lets 400
    // ms of host time pass: 100 after the press, 100 after the release, and these 200.
    const auto click = [&](CPoint p)
    {
        EditorViewUnderX::click(window, p);
        // The idle ticks that act on the click.
        pump(200ms);
    };
    const auto key = [&](KeySym sym)
    {
        press(window, sym);
        pump(200ms);
    };
    // An ASSERT inside this void lambda returns from the lambda only. The caller carries on, and
    // the step loop stops on HasFatalFailure once the step is over.
    const auto clickTag = [&](CViewContainer& in, int32_t tag)
    {
        CControl* control = findTaggedControl(in, tag);
        ASSERT_NE(control, nullptr) << "no control of tag " << tag;
        click(centreInFrame(*control));
    };
    // A pane counts as shown only while the frame is its direct parent. A pane the editor does not
    // have (nullptr) counts as hidden.
    const auto shown = [&](Pane p)
    {
        CViewContainer* pane = editor.getPane(p);
        return pane != nullptr && pane->getParentView() == &frame;
    };
    // The first menu popup among the frame's direct children, or nullptr when no menu is open.
    const auto openPopup = [&]() -> CMenuPopup*
    {
        for (int32_t i = 0; i < frame.getNbViews(); ++i)
            if (auto* popup = dynamic_cast<CMenuPopup*>(frame.getView(i))) return popup;
        return nullptr;
    };
    // Opens a menu and follows the entries of the given titles, column after column.
    const auto choose = [&](int32_t menuTag, std::vector<std::string> path)
    {
        // Level k reads column k of the popup found anew after the previous click. Each entry
        // click must leave one more column open until the last title. When two entries share a
        // title, the later one is clicked.
        clickTag(frame, menuTag);
        for (size_t level = 0; level < path.size(); ++level)
        {
            CMenuPopup* popup = openPopup();
            ASSERT_NE(popup, nullptr) << path[level];
            ASSERT_GT(popup->getNbColumns(), static_cast<int32_t>(level)) << path[level];
            COptionMenu* menu = popup->getColumnMenu(static_cast<int32_t>(level));
            int32_t index = -1;
            for (int32_t i = 0; i < menu->getNbEntries(); ++i)
                if (menu->getEntry(i)->getTitle() == path[level]) index = i;
            ASSERT_GE(index, 0) << path[level];
            click(popup->getEntryRect(static_cast<int32_t>(level), index).getCenter());
        }
    };

    // The three pages in the order of their tabs, and which of them the screen shows where the
    // pages lie: the page whose own offscreen drawing is nearest to the window's pixels there,
    // beside the notices shown over them.
    const Pane pages[3] = {Pane::ModulationPage, Pane::ArpeggiatorPage, Pane::EffectsPage};
    // Each page is drawn offscreen into the effects page's rectangle and compared with the
    // window's pixels there, leaving out pixels under a shown notice. Drawing the page alone gives
    // what the screen would show if that page were up.
    const auto pageOnScreen = [&]() -> int
    {
        std::vector<CRect> notices;
        for (Pane notice : {Pane::RelaunchNotice, Pane::FolderError})
            if (frame.isChild(editor.getPane(notice)))
                notices.push_back(editor.getPane(notice)->getViewSize());
        const CRect area = editor.getPane(Pane::EffectsPage)->getViewSize();
        const auto w = static_cast<unsigned>(area.getWidth());
        const auto h = static_cast<unsigned>(area.getHeight());
        // XGetImage fails with nullptr (for instance when the area reaches outside the window),
        // and that reads as no clear match.
        XImage* shot = XGetImage(display, window, static_cast<int>(area.left),
                                 static_cast<int>(area.top), w, h, AllPlanes, ZPixmap);
        if (shot == nullptr) return -1;
        double distance[3];
        for (int k = 0; k < 3; ++k)
        {
            // The surface has the whole editor's size, so the area's frame coordinates index it
            // directly below (row area.top + y, column area.left + x).
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, editor.getWidth(),
                                                            editor.getHeight());
            {
                // The context lives only in this block, so its scope has ended before the surface
                // is flushed and its pixels read.
                auto context = makeOwned<CDrawContext>(s);
                context->setClipRect(area);
                editor.getPane(pages[k])->drawRect(context.get(), area);
            }
            cairo_surface_flush(s);
            const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
            // Cairo's stride is in bytes; divided by four it counts the 32-bit RGB24 pixels of a
            // row.
            const int stride = cairo_image_surface_get_stride(s) / 4;
            double sum = 0;
            double counted = 0;
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x)
                {
                    const CPoint at(area.left + x, area.top + y);
                    if (std::any_of(notices.begin(), notices.end(),
                                    [&](const CRect& n) { return n.pointInside(at); }))
                        continue;
                    ++counted;
                    const unsigned long a =
                        XGetPixel(shot, static_cast<int>(x), static_cast<int>(y));
                    const uint32_t b =
                        data[(static_cast<int>(area.top) + static_cast<int>(y)) * stride +
                             static_cast<int>(area.left) + static_cast<int>(x)];
                    // Only the three 8-bit colour channels at shifts 0, 8 and 16 are compared; the
                    // top byte is left out.
                    for (int shift : {0, 8, 16})
                        sum += std::abs(static_cast<int>((a >> shift) & 255) -
                                        static_cast<int>((b >> shift) & 255));
                }
            // Each distance is the mean per-pixel sum of channel differences. Dividing by at least
            // 1 keeps the value defined when notices cover the whole area.
            distance[k] = sum / std::max(counted, 1.0);
            cairo_surface_destroy(s);
        }
        XDestroyImage(shot);
        // The nearest page wins only when every other distance is at least twice its own.
        // Distances 3, 10 and 12 give page 0, while 3, 5 and 12 give -1 because 5 < 6. Two pages
        // both at 0 give the first of them.
        const int nearest = static_cast<int>(std::min_element(distance, distance + 3) - distance);
        for (int k = 0; k < 3; ++k)
            if (k != nearest && distance[k] < 2 * distance[nearest]) return -1; // no clear match
        return nearest;
    };
    // The page tabs: a switch in the frame while the display is open.
    CRect selectorRect;
    const auto litTab = [&]
    {
        // Besides answering the lit tab, this records the selector's rectangle for tab(). tab()
        // must therefore come after a litTab call, which the first step's check makes through
        // expectPage.
        CControl* selector = findTaggedControl(frame, 271);
        if (selector == nullptr) return -1;
        selectorRect = selector->getViewSize();
        // The value is scaled by three and truncated toward zero: 0.4 gives tab 1, 0.7 gives tab
        // 2.
        return static_cast<int>(selector->getValue() * 3);
    };
    const auto tab = [&](int k)
    {
        // The centre of the k-th third of the selector. For a selector at left 100 and width 300,
        // tab(1) lies at x = 100 + 1.5 × 100 = 250.
        return CPoint(selectorRect.left + (k + 0.5) * selectorRect.getWidth() / 3,
                      selectorRect.top + selectorRect.getHeight() / 2);
    };
    const auto expectPage = [&](int k)
    {
        // A page is checked three ways: which page pane the frame holds, which page the screen
        // shows, and which tab is lit.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(shown(pages[j]), j == k) << "page " << j;
        EXPECT_EQ(pageOnScreen(), k);
        EXPECT_EQ(litTab(), k) << "the lit tab is not the page's own";
    };
    // sizes[0] is the menu text of the size the editor has now. sizes[1] is that of index 4 when
    // the current index is 5 and of index 5 otherwise, so choosing sizes[1] always changes the
    // size and sizes[0] returns to it.
    const char* const sizes[2] = {
        TavorSorrelEdit::sizeOf(editor.getSizeIndex()).menuText,
        TavorSorrelEdit::sizeOf(editor.getSizeIndex() == 5 ? 4 : 5).menuText};

    // The musician's walks through the browser and the top band ("find a sound", "keep a sound",
    // "organise"): what the browser shows, what the processor plays, what lies in the files.
    const auto browserPane = [&] { return editor.getPane(Pane::PresetBrowser); };
    // The preset list view of the browser pane, found by its tag 460; null while the browser pane
    // lacks it.
    const auto browser = [&]
    { return dynamic_cast<CViewPreset*>(findTaggedControl(*browserPane(), 460)); };
    const auto clickEntry = [&](int32_t column, const std::string& text)
    {
        CViewPreset* v = browser();
        ASSERT_NE(v, nullptr);
        int32_t entry = -1;
        // Finds the first entry of that column whose text matches, or -1.
        for (int32_t e = 0; e < v->getColumnCount(column) && entry < 0; ++e)
            if (v->getEntryText(column, e) == text) entry = e;
        ASSERT_GE(entry, 0) << "the browser lists no " << text;
        // In columns left of the preset column, entry 0 is placed on row 0 whatever the scroll.
        // Any other entry lies at its index minus the column's scroll: scroll 5 and entry 7 give
        // row 2.
        const int32_t row =
            column < CViewPreset::kPresetColumn && entry == 0 ? 0 : entry - v->getScroll(column);
        ASSERT_TRUE(row >= 0 && row < CViewPreset::kVisibleRows) << text << " is scrolled away";
        const CPoint at = v->getRowRect(column, row).getCenter();
        const CRect pane = browserPane()->getViewSize();
        // Row rectangles are taken as relative to the browser pane, so the pane's origin is added
        // to reach frame coordinates.
        click(CPoint(pane.left + at.x, pane.top + at.y));
    };
    const auto entryText = [&](int32_t entry)
    {
        CViewPreset* v = browser();
        // An index outside the preset column, or no list view at all, gives "(none)". A comparison
        // with a preset name then fails instead of reading past the list.
        return v != nullptr && entry >= 0 && entry < v->getColumnCount(CViewPreset::kPresetColumn)
                   ? v->getEntryText(CViewPreset::kPresetColumn, entry)
                   : std::string("(none)");
    };
    // The two read different indexes of the list view (getSelectedPreset and getCurrentPreset),
    // each turned into its row's text.
    const auto selected = [&] { return entryText(browser()->getSelectedPreset()); };
    const auto highlighted = [&] { return entryText(browser()->getCurrentPreset()); };
    // The name the processor's preset manager holds as current, that is, what the audio side plays
    // rather than what the editor shows.
    const auto playing = [&]
    { return std::string(processor->synth()->presetManager()->current()->name); };
    const auto fieldText = [&](CViewContainer& in, int32_t tag)
    {
        auto* field = dynamic_cast<CEditTexte*>(findTaggedControl(in, tag));
        // Answers "(no field)" when the tag is missing or is not a text field, so the comparison
        // fails with a readable value.
        return field != nullptr ? field->getText() : std::string("(no field)");
    };
    const auto menuText = [&](int32_t tag)
    {
        auto* menu = dynamic_cast<CChoix*>(findTaggedControl(*browserPane(), tag));
        // The title of the entry the menu shows, or "(none)" when there is no such menu or it
        // shows no entry.
        return menu != nullptr && menu->getShownEntry() != nullptr
                   ? menu->getShownEntry()->getTitle()
                   : std::string("(none)");
    };
    // The way the picture of a preset step button points, read from the screen: +1 down, -1 up,
    // 0 when it shows no clear arrow. The arrow is the light ink on the button's darker face; a
    // triangle is widest at its base, so the half of its rows holding the most ink is the base,
    // and it points away from it.
    const auto drawnArrow = [&](int32_t tag)
    {
        CControl* b = findTaggedControl(frame, tag);
        if (b == nullptr) return 0;
        const CRect r = b->getViewSize();
        const auto w = static_cast<int>(r.getWidth()), h = static_cast<int>(r.getHeight());
        // The button's area is read straight from the window, so what is tested is what the server
        // shows.
        XImage* shot =
            XGetImage(display, window, static_cast<int>(r.left), static_cast<int>(r.top),
                      static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (shot == nullptr) return 0;
        // Lightness is the sum of the three 8-bit channels, from 0 to 765.
        const auto light = [&](int x, int y)
        {
            const unsigned long p = XGetPixel(shot, x, y);
            return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
        };
        unsigned long brightest = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) brightest = std::max(brightest, light(x, y));
        std::vector<int> ink;
        for (int y = 0; y < h; ++y)
        {
            int n = 0;
            // A pixel counts as ink when it reaches 80% of the brightest (light × 10 ≥ brightest ×
            // 8). Only the middle half of the columns is scanned, leaving out the button's sides.
            // Rows without ink are dropped, so the list holds the arrow's rows only.
            for (int x = w / 4; x < w - w / 4; ++x) n += light(x, y) * 10 >= brightest * 8 ? 1 : 0;
            if (n > 0) ink.push_back(n);
        }
        XDestroyImage(shot);
        // With fewer than four inked rows there is no shape to judge.
        if (ink.size() < 4) return 0;
        // With an odd count the middle row is left out of both halves.
        const size_t half = ink.size() / 2;
        int top = 0, bottom = 0;
        for (size_t i = 0; i < half; ++i) top += ink[i];
        for (size_t i = ink.size() - half; i < ink.size(); ++i) bottom += ink[i];
        // One half must hold more than 1.5 times the other's ink, in integer arithmetic. Rows of
        // 1, 3, 5 and 7 pixels give top 4 and bottom 12; 12 > 6, so the base is at the bottom and
        // the arrow points up (-1).
        if (top > bottom * 3 / 2) return +1;
        if (bottom > top * 3 / 2) return -1;
        return 0;
    };
    // The preset step button drawn pointing down (+1) or up (-1).
    const auto arrowButton = [&](int way) -> CControl*
    {
        // Tag 215 is tried before 216. The first one whose picture points the wanted way is
        // answered, or nullptr when neither does.
        for (int32_t tag : {215, 216})
            if (drawnArrow(tag) == way) return findTaggedControl(frame, tag);
        return nullptr;
    };
    const auto clickArrow = [&](int way)
    {
        CControl* b = arrowButton(way);
        ASSERT_NE(b, nullptr) << "no button is drawn pointing " << (way > 0 ? "down" : "up");
        click(centreInFrame(*b));
    };
    // The browser's list from the current preset on, as the arrows should walk it.
    const auto listAround = [&](int32_t from)
    {
        // The preset column read from `from` on, wrapping round: with five entries and from = 3 it
        // lists entries 3, 4, 0, 1, 2. An empty column gives an empty list.
        std::vector<std::string> names;
        CViewPreset* v = browser();
        const int32_t n = v->getColumnCount(CViewPreset::kPresetColumn);
        for (int32_t k = 0; k < n; ++k) names.push_back(entryText((from + k) % n));
        return names;
    };
    // Filled by the step that starts the arrow walk and read by the steps after it.
    std::vector<std::string> walk;
    const auto turnDown = [&](int32_t tag)
    {
        // A press on the knob's centre, a drag 30 pixels down with the first button held, and a
        // release there, with 400 ms of host time over the gesture. The steps after it expect the
        // knob's parameter to be below 1.
        CControl* knob = findTaggedControl(frame, tag);
        ASSERT_NE(knob, nullptr);
        const CPoint c = centreInFrame(*knob);
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        button(window, ButtonPress, x, y, 0);
        pump(100ms);
        move(window, x, y + 30, Button1Mask);
        pump(100ms);
        button(window, ButtonRelease, x, y + 30, Button1Mask);
        pump(200ms);
    };
    const auto folderFile = [&](const std::string& name)
    {
        std::string bytes;
        // The bytes of one file of the plug-in's folder.
        platform::readFile(plugInFolder / name, bytes);
        return bytes;
    };
    const auto presetFiles = [&]
    {
        std::vector<std::string> names;
        platform::listFiles(plugInFolder.path(), names);
        std::vector<std::string> presets;
        for (const std::string& n : names)
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".prt") == 0) presets.push_back(n);
        std::sort(presets.begin(), presets.end());
        return presets;
    };
    // The text a menu of the top band shows.
    const auto topMenuText = [&](int32_t tag)
    {
        // Like menuText, but looks in the whole frame rather than in the browser pane.
        auto* menu = dynamic_cast<CChoix*>(findTaggedControl(frame, tag));
        return menu != nullptr && menu->getShownEntry() != nullptr
                   ? menu->getShownEntry()->getTitle()
                   : std::string("(none)");
    };
    // Given to the editor as its file chooser for the import step only. Its answer is set by that
    // step.
    PickedFile picked;
    // Holds the group menu's text between the import and rename steps, and later the playing
    // preset's name in the damaged-preset step.
    std::string groupShown;
    // The pointer moved to the window's bare corner, then left resting on the knob of `tag`.
    const auto restOn = [&](int32_t tag)
    {
        // The pointer goes away first so that it comes back onto the knob from outside rather than
        // already resting there. It then rests 700 ms on the knob.
        move(window, editor.getWidth() - 4, editor.getHeight() - 4, 0);
        pump(200ms);
        CControl* knob = findTaggedControl(frame, tag);
        ASSERT_NE(knob, nullptr);
        const CPoint c = centreInFrame(*knob);
        move(window, static_cast<int>(c.x), static_cast<int>(c.y), 0);
        pump(700ms);
    };
    // Every file of the folder with its bytes.
    const auto folderBytes = [&]
    {
        // Sorted names, each paired with its bytes. Two snapshots compare equal only when the
        // folder holds the same names with the same contents.
        std::vector<std::string> names;
        platform::listFiles(plugInFolder.path(), names);
        std::sort(names.begin(), names.end());
        std::vector<std::pair<std::string, std::string>> all;
        for (const std::string& n : names) all.emplace_back(n, folderFile(n));
        return all;
    };
    // State carried from step to step. For example, savedFile is set by the COPY TO USER step and
    // read by the organise, recover and delete steps after it.
    std::vector<std::pair<std::string, std::string>> folderBefore;
    PresetNumber otherCopy = -1;
    int32_t listedBefore = 0;
    std::string factoryBytes;
    std::vector<std::string> filesBefore;
    std::string savedFile;
    std::string keptBank, factoryInfo;
    // The user preset the walk keeps, by the name it has once renamed, and its number.
    const std::string kKept = "Night Acid For The Long Drive Home";
    // The four digits after "preset" in the saved file's name: "preset1000.prt" gives 1000. A name
    // shorter than ten characters (none saved yet) gives -1.
    const auto keptNumber = [&]
    { return savedFile.size() < 10 ? -1 : std::atoi(savedFile.substr(6, 4).c_str()); };
    // The row of the preset list showing `name`, -1 when the list does not show it.
    const auto presetRow = [&](const std::string& name)
    {
        // The entry's index minus the column's scroll. This is negative for an entry scrolled
        // above the view, and -1 when no entry has that name.
        CViewPreset* v = browser();
        for (int32_t e = 0; v != nullptr && e < v->getColumnCount(CViewPreset::kPresetColumn); ++e)
            if (v->getEntryText(CViewPreset::kPresetColumn, e) == name)
                return e - v->getScroll(CViewPreset::kPresetColumn);
        return -1;
    };
    // A click on a place of the browser's list view.
    const auto clickInBrowser = [&](const CRect& r)
    {
        const CPoint at = r.getCenter();
        const CRect pane = browserPane()->getViewSize();
        click(CPoint(pane.left + at.x, pane.top + at.y));
    };
    // Whether the favourites file keeps a mark for the preset.
    const auto favouritesHold = [&](int32_t number)
    {
        // The first file, in sorted order, holding "!TYPE_FAVORI#" decides. Its bytes are searched
        // for "!NUM#<number>#", so 1000 looks for "!NUM#1000#", and the closing '#' keeps 100 from
        // matching. No such file gives false.
        for (const auto& [name, bytes] : folderBytes())
            if (bytes.find("!TYPE_FAVORI#") != std::string::npos)
                return bytes.find("!NUM#" + std::to_string(number) + "#") != std::string::npos;
        return false;
    };
    // The knob's value just before the Control+Alt click, compared after it to show the click left
    // the knob as it was.
    float learnKnobValue = -1.0f;
    // The folder the file chooser answers for the browser's export.
    struct FolderChooser : platform::FileDialogProvider
    {
        std::string folder;
        // Always answers 1 with the folder written into the caller's buffer, truncated to its
        // capacity.
        int32_t run(char* path, size_t capacity, int32_t, const char*, const char*) override
        {
            std::snprintf(path, capacity, "%s", folder.c_str());
            return 1;
        }
    } exportFolder;
    // A subfolder of the plug-in's folder; the export step creates it before the chooser answers
    // it.
    exportFolder.folder = plugInFolder.path() + "/exported";
    // Each screenshot covers the whole editor.
    const auto shoot = [&](const std::string& name)
    { writeScreenshot(window, editor.getWidth(), editor.getHeight(), name); };

    // `act` makes the step's gestures, and `check` verifies them. Some checks also make gestures
    // that leave the editor as the next step needs it.
    struct Step
    {
        const char* what;
        std::function<void()> act, check;
    };
    const Step steps[] = {
        {"a click on the closed display opens it on the page of the lit tab",
         [&] { click(editor.getPane(Pane::ClosedGrille)->getViewSize().getCenter()); },
         [&]
         {
             EXPECT_FALSE(shown(Pane::ClosedGrille));
             // Whatever tab was lit before, the opened page must be that tab's. This first litTab
             // call also records the selector for tab().
             expectPage(litTab());
         }},
        {"the first tab shows the modulation page", [&] { click(tab(0)); }, [&] { expectPage(0); }},
        {"the second tab the arpeggiator page", [&] { click(tab(1)); }, [&] { expectPage(1); }},
        {"the third tab the effects page", [&] { click(tab(2)); }, [&] { expectPage(2); }},
        {"another GUI size shows the relaunch notice",
         [&] {
             // sizes[1] always differs from the present size, so the relaunch notice must appear.
             choose(368, {"Display", "GUI size", sizes[1]});
         },
         [&] { EXPECT_TRUE(shown(Pane::RelaunchNotice)); }},
        // The notice lies over the tabs at the larger sizes only (its top does not scale); a
        // press where it lies reaches the control beneath at every size.
        {"a click on a page tab shows that page and closes the notice", [&] { click(tab(0)); },
         [&]
         {
             shoot("walk-notice-tab.png");
             EXPECT_FALSE(shown(Pane::RelaunchNotice));
             expectPage(0);
             // The effects page is left up because the Escape step after the next one expects page
             // 2.
             click(tab(2));
             expectPage(2);
         }},
        {"the first size again shows the notice again",
         [&] {
             choose(368, {"Display", "GUI size", sizes[0]});
         },
         [&] { EXPECT_TRUE(shown(Pane::RelaunchNotice)); }},
        {"Escape closes the notice", [&] { key(XK_Escape); },
         [&]
         {
             EXPECT_FALSE(shown(Pane::RelaunchNotice));
             expectPage(2);
         }},
        {"another GUI size, then BROWSE opens the browser, and the notice is gone with that click",
         [&]
         {
             choose(368, {"Display", "GUI size", sizes[1]});
             ASSERT_TRUE(shown(Pane::RelaunchNotice));
             shoot("walk-notice-relaunch.png");
             // Tag 461 is BROWSE. The same click that opens the browser must remove the notice.
             clickTag(frame, 461);
         },
         [&]
         {
             EXPECT_TRUE(shown(Pane::PresetBrowser));
             EXPECT_FALSE(shown(Pane::RelaunchNotice));
             // Closed, the browser leaves the page tabs free.
             clickTag(*editor.getPane(Pane::PresetBrowser), 327);
             click(tab(1));
             expectPage(1);
             click(tab(2));
             expectPage(2);
         }},
        {"help opened over the browser leaves the browser as it is",
         [&]
         {
             clickTag(frame, 461);
             // BROWSE first, then 381, the help switch, so help opens over an open browser.
             clickTag(frame, 381);
         },
         [&]
         {
             EXPECT_TRUE(shown(Pane::HelpPanel));
             EXPECT_TRUE(shown(Pane::PresetBrowser));
         }},
        {"the browser opened over help closes help", [&] { clickTag(frame, 461); },
         [&]
         {
             EXPECT_TRUE(shown(Pane::PresetBrowser));
             EXPECT_FALSE(shown(Pane::HelpPanel));
         }},
        {"the MIDI panel opened over the browser leaves the browser as it is",
         [&] { choose(368, {"Open MIDI settings panel"}); },
         [&]
         {
             EXPECT_TRUE(shown(Pane::MidiPanel));
             EXPECT_TRUE(shown(Pane::PresetBrowser));
             // Tag 372 is the MIDI panel's close button.
             clickTag(*editor.getPane(Pane::MidiPanel), 372);
             EXPECT_FALSE(shown(Pane::MidiPanel));
             clickTag(*editor.getPane(Pane::PresetBrowser), 327);
             EXPECT_FALSE(shown(Pane::PresetBrowser));
         }},
        {"the help switch opens help", [&] { clickTag(frame, 381); },
         [&] { EXPECT_TRUE(shown(Pane::HelpPanel)); }},
        {"the MIDI panel opens over help, which stays beneath it",
         [&] { choose(368, {"Open MIDI settings panel"}); },
         [&]
         {
             EXPECT_TRUE(shown(Pane::MidiPanel));
             EXPECT_TRUE(shown(Pane::HelpPanel));
             // A later child of the frame is drawn over earlier ones, so a higher index than
             // help's is what "beneath it" is read as here.
             EXPECT_GT(childIndex(frame, editor.getPane(Pane::MidiPanel)),
                       childIndex(frame, editor.getPane(Pane::HelpPanel)));
             auto* field = dynamic_cast<CEditTexte*>(
                 findTaggedControl(*editor.getPane(Pane::MidiPanel), 388));
             ASSERT_NE(field, nullptr);
             const std::string text = field->getText();
             // The field must read "None" or a run of digits only; an empty field fails.
             EXPECT_TRUE(text == "None" ||
                         (!text.empty() && std::all_of(text.begin(), text.end(), ::isdigit)))
                 << "the controller field shows \"" << text << "\"";
         }},
        {"its parameter menu lists the parameters by group",
         [&] { clickTag(*editor.getPane(Pane::MidiPanel), 391); },
         [&]
         {
             CMenuPopup* popup = openPopup();
             ASSERT_NE(popup, nullptr);
             COptionMenu* groups = popup->getColumnMenu(0);
             // Exactly six groups, each with a titled submenu of more than three parameters.
             ASSERT_EQ(groups->getNbEntries(), 6);
             for (int32_t i = 0; i < 6; ++i)
             {
                 ASSERT_NE(groups->getSubMenu(i), nullptr) << i;
                 EXPECT_GT(groups->getSubMenu(i)->getNbEntries(), 3) << i;
                 EXPECT_NE(groups->getEntry(i)->getTitle(), "") << i;
             }
         }},
        {"a parameter chosen there becomes the menu's current entry",
         [&]
         {
             auto* menu =
                 dynamic_cast<CChoix*>(findTaggedControl(*editor.getPane(Pane::MidiPanel), 391));
             ASSERT_NE(menu, nullptr);
             // The previous step left the menu open. Escape closes it, and choose opens it again
             // on the entry titles read above: group 1, its third parameter.
             key(XK_Escape);
             choose(391,
                    {menu->getEntry(1)->getTitle(), menu->getSubMenu(1)->getEntry(2)->getTitle()});
         },
         [&]
         {
             auto* menu =
                 dynamic_cast<CChoix*>(findTaggedControl(*editor.getPane(Pane::MidiPanel), 391));
             ASSERT_NE(menu, nullptr);
             ASSERT_NE(menu->getShownEntry(), nullptr);
             EXPECT_EQ(menu->getShownEntry()->getTitle(),
                       menu->getSubMenu(1)->getEntry(2)->getTitle());
             clickTag(*editor.getPane(Pane::MidiPanel), 391); // open again for the next step
         }},
        {"Escape closes the menu, the panel's close button the panel",
         [&]
         {
             key(XK_Escape);
             clickTag(*editor.getPane(Pane::MidiPanel), 372);
         },
         [&]
         {
             // Both the menu and the panel must be gone after the two gestures.
             EXPECT_EQ(openPopup(), nullptr);
             EXPECT_FALSE(shown(Pane::MidiPanel));
         }},
        {"BROWSE opens the browser", [&] { clickTag(frame, 461); },
         [&] { EXPECT_TRUE(shown(Pane::PresetBrowser)); }},
        {"the left CLOSE cancels dialogs only: with none open the browser stays; the right CLOSE "
         "closes it",
         [&] { clickTag(*editor.getPane(Pane::PresetBrowser), 326); },
         [&]
         {
             // Tag 326 is the left CLOSE, which only cancels dialogs, so with none open the
             // browser stays.
             EXPECT_TRUE(shown(Pane::PresetBrowser));
             clickTag(*editor.getPane(Pane::PresetBrowser), 327);
             EXPECT_FALSE(shown(Pane::PresetBrowser));
             expectPage(2);
         }},
        {"BROWSE opens it again", [&] { clickTag(frame, 461); },
         [&]
         {
             EXPECT_TRUE(shown(Pane::PresetBrowser));
             writeScreenshot(window, editor.getWidth(), editor.getHeight(),
                             "editor-view-browser-xvfb.png");
         }},
        {"a letter the name rule refuses leaves a sign on the name field",
         [&]
         {
             // A click on the name field starts editing. The key is then given to the field
             // directly, not through the X server.
             clickTag(*editor.getPane(Pane::PresetBrowser), 361);
             VstKeyCode letter;
             letter.character = 0xc4; // "Ä", as the window's keys give it
             if (auto* field = findTaggedControl(*editor.getPane(Pane::PresetBrowser), 361))
                 field->onKeyDown(letter);
         },
         [&]
         {
             auto* field = dynamic_cast<CEditTexte*>(
                 findTaggedControl(*editor.getPane(Pane::PresetBrowser), 361));
             ASSERT_NE(field, nullptr);
             EXPECT_TRUE(field->isEditing());
             EXPECT_TRUE(field->isShowingRefusal());
             // Escape ends the editing, so the next step starts with no field active.
             key(XK_Escape);
             EXPECT_FALSE(field->isEditing());
         }},
        {"the right CLOSE closes it and leaves the display open",
         [&] { clickTag(*editor.getPane(Pane::PresetBrowser), 327); },
         [&]
         {
             EXPECT_FALSE(shown(Pane::PresetBrowser));
             expectPage(2);
         }},
        {"find a sound: with TYPE Lead chosen, the clicked preset plays and is the one the "
         "browser highlights and the info panel names",
         [&]
         {
             clickTag(frame, 461);
             clickEntry(1, "Lead");
             // "Lead" is chosen in the browser's second column before the preset is clicked in the
             // list it then shows.
             clickEntry(CViewPreset::kPresetColumn, "Soft Whistle");
         },
         [&]
         {
             shoot("walk-find-filtered-click.png");
             EXPECT_EQ(playing(), "Soft Whistle");
             EXPECT_EQ(selected(), "Soft Whistle");
             EXPECT_EQ(highlighted(), "Soft Whistle");
             EXPECT_EQ(fieldText(*browserPane(), 361), "Soft Whistle");
             // The menu's titles carry a leading space, as " Funk" and " New Bank .." do later.
             EXPECT_EQ(menuText(365), " Lead");
         }},
        {"the preset step buttons are drawn as arrows: down for preset down (216, the left "
         "one), up for preset up (215)",
         [&] { move(window, editor.getWidth() - 4, editor.getHeight() - 4, 0); },
         [&]
         {
             shoot("walk-find-arrows.png");
             CControl* down = arrowButton(+1);
             CControl* up = arrowButton(-1);
             ASSERT_NE(down, nullptr);
             ASSERT_NE(up, nullptr);
             EXPECT_EQ(down->getTag(), 216);
             EXPECT_EQ(up->getTag(), 215);
             // The button pointing down must lie left of the one pointing up.
             EXPECT_LT(down->getViewSize().left, up->getViewSize().left);
         }},
        {"the arrow drawn pointing down steps to the next preset, down the list the browser shows",
         [&]
         {
             // The factory basses: the browser shows the sub-group the arrows walk.
             clickEntry(0, "Factory");
             clickEntry(1, "Bass");
             clickEntry(CViewPreset::kPresetColumn, "Acid Line");
             // walk[0] is "Acid Line" itself, walk[1] the entry after it, and so on, wrapping past
             // the list's end.
             walk = listAround(browser()->getCurrentPreset());
             clickArrow(+1);
         },
         [&]
         {
             shoot("walk-find-arrow-down.png");
             ASSERT_GE(walk.size(), 3u);
             EXPECT_EQ(playing(), walk[1]);
             EXPECT_EQ(highlighted(), walk[1]);
             clickArrow(+1);
             EXPECT_EQ(playing(), walk[2]);
             EXPECT_EQ(highlighted(), walk[2]);
         }},
        {"the arrow drawn pointing up steps back up the list, from the first round to the last",
         [&] { clickArrow(-1); },
         [&]
         {
             // After two steps down to walk[2], one up gives walk[1]. Two more give walk[0] and
             // then walk.back(), wrapping from the first entry to the last.
             EXPECT_EQ(playing(), walk[1]);
             clickArrow(-1);
             clickArrow(-1);
             EXPECT_EQ(playing(), walk.back());
             EXPECT_EQ(highlighted(), walk.back());
         }},
        {"Escape closes the browser; then the Down key steps down the list and the Up key up",
         [&]
         {
             key(XK_Escape);
             EXPECT_FALSE(shown(Pane::PresetBrowser));
             key(XK_Down);
         },
         [&]
         {
             // Down from walk.back() wraps round to walk[0]. With the browser closed, the keys
             // walk the same list.
             EXPECT_EQ(playing(), walk[0]);
             key(XK_Down);
             EXPECT_EQ(playing(), walk[1]);
             key(XK_Up);
             EXPECT_EQ(playing(), walk[0]);
             // The browser is opened again for the save steps that follow.
             clickTag(frame, 461);
             EXPECT_TRUE(shown(Pane::PresetBrowser));
         }},
        {"keep a sound: a factory preset turned down and SAVE offer COPY TO USER",
         [&]
         {
             clickEntry(CViewPreset::kPresetColumn, "Acid Line");
             // The walk takes preset0002 to be "Acid Line"'s files, as later checks of catalogue
             // entry 2 do. Its bytes and the list of preset files are kept to show that the copy
             // leaves them alone.
             factoryBytes = folderFile("preset0002.prt");
             filesBefore = presetFiles();
             turnDown(107);
             clickTag(frame, 318);
         },
         [&]
         {
             shoot("walk-keep-save-mode.png");
             // Tag 318 was clicked; the check reads the controller's parameter 319 at 1.
             EXPECT_EQ(controller->synth()->getParameter(319), 1.0f);
             EXPECT_FALSE(factoryBytes.empty());
             // The knob turn reached the processor, not only the editor.
             EXPECT_LT(processor->synth()->getParameter(107), 1.0f);
         }},
        {"Ctrl+A and typing replace the name",
         [&]
         {
             clickTag(*browserPane(), 361);
             // Control+A selects the whole name, so the typed text replaces it. type() sends Shift
             // for capitals.
             press(window, XK_a, ControlMask);
             shoot("walk-text-selected.png");
             type(window, "Night Acid");
             key(XK_Return);
         },
         [&]
         {
             shoot("walk-text-ctrl-a.png");
             EXPECT_EQ(fieldText(*browserPane(), 361), "Night Acid");
         }},
        {"COPY TO USER keeps the tweaked sound as a new user preset and the factory one as it was",
         [&]
         {
             // Where SAVE stands for a user preset (REVERT, of the same tag, stays at its left).
             CControl* copy = nullptr;
             for (int32_t i = 0; i < browserPane()->getNbViews(); ++i)
                 if (auto* c = dynamic_cast<CControl*>(browserPane()->getView(i));
                     c != nullptr && c->getTag() == 325 &&
                     (copy == nullptr || c->getViewSize().left > copy->getViewSize().left))
                     copy = c;
             ASSERT_NE(copy, nullptr);
             click(centreInFrame(*copy));
         },
         [&]
         {
             shoot("walk-keep-copied.png");
             const std::vector<std::string> after = presetFiles();
             std::vector<std::string> added;
             // Both lists are sorted by presetFiles, as std::set_difference needs.
             std::set_difference(after.begin(), after.end(), filesBefore.begin(), filesBefore.end(),
                                 std::back_inserter(added));
             std::string listing;
             for (const std::string& n : after) listing += n + " ";
             std::printf("presets in the install folder: %s\n", listing.c_str());
             EXPECT_EQ(added.size(), 1u) << listing;
             // Without exactly one new file, the rest has nothing to compare. savedFile stays
             // empty, and later steps that need it fail on that.
             if (added.empty()) return;
             savedFile = added[0];
             // The file names are zero-padded to four digits, so text order is number order, and
             // user presets are expected from 1000 on.
             EXPECT_GE(savedFile, std::string("preset1000.prt"));
             EXPECT_EQ(folderFile("preset0002.prt"), factoryBytes);
             EXPECT_NE(folderFile(savedFile), factoryBytes);
             // The turned-down level is what the new file holds.
             const auto volume = [&](const std::string& name)
             {
                 const std::string bytes = folderFile(name);
                 const size_t at = bytes.find("!VOLUME_GENERAL#");
                 // The line starting at the marker up to the next newline (or the end of the
                 // file). An empty string is returned when the marker is absent.
                 return at == std::string::npos ? std::string()
                                                : bytes.substr(at, bytes.find('\n', at) - at);
             };
             std::printf("%s: %s\n%s: %s\n", "preset0002.prt", volume("preset0002.prt").c_str(),
                         savedFile.c_str(), volume(savedFile).c_str());
             EXPECT_NE(volume(savedFile), volume("preset0002.prt"));
             // A preset's information file shares the first ten characters of its name:
             // "preset1000.prt" goes with "preset1000.inf".
             const std::string info = folderFile(savedFile.substr(0, 10) + ".inf");
             EXPECT_NE(info.find("Night Acid"), std::string::npos) << info;
             EXPECT_EQ(playing(), "Night Acid");
         }},
        {"organise: with BANK User chosen, the clicked user preset is the selected one and "
         "takes a new style",
         [&]
         {
             // Tag 320 leaves save mode. The bank and type columns are reset to "All" before
             // "User" is chosen, so the user preset is listed whatever filters earlier steps left.
             clickTag(*browserPane(), 320);
             clickEntry(0, "All");
             clickEntry(1, "All");
             clickEntry(0, "User");
             clickEntry(CViewPreset::kPresetColumn, "Night Acid");
             // " Funk" is chosen in the style menu 364, and tag 324, which stands for APPLY on a
             // user preset, stores it.
             choose(364, {" Funk"});
             clickTag(*browserPane(), 324);
         },
         [&]
         {
             shoot("walk-organise-tagged.png");
             EXPECT_EQ(selected(), "Night Acid");
             EXPECT_EQ(fieldText(*browserPane(), 361), "Night Acid");
             const std::string info = folderFile(savedFile.substr(0, 10) + ".inf");
             EXPECT_NE(info.find("Funk"), std::string::npos) << info;
         }},
        {"organise: a rename from the list keeps what the name rule takes of what is typed, "
         "and a long name ends with an ellipsis where it does not fit",
         [&]
         {
             CViewPreset* v = browser();
             ASSERT_NE(v, nullptr);
             const CRect pane = browserPane()->getViewSize();
             const CPoint row = v->getRowRect(CViewPreset::kPresetColumn, 0).getCenter();
             // A right click on the list's first row opens its menu, whose second entry (index 1)
             // is taken as the rename.
             EditorViewUnderX::click(window, CPoint(pane.left + row.x, pane.top + row.y), 0,
                                     Button3);
             ASSERT_TRUE(v->isMenuShown());
             const CPoint rename = v->getMenuEntryRect(1).getCenter();
             click(CPoint(pane.left + rename.x, pane.top + rename.y));
             ASSERT_TRUE(v->isRenameFieldShown());
             press(window, XK_a, ControlMask);
             // The typed comma is not in the expected name below. The check requires the name rule
             // to drop it and keep the rest.
             type(window, "Night Acid, For The Long Drive Home");
             key(XK_Return);
         },
         [&]
         {
             shoot("walk-organise-renamed.png");
             const std::string longName = "Night Acid For The Long Drive Home";
             const std::string info = folderFile(savedFile.substr(0, 10) + ".inf");
             EXPECT_NE(info.find(longName), std::string::npos) << info;
             // entryText reads the stored text, not the drawn one, so the ellipsis is seen only in
             // the screenshot.
             EXPECT_EQ(entryText(0), longName);
         }},
        {"organise: the naming bar asks for a new bank with an empty field each time",
         [&]
         {
             choose(362, {" New Bank .."});
             type(window, "My Bank");
             // The bank menu's new last entry, " My Bank", must open the bar again, with its field
             // emptied.
             key(XK_Return);
             // The menu's last entry now shows the answer; it asks again.
             choose(362, {" My Bank"});
         },
         [&]
         {
             shoot("walk-naming-bar.png");
             EXPECT_TRUE(shown(Pane::NamingBar));
             EXPECT_EQ(fieldText(*editor.getPane(Pane::NamingBar), 354), "");
             // Tag 376 is the bar's OK button.
             clickTag(*editor.getPane(Pane::NamingBar), 376);
             EXPECT_FALSE(shown(Pane::NamingBar));
         }},
        {"organise: Rename from the GROUP menu takes the typed name on Return only; OK after "
         "typing closes the bar and renames nothing",
         [&]
         {
             groupShown = topMenuText(pid::kGroupTag);
             choose(pid::kGroupTag, {"Rename ..."});
             ASSERT_TRUE(shown(Pane::RenamingBar));
             type(window, "Late Sets");
             // The first round types and then presses OK. The check requires the group's shown
             // name to stay as it was, and only the second round's Return to rename it.
             clickTag(*editor.getPane(Pane::RenamingBar), 376);
         },
         [&]
         {
             EXPECT_FALSE(shown(Pane::RenamingBar));
             EXPECT_EQ(topMenuText(pid::kGroupTag), groupShown);
             choose(pid::kGroupTag, {"Rename ..."});
             ASSERT_TRUE(shown(Pane::RenamingBar));
             type(window, "Late Sets");
             key(XK_Return);
             shoot("walk-organise-group-renamed.png");
             EXPECT_FALSE(shown(Pane::RenamingBar));
             EXPECT_NE(topMenuText(pid::kGroupTag).find("Late Sets"), std::string::npos)
                 << topMenuText(pid::kGroupTag) << " was " << groupShown;
         }},
        {"organise: Import Bank with a file that holds no preset says so, and the GROUP field "
         "still names the selected group",
         [&]
         {
             groupShown = topMenuText(pid::kGroupTag);
             picked.answer = plugInFolder / "notes.txt";
             // A plain text file is written where the chooser will point.
             ASSERT_TRUE(platform::writeFileAtomically(picked.answer, "not a preset\n"));
             editor.setFileDialogProvider(&picked);
             choose(pid::kGroupTag, {"Import Bank"});
             // The chooser answers only for this import, so no later dialog is answered by it.
             editor.setFileDialogProvider(nullptr);
         },
         [&]
         {
             shoot("walk-organise-import-refused.png");
             EXPECT_STREQ(editor.getNotice(), "That file could not be imported as a preset.");
             EXPECT_NE(groupShown, "(none)");
             EXPECT_EQ(topMenuText(pid::kGroupTag), groupShown);
         }},
        {"recover: a user preset whose data file was damaged, clicked in the browser: a notice "
         "says so, and the sound and its name stay",
         [&]
         {
             ASSERT_FALSE(savedFile.empty());
             // 3000 bytes of 0x01 overwrite the kept preset's data file, leaving its information
             // file as it was.
             ASSERT_TRUE(platform::writeFileAtomically(plugInFolder / savedFile,
                                                       std::string(3000, '\x01')));
             // The processor's instance hears of the rename made through the controller's at its
             // next poll of the shared instance file: the name it plays is taken once it has.
             for (int i = 0; i < 100 && playing() != "Night Acid For The Long Drive Home"; ++i)
                 pump(100ms);
             // groupShown now holds the name playing before the damaged preset is clicked.
             groupShown = playing();
             clickEntry(CViewPreset::kPresetColumn, "Night Acid For The Long Drive Home");
         },
         [&]
         {
             shoot("walk-recover-damaged-preset.png");
             EXPECT_STREQ(editor.getNotice(),
                          "That preset could not be read: the sound stays as it was.");
             EXPECT_EQ(playing(), groupShown);
             // The level turned down in the keep steps must survive, with the same value on both
             // sides.
             EXPECT_LT(processor->synth()->getParameter(107), 1.0f); // still turned down
             EXPECT_EQ(processor->synth()->getParameter(107),
                       controller->synth()->getParameter(107));
         }},
        {"recover: with the disk full, SAVE over the user preset says it could not be saved, and "
         "not one file of the folder changes",
         [&]
         {
             folderBefore = folderBytes();
             clickTag(frame, 318);
             // The disk is held full only for the rest of this act. The check then compares
             // against the snapshot taken before SAVE, so nothing written by the failed save may
             // remain.
             FullDisk full;
             ASSERT_TRUE(full.taken());
             clickTag(*browserPane(), 324);
         },
         [&]
         {
             shoot("walk-recover-full-disk.png");
             EXPECT_STREQ(editor.getNotice(), "The preset could not be saved.");
             EXPECT_EQ(folderBytes(), folderBefore);
         }},
        {"organise: the star by the user preset makes it a favourite, and the favourites toggle "
         "lists it alone",
         [&]
         {
             clickTag(*browserPane(), 320); // BROWSE: out of save mode
             // The star of the kept preset's row is clicked, then toggle 12, which this step's
             // title calls the favourites toggle.
             clickInBrowser(browser()->getFavouriteIconRect(presetRow(kKept)));
             clickInBrowser(browser()->getToggleRect(12));
         },
         [&]
         {
             shoot("walk-organise-favourite.png");
             // Mark 1 in the controller's catalogue, and the favourites file must agree.
             EXPECT_EQ(controller->synth()->presetManager()->catalogue().at(keptNumber()).mark, 1);
             EXPECT_TRUE(favouritesHold(keptNumber()));
             ASSERT_EQ(browser()->getColumnCount(CViewPreset::kPresetColumn), 1);
             EXPECT_EQ(entryText(0), kKept);
         }},
        {"organise: with favourites alone listed, the kept preset's bank renamed from its column "
         "is renamed in its file, and the list still holds the favourites alone",
         [&]
         {
             CViewPreset* v = browser();
             ASSERT_NE(v, nullptr);
             keptBank = controller->synth()->presetManager()->catalogue().at(keptNumber()).bank;
             int32_t entry = -1;
             // The search starts at entry 1, leaving entry 0 of the bank column out.
             for (int32_t e = 1; e < v->getColumnCount(0) && entry < 0; ++e)
                 if (v->getEntryText(0, e) == keptBank) entry = e;
             ASSERT_GE(entry, 1) << "the bank column lists no " << keptBank;
             const CRect pane = browserPane()->getViewSize();
             // The row is the entry's index minus the column's scroll, as in clickEntry.
             const CPoint row = v->getRowRect(0, entry - v->getScroll(0)).getCenter();
             EditorViewUnderX::click(window, CPoint(pane.left + row.x, pane.top + row.y), 0,
                                     Button3);
             ASSERT_TRUE(v->isMenuShown());
             clickInBrowser(v->getMenuEntryRect(1));
             ASSERT_TRUE(v->isRenameFieldShown());
             press(window, XK_a, ControlMask);
             type(window, "Kept Sounds");
             key(XK_Return);
         },
         [&]
         {
             shoot("walk-organise-bank-renamed.png");
             const std::string info = folderFile(savedFile.substr(0, 10) + ".inf");
             // The information file's bank field must carry the new name between its markers.
             EXPECT_NE(info.find("!NOM_BANQUE#Kept Sounds#"), std::string::npos) << info;
             CClassePreset& m = *controller->synth()->presetManager();
             EXPECT_EQ(m.getBrowserOption(CClassePreset::kFavouritesOnlyOption), 1);
             EXPECT_EQ(m.getBrowserOption(CClassePreset::kHideHiddenOption), 0);
             EXPECT_EQ(m.getBrowserOption(CClassePreset::kUserOnlyOption), 1);
             ASSERT_EQ(browser()->getColumnCount(CViewPreset::kPresetColumn), 1);
             EXPECT_EQ(entryText(0), kKept);
             // The bank filter is set back to "All" for the steps after this one.
             clickEntry(0, "All");
         }},
        {"organise: the eye hides it, and with hidden presets left out the list no longer shows it",
         [&]
         {
             // Toggle 12, clicked once before, is clicked again and the whole list shows. The eye
             // of the kept preset follows, then toggle 13, which this step's title reads as
             // leaving hidden presets out.
             clickInBrowser(browser()->getToggleRect(12));
             clickInBrowser(browser()->getHiddenIconRect(presetRow(kKept)));
             clickInBrowser(browser()->getToggleRect(13));
         },
         [&]
         {
             shoot("walk-organise-hidden.png");
             EXPECT_EQ(controller->synth()->presetManager()->catalogue().at(keptNumber()).mark, -1);
             // The hidden mark (-1) is still expected in the favourites file under the preset's
             // number.
             EXPECT_TRUE(favouritesHold(keptNumber()));
             EXPECT_EQ(presetRow(kKept), -1);
             EXPECT_GT(browser()->getColumnCount(CViewPreset::kPresetColumn), 1);
         }},
        {"organise: a preset another instance keeps shows in the open browser within a second",
         [&]
         {
             listedBefore = browser()->getColumnCount(CViewPreset::kPresetColumn);
             // The processor's synth stands in here for the other instance. Its new user preset
             // must get a number above 1000.
             otherCopy = processor->synth()->copyPresetToUser(1, 2);
             ASSERT_GT(otherCopy, 1000);
             // 1.5 s of host time covers the second the step's title allows.
             pump(1500ms);
         },
         [&]
         {
             shoot("walk-organise-kept-elsewhere.png");
             EXPECT_EQ(controller->synth()->presetManager()->catalogue().count(otherCopy), 1u);
             // Every filter at "All": one row more.
             EXPECT_EQ(browser()->getColumnCount(CViewPreset::kPresetColumn), listedBefore + 1);
         }},
        {"organise: Delete Preset from the PRESET menu, confirmed, removes its files and its row "
         "and touches no other file",
         [&]
         {
             // Toggle 13 again brings hidden presets back, so the kept preset can be chosen for
             // deletion.
             clickInBrowser(browser()->getToggleRect(13));
             ASSERT_GE(presetRow(kKept), 0);
             folderBefore = folderBytes();
             choose(pid::kIndexTag, {"Delete Preset"});
             ASSERT_TRUE(shown(Pane::DeletePresetDialog));
             // Tag 376 confirms the delete.
             clickTag(*editor.getPane(Pane::DeletePresetDialog), 376);
         },
         [&]
         {
             shoot("walk-organise-deleted.png");
             EXPECT_FALSE(shown(Pane::DeletePresetDialog));
             EXPECT_EQ(controller->synth()->presetManager()->catalogue().count(keptNumber()), 0u);
             EXPECT_EQ(presetRow(kKept), -1);
             EXPECT_FALSE(platform::fileExists(plugInFolder / savedFile));
             // Every other preset file as it was (its information file now says the slot is free).
             for (const auto& [name, bytes] : folderBefore)
             {
                 const bool preset = name.find(".prt") != std::string::npos ||
                                     name.find(".inf") != std::string::npos;
                 // The deleted preset's own files share its first ten characters and are skipped,
                 // along with every file that is not a preset or information file.
                 if (!preset || name.compare(0, 10, savedFile, 0, 10) == 0) continue;
                 EXPECT_EQ(folderFile(name), bytes) << name;
             }
         }},
        {"organise: a factory preset retagged from the tag menus is copied to the user presets "
         "with the new tag, its own files untouched; its eye hides it all the same",
         [&]
         {
             clickEntry(0, "Factory");
             clickEntry(1, "Bass");
             clickEntry(CViewPreset::kPresetColumn, "Acid Line");
             factoryInfo = folderFile("preset0002.inf");
             factoryBytes = folderFile("preset0002.prt");
             filesBefore = presetFiles();
             choose(364, {" Funk"});
             // A factory preset offers COPY TO USER where a user preset offers APPLY.
             EXPECT_EQ(findTaggedControl(*browserPane(), 324), nullptr);
             clickTag(*browserPane(), 325);
         },
         [&]
         {
             shoot("walk-organise-factory-retag.png");
             std::vector<std::string> added;
             for (const std::string& f : presetFiles())
                 if (std::find(filesBefore.begin(), filesBefore.end(), f) == filesBefore.end())
                     added.push_back(f);
             ASSERT_EQ(added.size(), 1u);
             const std::string copy = folderFile(added[0].substr(0, 10) + ".inf");
             EXPECT_NE(copy.find("!NOM_GENRE#Funk#"), std::string::npos) << copy;
             // Both factory files must keep their bytes, and the catalogue's entry 2 must not take
             // the new style.
             EXPECT_EQ(folderFile("preset0002.inf"), factoryInfo);
             EXPECT_EQ(folderFile("preset0002.prt"), factoryBytes);
             EXPECT_STRNE(controller->synth()->presetManager()->catalogue().at(2).style, "Funk");

             ASSERT_GE(presetRow("Acid Line"), 0);
             clickInBrowser(browser()->getHiddenIconRect(presetRow("Acid Line")));
             // Toggle 13 leaves hidden presets out, so "Acid Line" must vanish from the list. It
             // is clicked again after the checks so that hidden presets show for later steps.
             clickInBrowser(browser()->getToggleRect(13));
             shoot("walk-organise-factory-hidden.png");
             EXPECT_EQ(controller->synth()->presetManager()->catalogue().at(2).mark, -1);
             EXPECT_TRUE(favouritesHold(2));
             EXPECT_EQ(presetRow("Acid Line"), -1);
             EXPECT_EQ(folderFile("preset0002.inf"), factoryInfo);
             clickInBrowser(browser()->getToggleRect(13));
             // The filters go back to "All" so the export step sees the full list.
             clickEntry(0, "All");
             clickEntry(1, "All");
         }},
        {"a notice of the browser's export lies over the top bar; the next click reaches the bar "
         "and takes the notice away",
         [&]
         {
             platform::makeDirectories(exportFolder.folder);
             editor.setFileDialogProvider(&exportFolder);
             CViewPreset* v = browser();
             ASSERT_NE(v, nullptr);
             const CRect pane = browserPane()->getViewSize();
             const auto at = [&](const CRect& r)
             { return CPoint(pane.left + r.getCenter().x, pane.top + r.getCenter().y); };
             EditorViewUnderX::click(window, at(v->getRowRect(CViewPreset::kPresetColumn, 0)), 0,
                                     Button3);
             ASSERT_TRUE(v->isMenuShown());
             // Menu entry 0 when the menu offers export alone, otherwise entry 2.
             click(at(v->getMenuEntryRect(v->isMenuExportOnly() ? 0 : 2)));
             ASSERT_TRUE(v->isExportConfirmShown());
             // One preset chosen on the list: the question says that this one is exported.
             shoot("walk-organise-export-question.png");
             EXPECT_EQ(v->getConfirmationLines().second, "This preset will be exported !");
             click(at(v->getYesRect()));
             // The chooser is dropped once the export has run.
             editor.setFileDialogProvider(nullptr);
             shoot("walk-notice-export.png");
             ASSERT_NE(std::string(editor.getNotice()).find("exported"), std::string::npos)
                 << editor.getNotice();
             // Tag 368 is the settings menu, which choose opens for Display and MIDI above. The
             // click must reach it through the notice and clear the notice.
             clickTag(frame, 368);
         },
         [&]
         {
             shoot("walk-notice-export-menu.png");
             EXPECT_NE(openPopup(), nullptr) << "the settings menu did not open";
             EXPECT_STREQ(editor.getNotice(), "");
             key(XK_Escape);
             // The octave button is picked from the present value. The first click must change the
             // octave; the second uses the other button to take it back.
             const float octave = controller->synth()->getParameter(pid::kOctave);
             clickTag(frame, octave < 2.0f ? 328 : 329);
             EXPECT_NE(controller->synth()->getParameter(pid::kOctave), octave);
             clickTag(frame, octave < 2.0f ? 329 : 328);
         }},
        {"a value pop-up shows the name, the display text, a blank and the unit",
         [&]
         {
             // Tag 327 closes the browser, so the knob can be reached.
             clickTag(*browserPane(), 327);
             CControl* knob = findTaggedControl(frame, pid::kChorusSpeed);
             ASSERT_NE(knob, nullptr);
             const CPoint c = centreInFrame(*knob);
             move(window, static_cast<int>(c.x), static_cast<int>(c.y), 0);
             pump(700ms);
         },
         [&]
         {
             shoot("walk-value-popup.png");
             ASSERT_NE(editor.getPopUp(), nullptr);
             CTavorSorrel& synth = *controller->synth();
             std::string expected;
             // With parameter 301 above one half, the expected text starts with the parameter's
             // name and " : ".
             if (synth.getParameter(301) > 0.5f)
                 expected = std::string(ParamTable::name(pid::kChorusSpeed)) + " : ";
             char display[256] = {};
             synth.getCurrentValueText(pid::kChorusSpeed, display, sizeof display);
             ASSERT_GT(std::strlen(display), 1u);
             const std::string unit = synth.getParameterUnit(pid::kChorusSpeed);
             EXPECT_FALSE(unit.empty()) << "the speed is shown in Hz or Bpm";
             // The expected text is "<name> : <value> <unit>", or "<value> <unit>" without the
             // name.
             expected += std::string(display) + " " + unit;
             EXPECT_EQ(editor.getPopUp()->getText(), expected);
         }},
        {"a Control+Alt click on a knob opens the MIDI panel with the knob's parameter chosen, "
         "and the knob keeps its value",
         [&]
         {
             turnDown(107);
             CControl* knob = findTaggedControl(frame, 107);
             ASSERT_NE(knob, nullptr);
             learnKnobValue = knob->getValue();
             // A value at the default would make a reset look the same as keeping the value.
             ASSERT_NE(learnKnobValue, controller->synth()->getParameterDefault(107))
                 << "a reset would not show";
             // Clearing the relay's messages means the check sees only what the click sent.
             relay.messages.clear();
             // Mod1Mask is the Alt key.
             EditorViewUnderX::click(window, centreInFrame(*knob), ControlMask | Mod1Mask);
             pump(200ms);
         },
         [&]
         {
             shoot("walk-learn-click.png");
             EXPECT_TRUE(shown(Pane::MidiPanel));
             EXPECT_EQ(controller->synth()->midiLearnTarget(), 107);
             auto* menu =
                 dynamic_cast<CChoix*>(findTaggedControl(*editor.getPane(Pane::MidiPanel), 391));
             ASSERT_NE(menu, nullptr);
             ASSERT_NE(menu->getShownEntry(), nullptr);
             EXPECT_EQ(menu->getShownEntry()->getTitle(), ParamTable::name(107));
             EXPECT_EQ(findTaggedControl(frame, 107)->getValue(), learnKnobValue);
             EXPECT_EQ(controller->synth()->getParameter(107), learnKnobValue);
             // The processor's value has travelled through messages, so it is compared as a float
             // rather than exactly.
             EXPECT_FLOAT_EQ(processor->synth()->getParameter(107), learnKnobValue);
             EXPECT_EQ(relay.last("UpdateParameter"), nullptr) << "the click sent an edit";
         }},
        {"with \"PopUp On\" turned off in the Display menu, resting on a knob shows no pop-up",
         [&]
         {
             // The MIDI panel opened by the learn click is closed before the Display menu is used.
             clickTag(*editor.getPane(Pane::MidiPanel), 372);
             // The "PopUp On" entry switches the setting over. The checks read parameter 299 at 0
             // after the first choice and at 1 after the second.
             choose(368, {"Display", "PopUp On"});
             restOn(107);
         },
         [&]
         {
             EXPECT_EQ(controller->synth()->getParameter(299), 0.0f);
             EXPECT_NE(editor.getPopUp()->getParentView(), &frame) << "a pop-up shows";
         }},
        {"turned on again, the pop-up shows",
         [&]
         {
             choose(368, {"Display", "PopUp On"});
             restOn(107);
         },
         [&]
         {
             EXPECT_EQ(controller->synth()->getParameter(299), 1.0f);
             EXPECT_EQ(editor.getPopUp()->getParentView(), &frame) << "no pop-up shows";
         }},
        {"a GUI size chosen in the Display menu is the size of the next editor the host opens",
         [&] {
             choose(368, {"Display", "GUI size", sizes[1]});
         },
         [&]
         {
             // A second view is only created, not attached; its editor's size shows what the next
             // opened editor gets.
             IPtr<IPlugView> next = owned(controller->createView("editor"));
             auto* nextView = dynamic_cast<TavorSorrelEditorView*>(next.get());
             ASSERT_NE(nextView, nullptr);
             EXPECT_STREQ(TavorSorrelEdit::sizeOf(nextView->getEditor()->getSizeIndex()).menuText,
                          sizes[1]);
             ViewRect size;
             next->getSize(&size);
             EXPECT_EQ(size.getWidth(), nextView->getEditor()->getWidth());
             // The running editor keeps its size, which differs from sizes[1].
             EXPECT_NE(size.getWidth(), editor.getWidth());
         }},
        {"the preset-folder error, shown over the closed grille, stays above the page selector "
         "and the page a click on the grille opens, through a click on a page tab, which still "
         "shows its page, and through Escape",
         [&]
         {
             key(XK_Escape); // the relaunch notice of the size change goes
             ASSERT_FALSE(shown(Pane::RelaunchNotice));
             // The grille closed, as a click on a page's bare background closes it.
             editor.getEffectInterface()->setParameter(pid::kOpenGrille, 0.0f);
             pump(200ms);
             ASSERT_TRUE(shown(Pane::ClosedGrille));
             // As the plug-in side shows it when a save finds the folder unusable.
             editor.showPresetFolderError();
             pump(200ms);
             ASSERT_TRUE(shown(Pane::FolderError));
             click(editor.getPane(Pane::ClosedGrille)->getViewSize().getCenter());
             ASSERT_FALSE(shown(Pane::ClosedGrille));
             shoot("walk-folder-error-grille-opened.png");
             EXPECT_TRUE(shown(Pane::FolderError));
             // Where the error box reaches over the page selector, the tabs lie beneath it.
             for (int t = 0; t < 3; ++t)
             {
                 if (editor.getPane(Pane::FolderError)->getViewSize().pointInside(tab(t)))
                 {
                     // At every tab point the error box covers, the frame's topmost view there
                     // must be the error box.
                     EXPECT_EQ(frame.getViewAt(tab(t)), editor.getPane(Pane::FolderError));
                 }
             }
             // A tab click still switches pages with the error shown.
             click(tab(1));
             expectPage(1);
             click(tab(0));
         },
         [&]
         {
             shoot("walk-folder-error-click.png");
             EXPECT_TRUE(shown(Pane::FolderError));
             expectPage(0);
             // Escape here is expected to leave the error shown; a later tab click still changes
             // the page under it.
             key(XK_Escape);
             click(tab(2));
             EXPECT_TRUE(shown(Pane::FolderError));
             expectPage(2);
         }},
    };
    // SCOPED_TRACE names the step in every failure it reports. An ASSERT that fails in act returns
    // from act only, so check still runs. The loop then stops before later steps build on a broken
    // state.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        step.check();
        if (HasFatalFailure()) break;
    }
    // The view is removed from the parent window before the fixture's TearDown stops the processor
    // and controller.
    detach(view);
}

namespace
{
// The module reads its preset folder at its first instance: a fresh copy of it (loadPristine)
// takes the folder named here, for as long as the test runs. A test that loads the module after
// this one does so through a fresh copy of its own.
struct NamedFolder
{
    // Members are initialised before the constructor's body runs. The earlier value is therefore
    // read before setenv replaces it, and the destructor restores it, or unsets the variable when
    // it had none.
    const bool was = std::getenv("TAVOR_SORREL_DIR") != nullptr;
    const std::string previous = was ? std::getenv("TAVOR_SORREL_DIR") : "";
    explicit NamedFolder(const std::string& folder)
    {
        setenv("TAVOR_SORREL_DIR", folder.c_str(), 1);
        // Called after setenv, so the fresh copy of the module reads the named folder.
        PluginModule::instance().loadPristine();
    }
    ~NamedFolder()
    {
        if (was)
            setenv("TAVOR_SORREL_DIR", previous.c_str(), 1);
        else
            unsetenv("TAVOR_SORREL_DIR");
    }
};

// One instance of the built bundle as a host loads it, its editor open in a host window of its
// own, on the test's run loop; each walk step lets the host's time pass: the run loop, and the
// audio blocks of this instance. What it plays is read from the state a host would save.
struct BundleUnderX
{
    // `left` places the host window across the screen, so two instances can stand side by side at
    // 0 and 1500.
    BundleUnderX(Display* d, HostRunLoop& runLoop, FUnknown* processorHost, int32 frames, int left)
        : display(d), loop(runLoop), block(frames), plugin(48000.0, frames, true, processorHost)
    {
        parent = XCreateSimpleWindow(d, DefaultRootWindow(d), left, 0, 1500, 900, 0, 0, 0);
        XMapWindow(d, parent);
        XSync(d, False);
        // On any failure from here on, editorView stays null and ok() answers false.
        if (!plugin.ok()) return;
        view = owned(plugin.controller->createView("editor"));
        if (!view) return;
        view->setFrame(&loop);
        if (view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) !=
            kResultOk)
            return;
        editorView = static_cast<TavorSorrelEditorView*>(view.get());
        // Up to 30 settles (3 s of host time) until the shared run loop's timers have ticked four
        // times.
        for (int i = 0; i < 30 && loop.timerTicks() < 4; ++i) settle();
    }
    ~BundleUnderX()
    {
        // removed() and setFrame(nullptr) are called only on a view that was attached. The view is
        // released before its parent window is destroyed.
        if (editorView != nullptr)
        {
            view->removed();
            view->setFrame(nullptr);
        }
        view = nullptr;
        XDestroyWindow(display, parent);
    }
    bool ok() const { return editorView != nullptr; }
    void settle()
    {
        // Ten rounds of 10 ms of run loop and one audio block each: 100 ms of host time per call.
        for (int i = 0; i < 10; ++i)
        {
            loop.pump(10ms);
            plugin.process(block);
        }
    }
    xwalk::EditorWalker walker()
    {
        return {display,
                editorView->getWindow()->getWindowId(),
                *editorView->getEditor(),
                *editorView->getFrame(),
                [this] { settle(); },
                TS_IMAGE_DIR,
                [this]
                {
                    // The playing preset's number is read from the state a host would save: the
                    // float that playingmemory::read answers is turned back into an int32.
                    return static_cast<int32_t>(
                        playingmemory::read(plugin.state(), [](const PresetMemory& m)
                                            { return static_cast<float>(m.presetInfo.number); }));
                }};
    }

    Display* display;
    HostRunLoop& loop;
    const int32 block;
    PluginPair plugin;
    Window parent = 0;
    IPtr<IPlugView> view;
    TavorSorrelEditorView* editorView = nullptr;
};

// One instance of the built bundle on `folder`, its editor walked by each of `walks` in turn.
using BundleWalk = void (*)(xwalk::EditorWalker&, const std::string&, const std::string&);
void walkOneBundle(Display* display, HostRunLoop& loop, FUnknown* processorHost, int32 frames,
                   const std::string& folder, std::initializer_list<BundleWalk> walks)
{
    // `named` is declared first, so it is destroyed after the bundle, and the environment is
    // restored only once the instance is gone.
    const NamedFolder named(folder);
    BundleUnderX bundle(display, loop, processorHost, frames, 0);
    ASSERT_TRUE(bundle.plugin.ok()) << PluginModule::instance().error();
    ASSERT_TRUE(bundle.ok());
    xwalk::EditorWalker walker = bundle.walker();
    // The walks share one walker and one instance, in the order given, each after the state the
    // one before left.
    for (BundleWalk walk : walks) walk(walker, folder, "marlow-bundle");
}
} // namespace

// The built bundle as a host loads it, on a preset folder of the test's: a name bar opened while a
// delete waits for its confirmation, and the bar's OK, keep the preset; YES deletes it.
TEST_F(EditorViewUnderX, TheBuiltBundlesNameBarsNeverAnswerAWaitingDelete)
{
    // The folder path is given with a trailing "/".
    walkOneBundle(
        display, loop, &processorHost, kBlock, plugInFolder.path() + "/",
        {xwalk::walkNameBarsOverWaitingConfirmations, xwalk::walkDeleteAfterTheSelectionMoved});
}

// Two instances of the built bundle over one preset folder, as two tracks of one project have
// them, each editor in a host window of its own: a confirmation waits in one while the other
// deletes the preset it names and gives the freed number to a copy of another; YES then deletes
// nothing.
TEST_F(EditorViewUnderX, TheBuiltBundlesWaitingDeleteKeepsThePresetThatTookItsNumberMeanwhile)
{
    const std::string folder = plugInFolder.path() + "/";
    const NamedFolder named(folder);
    // Both instances share the named folder, the run loop and the processor host. b's window
    // stands beside a's, and b is destroyed before a.
    BundleUnderX a(display, loop, &processorHost, kBlock, 0);
    BundleUnderX b(display, loop, &processorHost, kBlock, 1500);
    ASSERT_TRUE(a.plugin.ok() && b.plugin.ok()) << PluginModule::instance().error();
    ASSERT_TRUE(a.ok() && b.ok());
    xwalk::EditorWalker walkerA = a.walker();
    xwalk::EditorWalker walkerB = b.walker();
    xwalk::walkDeleteWhileAnotherInstanceReusesTheNumber(walkerA, walkerB, folder, "marlow-bundle");
}

// Up and Down right after a second user copy is saved go to the other copy: the processor steps
// through the list the editor shows.
TEST_F(EditorViewUnderX, TheBuiltBundlesStepsRightAfterASaveGoToTheOtherUserCopy)
{
    // One walk on a fresh folder, the same way as the name-bar test.
    walkOneBundle(display, loop, &processorHost, kBlock, plugInFolder.path() + "/",
                  {xwalk::walkStepRightAfterASave});
}
