// The preset browser over the real preset manager on a temporary install folder: browsing, a
// favourite mark, a rename, a copy to the user presets and a delete, each checked against what a
// fresh manager reads back from the files.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/controls/CViewPreset.h"
#include "gui/controls/CViewPresetCallback.h"
#include "gui/toolkit/CTextEdit.h"
#include "support/PresetManagerRig.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

namespace
{
constexpr int32_t kBrowserTag = 460;

// The plug-in side's catalogue operations, straight onto a preset manager (kind 1).
class ManagerFonctions : public RecordingFonctions
{
public:
    explicit ManagerFonctions(CClassePreset& manager) : m_(manager) {}

    int32_t getBrowserOption(PresetKind, int32_t option) override
    {
        return m_.getBrowserOption(option);
    }
    void toggleBrowserOption(PresetKind, int32_t option) override { m_.toggleOption(option); }
    const PresetInfo* getPresetInfo(PresetKind, int32_t index) override
    {
        return m_.getFilteredPresetInfo(index);
    }
    PresetNumber getPresetNumber(PresetKind, int32_t index) override
    {
        return m_.getFilteredPresetNumber(index);
    }
    const int32_t* getTagAvailability(PresetKind, PresetColumn column,
                                      PresetSelections selections) override
    {
        return m_.getTagAvailability(column, m_.selectionOf(selections));
    }
    void deletePresets(PresetKind, int32_t mode, PresetSelections selections, const char* text,
                       PresetNumber number) override
    {
        m_.deleteByFilter(mode, m_.selectionOf(selections), text, number);
    }
    void setPresetTags(PresetKind, const char* bank, const char* author, const char* type,
                       const char* style, const char* feeling, const char* project,
                       const char* name, int32_t mark, PresetNumber number) override
    {
        m_.setPresetTags(bank, author, type, style, feeling, project, name, mark, number);
    }
    void renameTag(PresetKind, PresetColumn column, PresetSelections selections,
                   const char* oldText, const char* newText, PresetNumber number) override
    {
        m_.renameTagByFilter(column, m_.selectionOf(selections), oldText, newText, number);
    }
    int32_t getPresetTag(PresetKind, PresetColumn column, PresetNumber number) override
    {
        return m_.getTagIndex(column, number);
    }
    int32_t setBrowserFilter(PresetKind, PresetSelections selections) override
    {
        return m_.buildFilteredList(m_.selectionOf(selections));
    }
    PresetNumber copyPresetToUser(PresetKind, PresetNumber number) override
    {
        return m_.copyToUser(number);
    }
    int32_t deletePresetNumber(PresetKind, PresetNumber number, int32_t identifier,
                               const char* name) override
    {
        return m_.deleteNumber(number, identifier, name);
    }
    int32_t getTagCount(PresetKind, PresetColumn column) override { return m_.getTagCount(column); }
    void getTagText(PresetKind, PresetColumn column, char* text, int32_t index) override
    {
        m_.getTagText(column, text, index);
    }
    void selectPresetByNumber(PresetKind, PresetNumber number) override
    {
        m_.selectByNumber(number);
        m_.loadPreset(number);
    }

private:
    CClassePreset& m_;
};

// The editor's side of the browser: what it is told of a delete that found nothing to delete.
class NoticeCallback : public CViewPresetCallback
{
public:
    int32_t selectFile(char*, int32_t, int32_t, int32_t) override { return 0; }
    void getFileName(const char*, char* name) override { name[0] = '\0'; }
    void presetNotDeleted(const char* name) override { notDeleted.emplace_back(name); }
    std::vector<std::string> notDeleted;
};

class EditorListener : public IControlListener
{
public:
    CViewPreset* view = nullptr;
    void valueChanged(CControl* control) override
    {
        if (view && control->getTag() == kBrowserTag) view->commitRename();
    }
};

// The presets a fresh manager finds in the folder: number -> name (and mark).
std::map<PresetNumber, std::pair<std::string, int32_t>> onDisk(PresetManagerRig& rig)
{
    rig.reset();
    rig.manager->scanPresets();
    std::map<PresetNumber, std::pair<std::string, int32_t>> found;
    for (const auto& [number, info] : rig.manager->catalogue())
        found[number] = {info.name, info.mark};
    return found;
}

std::map<PresetNumber, std::string> shown(const CViewPreset& view, ManagerFonctions& f)
{
    std::map<PresetNumber, std::string> list;
    for (int32_t i = 0; i < view.getColumnCount(CViewPreset::kPresetColumn); ++i)
        list[f.getPresetNumber(1, i)] = view.getEntryText(CViewPreset::kPresetColumn, i);
    return list;
}

// Four user presets in three banks.
void addUserPresets(PresetManagerRig& rig)
{
    rig.addPreset({1001, "Warm Pad", "Pads"});
    rig.addPreset({1002, "Glass Keys", "Keys"});
    rig.addPreset({1003, "Dust Lead", "Leads"});
    rig.addPreset({1004, "Soft Pad", "Pads"});
}

// The browser in a frame over a manager's catalogue, as the editor shows it (kind 1), with the
// mouse on it; through the effect interface with this product's additions (as the editor gives
// it) or the plain one.
struct ManagedBrowser
{
    explicit ManagedBrowser(CClassePreset& manager, bool productInterface = false)
        : functions(manager),
          effect(productInterface ? std::make_unique<CTavorSorrelInterface>(&functions)
                                  : std::make_unique<CInterfaceEffetVst>(&functions))
    {
        view = h.add(new CViewPreset(&notices, CRect(0, 0, 1900, 1000), &listener, kBrowserTag,
                                     effect.get(), background.get(), 3, 1.0));
        listener.view = view;
        view->setPartBitmap(CViewPreset::kPartFavouriteMark, 2, favourite.get());
        view->setPresetKind(1);
    }
    static CPoint centre(const CRect& r)
    {
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void click(const CPoint& p, int32_t buttons = kLButton)
    {
        h.press(p.x, p.y, buttons);
        h.release(p.x, p.y);
    }
    // The row of a preset in the list, the entry of a text in a tag column; -1 when not there.
    int32_t rowOf(PresetNumber number)
    {
        for (int32_t i = 0; i < view->getColumnCount(CViewPreset::kPresetColumn); ++i)
            if (functions.getPresetNumber(1, i) == number) return i;
        return -1;
    }
    int32_t entryOf(int32_t column, const std::string& text) const
    {
        for (int32_t e = 1; e < view->getColumnCount(column); ++e)
            if (view->getEntryText(column, e) == text) return e;
        return -1;
    }
    std::map<PresetNumber, std::string> listed() { return shown(*view, functions); }

    ManagerFonctions functions;
    std::unique_ptr<CInterfaceEffetVst> effect;
    NoticeCallback notices;
    EditorListener listener;
    FrameHarness h{1900, 1000};
    SharedPointer<CBitmap> background = makeOwned<CBitmap>(CCoord(1900), CCoord(1000));
    SharedPointer<CBitmap> favourite = makeOwned<CBitmap>(CCoord(18), CCoord(36));
    CViewPreset* view = nullptr;
};
} // namespace

TEST(PresetBrowserWithManager, BrowseMarkRenameCopyAndDeleteLandInTheFiles)
{
    PresetManagerRig rig;
    rig.addPreset({5, "Factory Bell", "Factory"});
    addUserPresets(rig);
    rig.manager->scanPresets();

    ManagedBrowser b(*rig.manager);

    // Browse: every preset on disk is listed under its name; a bank narrows the list to it.
    EXPECT_EQ(b.listed().size(), 5u);
    EXPECT_EQ(b.listed().at(1002), "Glass Keys");
    const int32_t padsEntry = b.entryOf(0, "Pads");
    ASSERT_GT(padsEntry, 0);
    b.click(b.centre(b.view->getRowRect(0, padsEntry)));
    EXPECT_EQ(b.listed(),
              (std::map<PresetNumber, std::string>{{1001, "Warm Pad"}, {1004, "Soft Pad"}}));
    b.click(b.centre(b.view->getRowRect(0, 0)));
    ASSERT_EQ(b.view->getColumnCount(6), 5);

    // Favourite: the mark icon of Glass Keys.
    b.click(b.centre(b.view->getFavouriteIconRect(b.rowOf(1002))));

    // Rename: Dust Lead from the preset list's menu.
    b.click(b.centre(b.view->getRowRect(6, b.rowOf(1003))), kRButton);
    b.click(b.centre(b.view->getMenuEntryRect(1)));
    ASSERT_TRUE(b.view->isRenameFieldShown());
    b.view->getRenameField()->setText("Bright Lead");
    b.h.keyDown(VKEY_RETURN);
    EXPECT_EQ(b.listed().at(1003), "Bright Lead");

    // Copy to user: the factory preset, tagged by the editor's texts.
    b.click(b.centre(b.view->getRowRect(6, b.rowOf(5))));
    b.view->copySelectedToUser("Copies", "Me", "Bells", "Clean", "Calm", "Demo", "Bell Copy");
    PresetNumber copy = -1;
    for (const auto& [number, name] : b.listed())
        if (name == "Bell Copy") copy = number;
    EXPECT_GE(copy, 1000);

    // Delete: Soft Pad, through the menu and the confirmation box.
    b.click(b.centre(b.view->getRowRect(6, b.rowOf(1004))), kRButton);
    b.click(b.centre(b.view->getMenuEntryRect(0)));
    ASSERT_TRUE(b.view->isDeleteConfirmShown());
    b.click(b.centre(b.view->getYesRect()));
    EXPECT_EQ(b.listed().count(1004), 0u);

    // The files say what the browser shows.
    const auto browserList = b.listed();
    const auto disk = onDisk(rig);
    std::map<PresetNumber, std::string> diskNames;
    for (const auto& [number, entry] : disk) diskNames[number] = entry.first;
    EXPECT_EQ(diskNames, browserList);
    EXPECT_EQ(diskNames.at(1003), "Bright Lead");
    EXPECT_GT(disk.at(1002).second, 0);
    EXPECT_EQ(disk.at(1001).second, 0);
    EXPECT_FALSE(rig.exists("preset1004.prt"));
    ASSERT_TRUE(disk.count(copy));
    EXPECT_TRUE(rig.exists(CClassePreset::slotFileName(copy, ".prt")));
}

// A bank filter over the real catalogue: a rename that re-sorts the column keeps the filter on the
// banks chosen, and a preset moved to a new bank brings the column back to "All" with every preset
// listed.
TEST(PresetBrowserWithManager, TheBankFilterFollowsAReSortAndGoesBackToAllForANewBank)
{
    PresetManagerRig rig;
    addUserPresets(rig);
    rig.manager->scanPresets();

    ManagedBrowser b(*rig.manager);
    const auto pads = std::map<PresetNumber, std::string>{{1001, "Warm Pad"}, {1004, "Soft Pad"}};

    ASSERT_GT(b.entryOf(0, "Pads"), 0);
    b.click(b.centre(b.view->getRowRect(0, b.entryOf(0, "Pads"))));
    ASSERT_EQ(b.listed(), pads);

    // With "Keys" chosen beside it, "Pads" renamed "Atmos": the column holds as many banks,
    // re-sorted with "Keys" one entry lower, and the filter stays on "Keys".
    const int32_t banks = b.view->getColumnCount(0);
    const int32_t keysBefore = b.entryOf(0, "Keys");
    b.click(b.centre(b.view->getRowRect(0, keysBefore)), kLButton | kControl);
    b.click(b.centre(b.view->getRowRect(0, b.entryOf(0, "Pads"))), kRButton);
    b.click(b.centre(b.view->getMenuEntryRect(1)));
    ASSERT_TRUE(b.view->isRenameFieldShown());
    ASSERT_EQ(b.view->getRenameField()->getText(), "Pads");
    b.view->getRenameField()->setText("Atmos");
    b.h.keyDown(VKEY_RETURN);
    ASSERT_EQ(b.view->getColumnCount(0), banks);
    ASSERT_EQ(b.entryOf(0, "Keys"), keysBefore + 1);
    for (int32_t e = 0; e < banks; ++e)
        EXPECT_EQ(b.view->isEntrySelected(0, e), e == b.entryOf(0, "Keys")) << e;
    EXPECT_EQ(b.listed(), (std::map<PresetNumber, std::string>{{1002, "Glass Keys"}}));

    // Back on "Atmos" alone.
    b.click(b.centre(b.view->getRowRect(0, b.entryOf(0, "Atmos"))));
    ASSERT_EQ(b.listed(), pads);

    // Warm Pad retagged to a bank of its own: one bank more, and the column is back on "All".
    const int32_t warmPad = b.rowOf(1001);
    ASSERT_GE(warmPad, 0);
    b.click(b.centre(b.view->getRowRect(6, warmPad)));
    ASSERT_EQ(b.view->getSelectedPreset(), warmPad);
    b.view->setTagsOfSelected("Strings", "", "", "", "", "", "", 0);
    ASSERT_EQ(b.view->getColumnCount(0), banks + 1);
    EXPECT_TRUE(b.view->isEntrySelected(0, 0));
    for (int32_t e = 1; e < b.view->getColumnCount(0); ++e)
        EXPECT_FALSE(b.view->isEntrySelected(0, e)) << b.view->getEntryText(0, e);
    EXPECT_EQ(b.listed().size(), 4u);
}

// The browser's delete box waits on Glass Keys (1002) while another instance over the same folder
// deletes it, and its copy of Dust Lead takes the freed number: Yes deletes nothing of that copy,
// whether this instance's list has heard of the change or not, through either effect interface;
// through the product's, which hears the answer, the editor is told that nothing was deleted.
TEST(PresetBrowserWithManager, TheDeleteBoxDeletesNothingThatTookTheNamedPresetsNumberMeanwhile)
{
    for (const bool productInterface : {false, true})
        for (const bool heard : {false, true})
        {
            SCOPED_TRACE(std::string(productInterface ? "product's" : "plain") +
                         " effect interface, " + (heard ? "heard of" : "not heard of"));
            PresetManagerRig rig;
            addUserPresets(rig);
            rig.manager->scanPresets();
            ManagedBrowser b(*rig.manager, productInterface);
            b.click(b.centre(b.view->getRowRect(6, b.rowOf(1002))), kRButton);
            b.click(b.centre(b.view->getMenuEntryRect(0)));
            ASSERT_TRUE(b.view->isDeleteConfirmShown());
            ASSERT_EQ(anotherInstanceReusesANumber(rig.dir(), 1002, 1003), 1002);
            if (heard)
            {
                rig.manager->rescan();
                b.view->refreshLists();
            }
            ASSERT_TRUE(b.view->isDeleteConfirmShown());
            b.click(b.centre(b.view->getYesRect()));
            EXPECT_FALSE(b.view->isDeleteConfirmShown());
            const std::string info = rig.read("preset1002.inf");
            EXPECT_NE(info.find("!NOM_PRESET#Dust Lead copy#"), std::string::npos) << info;
            EXPECT_TRUE(rig.exists("preset1002.prt"));
            // The list shows what the folder holds.
            const auto listed = b.listed();
            EXPECT_EQ(listed.count(1002) != 0 ? listed.at(1002) : "(none)", "Dust Lead copy");
            EXPECT_EQ(b.notices.notDeleted, productInterface
                                                ? std::vector<std::string>{"Glass Keys"}
                                                : std::vector<std::string>{});
        }
}
