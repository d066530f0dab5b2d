// TavorSorrelEdit: the editor window both plug-in formats share.
//
// A binding creates it with its CFonctionsVST and the GUI size index, calls open with a toolkit
// frame when the host shows the editor and close when it hides it, forwards idle ticks and keys,
// and calls the update operations while it is open. From open to close the window owns the effect
// interface and the GUI builder (and, through the builder, every control); it builds the panels,
// listens to every control, runs the hover hint and the closing of panes on its idle tick, and
// answers the preset browser's file requests. Everything runs on the host's UI thread.
//
// The sources are split by concern: the window itself (TavorSorrelEdit.cpp), the panels it
// builds, the idle tick and the update callbacks, and the control dispatch with its preset
// actions, preset menus and file dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/controls/CViewPresetCallback.h"
#include "gui/toolkit/CBaseObject.h"
#include "gui/toolkit/Events.h"
#include "gui/toolkit/Geometry.h"
#include "gui/toolkit/IControlListener.h"
#include "gui/toolkit/IMouseObserver.h"
#include "params/PresetMemory.h"

namespace platform
{
class DocumentOpener;
class FileDialogProvider;
} // namespace platform

namespace skin
{
struct NameBarPlaces;
} // namespace skin

class CAfficheTexte;
class CChoix;
class COptionMenu;
class EditorNotice;
class CComposant2D;
class CControl;
class CViewContainerDialog;
class CDisplayArpExt;
class CEditTexte;
class CFonctionsVST;
class CFontDesc;
class CFrame;
class CPopUp;
class CSwitchXPos;
class CTavorSorrel;
class CTavorSorrelInterface;
class CTavorSorrelInterfaceGUI;
class CView;
class CViewContainer;
class CViewContainerDrag;
class CViewContainerVitre;
class CViewPreset;
class ScaledBitmap;

// The constants of one GUI size index.
struct EditorSize
{
    const char* menuText;
    double scale;
    double inverseScale;
    int32_t bandHeight;
};

// The plug-in the window belongs to, for the texts that name it.
enum class EditorProduct : uint8_t
{
    Marlow,
    Quillon,
};

class TavorSorrelEdit : public IControlListener, public CViewPresetCallback, public IMouseObserver
{
public:
    static constexpr int32_t kSizeCount = 6;
    // The size constants of an index; an index outside 0-5 has scale 1.0.
    static EditorSize sizeOf(int32_t sizeIndex);

    TavorSorrelEdit(CFonctionsVST* functions, int32_t sizeIndex,
                    EditorProduct product = EditorProduct::Marlow);
    ~TavorSorrelEdit() override;

    TavorSorrelEdit(const TavorSorrelEdit&) = delete;
    TavorSorrelEdit& operator=(const TavorSorrelEdit&) = delete;

    // ---- IControlListener (control dispatch) ----
    void valueChanged(CControl* control) override;
    int32_t controlModifierClicked(CControl*, CButtonState) override { return 0; }
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;
    void controlTagWillChange(CControl*) override {}
    void controlTagDidChange(CControl*) override {}

    // ---- the window's own operations ----
    virtual void draw() {}
    virtual int32_t onMouse() { return 1; }
    virtual bool hasOwnCursor() { return false; }
    virtual bool onKeyDown(VstKeyCode key);
    virtual void idle();
    virtual void setParameter(int32_t tag, float value);
    virtual void selectLook(int32_t tag, int32_t look);
    virtual void setShown(int32_t tag, int32_t shown);
    virtual void setKeyState(int32_t tag, int32_t key, int32_t state);
    virtual void invalidateKeyboard() {}
    virtual int32_t findTagAt(int32_t x, int32_t y);
    virtual int32_t getTagOfView(CView* view, int32_t x, int32_t y);
    virtual bool open(void* parentWindow, CFrame* frame);
    virtual void close();

    // ---- CViewPresetCallback (file dialog) ----
    int32_t selectFile(char* path, int32_t mode, int32_t ignored, int32_t kind) override;
    void getFileName(const char* path, char* name) override;
    void presetsExported(int32_t written, const char* folder) override;
    void presetNotDeleted(const char* name) override;

    // ---- window ----
    CRect* getRect(CRect* rect) const;
    void redraw();
    void setDownsizeAllowed(int32_t allowed) { downsizeAllowed_ = allowed; }
    static int32_t skinBitmapId(int32_t id) { return id; }
    bool isOpen() const { return isOpen_ != 0; }
    CFrame* getFrame() const { return frame_; }
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    int32_t getBandHeight() const { return bandHeight_; }
    int32_t getSizeIndex() const { return sizeIndex_; }
    double getScale() const { return scale_; }
    EditorProduct getProduct() const { return product_; }
    CTavorSorrelInterfaceGUI* getBuilder() const { return builder_; }
    CTavorSorrelInterface* getEffectInterface() const { return effect_; }
    // The panes the window builds at each opening, in building order; null while closed.
    enum class Pane : int32_t
    {
        Background,
        Band,
        RelaunchNotice,
        FolderError,
        LineShade1,
        LineShade2,
        LineShade3,
        MixShade12,
        MixShade23,
        MixShade31,
        EffectsPage,
        Lid,
        ClosedLid,
        ClosedGrille,
        ModulationPage,
        ArpeggiatorPage,
        NamingBar,
        RenamingBar,
        DeletePresetDialog,
        BrowseConfirmDialog,
        DeleteTagDialog,
        PresetBrowser,
        HelpPanel,
        AboutPanel,
        DeleteGroupDialog,
        MidiPanel,
        Count,
    };
    CViewContainer* getPane(Pane pane) const;
    CDisplayArpExt* getStepDisplay(int32_t row) const;
    CPopUp* getPopUp() const { return popUp_; }
    CFontDesc* getEditorFont() const { return editorFont_; }

    // ---- update callbacks (what the plug-in side calls) ----
    int32_t isOverlayOpen() const { return overlayOpen_; }
    int32_t isPresetBrowserOpen() const { return browserOpen_; }
    int32_t takeRefreshRequest();
    void getChordSequenceText(char* out) const;
    void showGrillePanel(float page);
    void showGrillePage(float page);
    void showTrappePanel(float value);
    void showLineControls(int32_t line, int32_t shaded);
    void updateRouteMenu(int32_t id, int32_t blocked1, int32_t blocked2, int32_t blocked3,
                         int32_t blocked4, int32_t blocked5);
    void set2DPadMode(int32_t on);
    void set2DPadFlags(float drawTrajectories, float numbering);
    void set2DPadPointState(int32_t index, int32_t state);
    void set2DPadPointValue(int32_t tagX, int32_t tagY, int32_t visible);
    void set2DPadPoint(int32_t index, float x, float y);
    void set2DPadTrajectory(int32_t index, const float* xs, const float* ys, int32_t count);
    float* getArpStepValues(int32_t row);
    void setArpStepValues(const float* values, int32_t count, int32_t row);
    void setArpCurrentStep(int32_t step);
    void showMidiAssignPanel(int32_t on, int32_t learnTarget);
    void showPresetFolderError();
    // A notice that a listed preset could not be read and the sound stayed as it was.
    void showPresetLoadError();
    // A notice that the options file was not written, and why.
    void showOptionsNotSaved(const char* reason);
    // A notice of what a retag could not keep (the preset manager's RetagLoss bits).
    void showPresetTagsNotKept(int32_t lost, int32_t hideAsked);
    // A press anywhere in the window closes the notices that a press takes away (not the
    // preset-folder error), and goes on to the control under it: a notice never costs the
    // musician a control.
    bool onFrameMouseDown(CFrame* frame, const CPoint& where, const CButtonState& buttons) override;
    void showValuePopup(int32_t tag, int32_t withName, int32_t keep);
    static bool hasHoverPopup(int32_t tag);
    static bool pointInView(const CPoint& point, int32_t* left, int32_t* top, CView* view);

    // ---- control dispatch, preset actions, preset menus ----
    void closeDialogs();
    void closePresetBrowser();
    void refreshSettingsMenu();
    void refreshPresetMenus();
    void refreshPresetInfoPanel(int32_t index);
    void refreshPresetBrowser(int32_t list);
    void updatePresetMenuActions(int32_t flag);
    void openPresetBrowser(int32_t open);
    static bool isValidName(const char* text, int32_t capacity);
    static bool parseChordSequence(const char* text, char* out, int32_t maxNumbers);

private:
    // ---- window: construction, open, close, keys (TavorSorrelEdit.cpp) ----
    void buildPanes();

    // ---- panels (the panel sources) ----
    // A skin position or size of the 100% skin at the window's scale: trunc(base x scale).
    int32_t px(int32_t base) const { return static_cast<int32_t>(base * scale_); }
    // A skin bitmap from the cache at the window's scale, pre-rendered on the frame when
    // downsizing is allowed.
    ScaledBitmap* skinBitmap(int32_t id) const;
    // Gives a new pane its place at (x, y) (frame coordinates), the skin bitmap as background and
    // the bitmap's size. Panes are built detached: the window holds their one reference until
    // they are attached.
    template <typename Pane>
    Pane* makePane(int32_t bitmapId, int32_t x, int32_t y)
    {
        auto* pane = new Pane(CRect(0, 0, 0, 0));
        shapePane(pane, bitmapId, x, y);
        return pane;
    }
    void shapePane(CViewContainer* pane, int32_t bitmapId, int32_t x, int32_t y);
    // Attaching hands the window's reference to the frame (the pane goes on top, a display page
    // beneath the open dialogs and panels); detaching takes it back without releasing the pane.
    // Both keep the attached flag in step and do nothing when the pane is already where it is
    // asked to go.
    void attachPane(CView* pane, int32_t& attached);
    // Whether the view belongs to the display (a page, the lid, a shade, a step display, the page
    // selector), which lies beneath every open dialog, panel and the folder error.
    bool isDisplayView(const CView* view) const;
    // The lowest open dialog, panel, relaunch notice or folder error among the frame's children,
    // or null: a display view shown now goes just beneath it.
    CView* lowestOpenDialog() const;
    void detachPane(CView* pane, int32_t& attached);
    // The build's own product name, for the texts that name it.
    const char* productName() const;
    // A file chooser's filter for the plug-in's own files of an extension ("<product> <what>
    // (*.ext)"), then all files.
    std::string fileFilter(const char* what, const char* extension) const;

    void buildTopBand();
    void buildSettingsMenu();
    void buildMainPanel();
    void buildStepDisplays();
    // The display pages, the lid and the shades (built detached).
    void buildShades();
    void buildEffectsPage();
    void buildLidPanes();
    void buildClosedGrille();
    void buildModulationPage();
    void buildArpeggiatorPage();
    // A knob, switch or x-switch of a layout row inside a pane (mouse area offset by the pane's
    // top-left), or of the main panel when the pane is null.
    void buildLayoutControl(int32_t tag, int32_t kind, int32_t skin, int32_t x, int32_t y,
                            CViewContainer* pane);
    // Routing menus at (x, y) in the container, x and y already scaled.
    CChoix* buildDestinationMenu(int32_t x, int32_t y, int32_t tag, int32_t skin,
                                 CViewContainer* container);
    CChoix* buildSourceMenu(int32_t x, int32_t y, int32_t tag, int32_t skin,
                            CViewContainer* container);
    // The dialogs, each centred over the window at a fixed top.
    CViewContainerDialog* makeDialog(int32_t bitmapId, int32_t top);
    // Closes the relaunch notice; answers whether it was open.
    bool closeRelaunchNotice();
    // Closes the notices that a press takes away: the relaunch notice and a notice across the top
    // band. The preset-folder error stays until the window closes.
    void closeNotices();
    void buildRelaunchNotice();
    void buildFolderError();
    void buildNamingBar();
    void buildRenamingBar();
    // One of the two name bars (the same picture and controls): its field.
    CEditTexte* buildNameBar(CViewContainer*& bar, const skin::NameBarPlaces& places);
    // A line under a delete dialog's question that names what the dialog deletes.
    CEditTexte* buildDeletedName(CViewContainer* dialog);
    // Opens a delete dialog naming what it deletes; false when it was open already.
    bool openDeleteDialog(CViewContainer* dialog, int32_t& attached, CEditTexte* nameLine,
                          const std::string& name);
    // The text of the selected group (level 8) or sub-group with its group (level 7).
    std::string groupName(int32_t level);
    // What a delete confirmation names as it opens: the selection, as places, number and names.
    void keepDeleteRequest();
    // YES on a delete confirmation: what it named is deleted, wherever the selection has gone
    // since (a key, a menu, a program change, the host); nothing, said in a notice, when it is
    // gone or another preset took its number (another instance over the same folder), or, for a
    // group, when the folder holds no group of those names any more.
    void deleteNamedPreset();
    void deleteNamedGroup(int32_t level);
    // The place of the group (and, for level 7, the sub-group) the request named under the same
    // grouping; false when there is none.
    bool findNamedGroup(int32_t level, int32_t& group, int32_t& subGroup);
    // Opens a name bar with an empty field that shows the prompt and takes the keys; false when
    // it was open already. A delete or browse confirmation that waits is refused first.
    bool openNameBar(CViewContainer* bar, int32_t& attached, CEditTexte* field, const char* prompt);
    void buildDeletePresetDialog();
    void buildBrowseConfirmDialog();
    void buildDeleteTagDialog();
    void buildHelpPanel();
    void buildAboutPanel();
    void buildDeleteGroupDialog();
    void buildMidiPanel();
    CChoix* buildLearnMenu(int32_t x, int32_t y, int32_t tag, int32_t skin,
                           CViewContainer* container);
    void buildPresetBrowserPanel();
    // Releases everything the window built, attached or detached, while the effect interface and
    // the builder still exist; then the controls can no longer call into them.
    void releaseBuiltViews();

    // The browser panel's controls, kept for the info panel's refresh: the name field, the tag
    // menus in table order (bank, author, type, style, feeling, project) and the action buttons
    // A to E (CKick controls) with their shown flags.
    CEditTexte* browserNameField_ = nullptr;
    CChoix* browserTagMenus_[6] = {};
    // The date texts, in the order of skin::kPresetDateFields (modification, creation).
    CAfficheTexte* browserDateTexts_[2] = {};
    // Buttons A to E, and F: COPY TO USER in save mode, where a factory preset offers no SAVE.
    static constexpr int32_t kBrowserButtons = 6;
    CControl* browserButtons_[kBrowserButtons] = {};
    int32_t browserButtonShown_[kBrowserButtons] = {};
    // Views of the frame that were there before the window opened; the window removes only what
    // it added.
    int32_t frameChildrenBeforeOpen_ = 0;

    // ---- panes, idle tick and update callbacks ----
    // Panes (TavorSorrelEditUpdates.cpp; attachPane and detachPane are the window's). A view
    // without an attached flag: attached to the frame as attachPane attaches when it has no
    // parent, detached (without being released) from any parent.
    void attachView(CView* view);
    void detachView(CView* view);
    // Shows a routing code on a source or destination menu: "None" for 0, else the first entry
    // having the code; a code of no entry changes nothing.
    void selectRoutingEntry(int32_t menuTag, float code, bool destination);
    // Makes the parameter being assigned (a parameter id) the current entry of the MIDI panel's
    // parameter menu.
    void showLearnTarget(float id);
    // The smallest tag that a control shown in the frame, inside the container, answers for
    // the point; -1 when none does (the MIDI panel's own controls, whatever lies beneath).
    int32_t shownTagAt(CViewContainer* container, int32_t x, int32_t y);
    // The step display of a row (0, 1, any other row 2), null while the window is closed.
    CDisplayArpExt* stepDisplayOfRow(int32_t row) const;
    // The value pop-up: shows the tag's value (placing and attaching the pop-up when it is
    // neither shown nor pinned), hides it, and where it goes for the pointer and its size.
    void showHint(int32_t t, int32_t withName);
    void hideHint();
    CPoint hintPosition(const CPoint& pointer, int32_t width, int32_t height) const;
    // Idle tick (TavorSorrelEditIdle.cpp).
    bool optionOn(int32_t id) const;
    void mainTick(const CPoint& pointer, int32_t nameOn);
    void dragHint(int32_t nameOn);
    void closePanesOnClick(const CPoint& pointer);
    int32_t hoverTag(const CPoint& pointer);
    void overlayTick(const CPoint& pointer, int32_t nameOn);

    // ---- control dispatch, preset actions, preset menus, file dialog ----
public:
    // The file chooser and the document opener the window uses (the desktop's unless replaced;
    // not owned, null restores the desktop's).
    void setFileDialogProvider(platform::FileDialogProvider* provider);
    void setDocumentOpener(platform::DocumentOpener* opener);
    // The message the window shows after an action it could not carry out; empty when none.
    const char* getNotice() const { return notice_; }
    // The reference-tuning field: "None" or 1 to 31 digits and points; the offset to send.
    static bool parseTuningText(const char* text, float* offset);
    // The controller-number field: "None" (-1) or an integer -1..127.
    static bool parseControllerText(const char* text, int32_t* number);
    // The file name of a path: the part after its last separator ('/' or '\\').
    static void fileNameOf(const char* path, char* name, size_t capacity);
    // Runs the file chooser on `path` (kDialogPathBytes bytes); -1 when there is none.
    int32_t runFileDialog(char* path, int32_t mode, const char* defaultExtension,
                          const char* pattern, const char* filter, const char* installDirectory);
    void rebuildPresetMenus();
    void rebuildSubGroupMenu();
    CChoix* getGroupMenu() const { return groupMenu_; }
    CChoix* getSubGroupMenu() const { return subGroupMenu_; }
    CChoix* getPresetMenu() const { return presetMenu_; }
    static constexpr size_t kDialogPathBytes = 512;
    // Positions of the action entries after the entries of each preset menu, counted from the
    // number of groups, sub-groups or presets.
    enum PresetMenuAction : int32_t
    {
        kPresetOpenBrowser = 1,
        kPresetExport = 3,
        kPresetDelete = 5,
        kGroupRename = 1,
        kGroupDelete = 2,
        kGroupExport = 4,
        kGroupImport = 5,
        kGroupSort = 7,
        kGroupUseFactory = 9,
        kSubGroupRename = 1,
        kSubGroupDelete = 2,
        kSubGroupSort = 4,
    };

private:
    // Dispatch helpers (TavorSorrelEditDispatch.cpp).
    CTavorSorrelInterface* effect() const { return effect_; }
    void sendAutomated(int32_t id, float value);
    // Sets an option or runs an editor action on the plug-in side with the deferred-update flag
    // cleared, and puts the flag back to rest.
    void sendEditorAction(int32_t id, float value);
    void toggleOption(int32_t id);
    bool copyControlText(CControl* control);
    void settingsAction(int32_t menuTag, int32_t entry);
    void openMidiPanel();
    void closeHelpPanel();
    void openManual();
    // A notice goes into the MIDI panel while it is open, else across the top band.
    void showNotice(const char* text);
    void hideNotice();
    void refreshMidiMessage();
    // Disarms MIDI learn when the MIDI panel closes (or the window with it).
    void endLearn();
    // IMPORT and EXPORT of the MIDI panel: the file chooser, then the plug-in reads or writes the
    // controller map; the panel stays open and says what happened.
    void transferMidiMap(bool import);
    bool showPane(CViewContainer* pane, int32_t& attached);
    bool hidePane(CViewContainer* pane, int32_t& attached);

    // Preset actions (TavorSorrelEditPresetActions.cpp).
    bool presetAction(CControl* control, int32_t tagId, float value);
    void presetEntry(int32_t tag, float value);
    bool saveMode();
    void openBrowserToBrowse();
    void askToBrowse();
    void tagMenuChosen(int32_t menuTag, float value);
    void nameFieldEntered(CControl* control);
    void confirm();
    void refuse();
    // A browse request that waits, refused: the browser switches go back to SAVE.
    void refuseBrowse();
    // Closes the delete and browse confirmations and forgets their requests; true when one of
    // them was open.
    bool closeConfirmations();
    // Answers NO to a delete or browse confirmation that waits, and leaves every other panel.
    void refuseWaitingConfirmations();
    // The dialogs closed before a confirmation opens, both name bars with them.
    void closeDialogsForConfirmation();
    void presetMenuChosen(int32_t entry);
    void groupMenuChosen(int32_t entry);
    void subGroupMenuChosen(int32_t entry);
    void exportPresets(int32_t subGroup, int32_t group, int32_t index);
    void importPreset();
    void applyBrowser();
    void saveSoundAsNew();
    void setNewTagValue(CChoix* menu, int32_t column, const char* text);
    void setLastEntryText(CChoix* menu);
    CChoix* tagMenu(int32_t column) const;
    void showBrowserButtons(const int32_t (&shown)[kBrowserButtons]);
    // The info panel's date texts for the preset it names (save mode: the current one).
    void showBrowserDates(bool save);

    // Preset menus (TavorSorrelEditPresetMenus.cpp).
    CChoix* makeSubMenu(int32_t tag);
    void releasePresetSubMenus();
    void addSortMenu(CChoix* menu, int32_t tag, const char* title);
    void clearMarks(COptionMenu* menu);

    // Dispatch state.
    // The preset sub-menus made by the last rebuild, released by the next one (or with the
    // window).
    std::vector<SharedPointer<CBaseObject>> presetSubMenus_;
    int32_t groupCount_ = -1;
    int32_t subGroupCount_ = -1;
    int32_t presetCount_ = 0;
    char notice_[256] = {};
    EditorNotice* noticeView_ = nullptr;
    platform::FileDialogProvider* fileDialog_ = nullptr;
    platform::DocumentOpener* documentOpener_ = nullptr;
    // The file chooser's path, kept from one dialog to the next.
    char dialogPath_[kDialogPathBytes] = {};

    // Fields, in the window's declaration order.
    int32_t isOpen_ = 0;
    char chordText_[PresetMemory::kChordTextBytes] = {};
    int16_t vst2Rect_[4] = {};
    CFrame* frame_ = nullptr;
    int32_t downsizeAllowed_ = 1;
    void* parentWindow_ = nullptr;
    CFonctionsVST* functions_;
    CTavorSorrelInterface* effect_ = nullptr;
    CTavorSorrelInterfaceGUI* builder_ = nullptr;
    ScaledBitmap* background_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bandHeight_ = 0;
    // Preset menu selection state.
    int32_t presetMenuGroup_ = 0;
    int32_t presetMenuSubGroup_ = 0;
    int32_t presetMenuIndex_ = 0;
    // Effect-route menus: delay, phaser, reverb, EQ, resonator.
    CChoix* routeMenus_[5] = {};
    CChoix* learnMenu_ = nullptr;
    // Panes: each container with its attached flag.
    CViewContainer* backgroundPane_ = nullptr;
    int32_t backgroundAttached_ = 0;
    CViewContainer* bandPane_ = nullptr;
    int32_t bandAttached_ = 0;
    CViewContainer* lineShades_[3] = {};
    int32_t lineShadeAttached_[3] = {};
    // Mix shades 1-2, 2-3, 3-1.
    CViewContainer* mixShades_[3] = {};
    int32_t mixShadeAttached_[3] = {};
    CViewContainerVitre* closedLidPane_ = nullptr;
    int32_t closedLidAttached_ = 0;
    CViewContainerVitre* closedGrillePane_ = nullptr;
    int32_t closedGrilleAttached_ = 0;
    CSwitchXPos* pageSelector_ = nullptr;
    int32_t lidControlUsed_ = 0;
    int32_t gridControlUsed_ = 0;
    CViewContainerVitre* lidPane_ = nullptr;
    int32_t lidAttached_ = 0;
    CComposant2D* mixerPad_ = nullptr;
    CViewContainerVitre* modulationPage_ = nullptr;
    int32_t modulationAttached_ = 0;
    CViewContainerVitre* effectsPage_ = nullptr;
    int32_t effectsAttached_ = 0;
    CViewContainerVitre* arpPage_ = nullptr;
    int32_t arpAttached_ = 0;
    CDisplayArpExt* stepDisplays_[3] = {};
    CChoix* groupMenu_ = nullptr;
    CChoix* subGroupMenu_ = nullptr;
    CChoix* presetMenu_ = nullptr;
    int32_t menusRebuildPending_ = 0;
    CChoix* settingsMenu_ = nullptr;
    // Preset browser and info panel state.
    int32_t multiSelection_ = 0;
    int32_t tagMenusFilled_ = 0;
    char pendingTags_[7][64] = {};
    int32_t browserOpen_ = 0;
    CViewContainerDrag* browserPane_ = nullptr;
    CViewPreset* browserView_ = nullptr;
    CFontDesc* editorFont_ = nullptr;
    // Dialog panes, each with its attached flag and the dispatch state that belongs to it.
    CViewContainer* aboutPane_ = nullptr;
    int32_t aboutAttached_ = 0;
    CViewContainer* helpPane_ = nullptr;
    int32_t helpAttached_ = 0;
    CViewContainer* namingBar_ = nullptr;
    int32_t namingAttached_ = 0;
    int32_t namingTarget_ = -1;
    CViewContainer* renamingBar_ = nullptr;
    int32_t renamingAttached_ = 0;
    int32_t renamingTarget_ = -1;
    CEditTexte* namingField_ = nullptr;
    CEditTexte* renamingField_ = nullptr;
    // What the delete dialogs are about to delete, named under their question.
    CEditTexte* deletePresetName_ = nullptr;
    CEditTexte* deleteGroupName_ = nullptr;
    // A name typed in save mode, and the current preset it was typed for: the name field keeps
    // showing it while that preset stays current.
    std::string typedSaveName_;
    std::string typedSaveNameFor_;
    CViewContainer* deletePresetDialog_ = nullptr;
    int32_t deletePresetAttached_ = 0;
    int32_t pendingDeletePreset_ = 0;
    CViewContainer* browseConfirmDialog_ = nullptr;
    int32_t browseConfirmAttached_ = 0;
    int32_t pendingBrowse_ = 0;
    CViewContainer* relaunchNotice_ = nullptr;
    int32_t relaunchAttached_ = 0;
    CViewContainer* folderErrorPane_ = nullptr;
    int32_t folderErrorAttached_ = 0;
    CViewContainer* deleteGroupDialog_ = nullptr;
    int32_t deleteGroupAttached_ = 0;
    int32_t pendingDeleteGroup_ = 0;
    int32_t pendingDeleteSubGroup_ = 0;
    // What the waiting delete confirmation named when it opened.
    struct DeleteRequest
    {
        int32_t subGroup = -1, group = -1, index = -1;
        int32_t number = -1;           // the preset number; -1 when the plug-in side does not tell
        int32_t identifier = -1;       // its identifier; -1 when the plug-in side does not tell
        int32_t columns[2] = {-1, -1}; // the grouping (column codes) of levels 8 and 7
        std::string first, second, name; // group, sub-group and preset
    };
    DeleteRequest deleteRequest_;
    CViewContainer* deleteTagDialog_ = nullptr;
    int32_t deleteTagAttached_ = 0;
    // Hover origin: the top-left of the pane under the pointer.
    int32_t hoverLeft_ = 0;
    int32_t hoverTop_ = 0;
    CViewContainer* midiPanel_ = nullptr;
    int32_t midiPanelAttached_ = 0;
    int32_t midiPanelByDispatch_ = 0;
    int32_t midiPanelX_ = 0;
    int32_t midiPanelY_ = 0;
    // The MIDI panel's message line, under its fields: a notice while there is one, else the
    // parameters the chosen controller moves.
    EditorNotice* midiMessage_ = nullptr;
    std::string midiNotice_;
    std::string midiBoundList_;
    // Value pop-up.
    CPopUp* popUp_ = nullptr;
    CView* popUpParent_ = nullptr;
    int32_t popUpShown_ = 0;
    int32_t lastHoverTag_ = -1;
    int32_t popUpHeld_ = 0;
    int32_t popUpX_ = 0;
    int32_t popUpY_ = 0;
    int32_t hoverTicks_ = 0;
    int32_t editing_ = 0;
    int32_t refreshRequest_ = 0;
    int32_t midiButtonHover_ = 0;
    // Preset menu entry indexes.
    int32_t presetMenuEntries_[8] = {};
    int32_t overlayOpen_ = 0;
    int32_t sizeIndex_ = 0;
    double inverseScale_ = 1.0;
    double scale_ = 1.0;
    char textScratch_[512] = {};

    // Not a field of the window's layout: the plug-in the window belongs to.
    EditorProduct product_;
};
