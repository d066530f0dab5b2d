// CClassePreset: the preset manager. It keeps the catalogue of the numbered preset slots found in
// the preset folders, the browser's flat list with its two-level grouping and selection, the
// distinct tag lists, the favourite marks and the current tag strings from which new tags are
// taken.
//
// It reads and writes the information files ("presetNNNN.inf") and the favourites file itself;
// the contents of a preset data file ("presetNNNN.prt"), the meaning of each information record
// and new identifiers are the synth object's, reached through CClassePresetCallback. Everything
// runs on the user-interface thread. Files are written whole through a temporary file, so a
// failed or interrupted write leaves the old file; a damaged information file only makes its slot
// count as empty and is never overwritten, nor is its data file removed. Every text that enters a
// record is bounded by its field and cleaned of the characters that would break a record.
//
// The operations are split by concern: files and set-up (CClassePreset.cpp), the folder scan and
// the current preset (CClassePresetScan.cpp), the favourites file (CClassePresetFavorites.cpp),
// sorting, grouping and selection (CClassePresetCatalogue.cpp), browser queries and filters
// (CClassePresetQueries.cpp) and the shared instance file (CClassePresetInstanceFile.cpp).
#pragma once

#include "params/CClassePresetCallback.h"
#include "params/PresetMemory.h"
#include "platform/Clock.h"
#include "presets/InstanceNotice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Preset numbers: factory below 1000, user from 1000.
using PresetNumber = int32_t;
using PresetKind = int32_t;
// Code of a tag column: 0 bank, 1 author, 2 project, 3 no grouping ("All"), 4 feeling, 5 style,
// 6 type, 9 preset name, 10 favourite mark.
using PresetColumn = int32_t;

// The browser's choice of tag values: one array per column. Entry 0 selects any value, entry k
// the k-th value of the column's sorted distinct list; a preset passes a column when the entry of
// its value or entry 0 is non-zero. Entries past the end of an array count as 0.
struct ColumnSelection
{
    std::span<const int32_t> bank, author, type, style, feeling, project;
};

// A run of the sorted flat list with equal second-column tag inside a group.
struct PresetSubGroup
{
    int32_t first = 0; // flat-list index of its first preset
    int32_t count = 0;
};

// A run of the sorted flat list with equal first-column tag.
struct PresetGroup
{
    int32_t presetCount = 0;
    std::vector<PresetSubGroup> subGroups;
};

// What the files of a slot hold.
enum class SlotState : int32_t
{
    Valid = 0,
    Missing = 1, // no information file or no data file
    Removed = 2, // a tombstone: the slot's preset was deleted, the number is free again
    Damaged = 3, // the information file does not start with a valid key: not free, left alone
};

class CClassePreset
{
public:
    static constexpr PresetNumber kFirstUserNumber = 1000;
    static constexpr int32_t kTextChars = 63; // the seven texts of a record
    static constexpr int32_t kDateChars = 15;
    static constexpr int32_t kDefaultIdentifier = 319735350;
    static constexpr int32_t kGroupLevel = 8;    // the browser's first column
    static constexpr int32_t kSubGroupLevel = 7; // its second column
    static constexpr const char* kTombstone = "!removed#";
    static constexpr const char* kFavoritesFile = "Favorite";
    static constexpr const char* kInstanceFile = "Modif";

    enum Column : PresetColumn
    {
        kBank = 0,
        kAuthor = 1,
        kProject = 2,
        kAll = 3,
        kFeeling = 4,
        kStyle = 5,
        kType = 6,
        kName = 9,
        kMark = 10,
    };
    enum Option : int32_t
    {
        kUserOnlyOption = 11,
        kFavouritesOnlyOption = 12,
        kHideHiddenOption = 13,
    };

    // `callback` is not owned; without one the records are read with the standard entry reader
    // and identifiers come from the standard generator.
    CClassePreset(CClassePresetCallback* callback, PresetKind kind);
    // Writes the favourites file once a scan has run.
    ~CClassePreset();
    CClassePreset(const CClassePreset&) = delete;
    CClassePreset& operator=(const CClassePreset&) = delete;

    // --- Set-up -----------------------------------------------------------------------------
    // Both folder texts end with '/'; without folders no file is read or written.
    void setFolders(const std::string& factoryFolder, const std::string& userFolder);
    void setInstanceNumber(int32_t number) { instanceNumber_ = number; }
    int32_t instanceNumber() const { return instanceNumber_; }
    PresetKind kind() const { return kind_; }
    // The current record lives in the synth object's current memory; null selects a record of the
    // manager's own.
    void setCurrent(PresetInfo* record);
    PresetInfo* current() const { return current_; }
    // Today's local date for the modification dates (the system clock unless replaced).
    void setDateSource(std::function<platform::LocalDate()> today);

    // --- Slots and paths ----------------------------------------------------------------------
    static bool isFactoryNumber(PresetNumber number) { return number < kFirstUserNumber; }
    // A preset its information file flags as factory: what the browser shows as one (the
    // user-only list, the factory look). What may be done to a preset's files goes by
    // isFactoryPreset.
    static bool isFactoryRecord(const PresetInfo& record) { return record.factory != 0; }
    // A factory preset for every operation that writes, renames, tombstones, deletes or saves
    // over a preset's files: its flag says so, or its slot is below 1000 and its information file
    // does not read whole (isReadInFull) now, so that the flag is unknown (a zero byte before it,
    // its record missing: it reads as 0). A slot below 1000 whose whole file says user is a user
    // preset. Renames, deletions and saves over the current preset skip a factory preset; a retag
    // rewrites its file only when that file reads whole. `record.number` is the slot's number, as
    // every record read from a slot has; the file is read only where the flag leaves it open.
    bool isFactoryPreset(const PresetInfo& record) const;
    // "preset", the number in at least four digits, the extension (".inf", ".init", ".prt").
    static std::string slotFileName(PresetNumber number, const char* extension);
    // The factory folder below 1000, else the user folder.
    const std::string& folderOf(PresetNumber number) const;
    std::string slotPath(PresetNumber number, const char* extension) const;
    const std::string& userFolder() const { return userFolder_; }
    const std::string& factoryFolder() const { return factoryFolder_; }
    bool hasFolders() const { return !userFolder_.empty() && !factoryFolder_.empty(); }

    // --- Information files ----------------------------------------------------------------------
    // The manager's tokenizer over the bytes of a file, from `position`. Skips a '#' before the
    // token, drops '!', carriage returns, line feeds and bytes below 32, ends the token at '#',
    // carriage return or line feed. A token keeps capacity - 1 characters; the byte that would
    // exceed it is lost and the rest is the next token. A '#' that follows at once the '#' that
    // ended the previous token closes an empty token (the empty value of "!KEY##"). Answers 1 at
    // the end of the bytes or at a zero byte, else 0. `buffer` holds `capacity` bytes and is
    // always terminated.
    static int32_t readToken(std::string_view bytes, size_t& position, char* buffer,
                             int32_t capacity);
    // The bytes of an information file as the entry reader reads them, with readToken.
    class InfoTokens : public PresetInfoSource
    {
    public:
        explicit InfoTokens(std::string_view bytes) : bytes_(bytes) {}
        bool readToken(char* buffer, int32_t capacity) override
        {
            end_ = CClassePreset::readToken(bytes_, position_, buffer, capacity) != 0;
            return end_;
        }
        // Whether a read has reached the end of the bytes (or a zero byte).
        bool atEnd() const { return end_; }

    private:
        std::string_view bytes_;
        size_t position_ = 0;
        bool end_ = false;
    };
    // 1 to 63 characters of blank & ' ( ) + - / 0-9 A-Z _ a-z (`withDot`: '.' too).
    static bool isValidName(const char* text, bool withDot = false);
    // The state of a slot's ".inf" (or ".init") file and its data file. Changes nothing on disk.
    SlotState slotState(bool informationFile, PresetNumber number, const std::string& folder) const;
    // 0 valid, 1 missing, 2 removed or damaged.
    int32_t checkPresetSlot(bool informationFile, PresetNumber number,
                            const std::string& folder) const;
    // 0 read and accepted, 1 missing, 2 removed, damaged or refused. With `readWhole`, also tells
    // whether the file was read whole (isReadInFull), when it was read.
    int32_t readPresetInfo(PresetNumber number, PresetInfo* record, const std::string& folder,
                           bool* readWhole = nullptr);
    // Whether the bytes of an information file are read whole: no zero byte cuts them short, and
    // every text record and the factory flag are there. A record read from any other file lacks
    // what was not read; writing it back would replace that with the reader's defaults.
    static bool isReadInFull(std::string_view bytes);
    // Writes the record's information file; 0 written, 1 not (the file is then unchanged and no
    // notice is posted). A factory preset is written like any other, keeping its flag. Bounds and
    // cleans the record's texts, may give it a new identifier, and on success sets its
    // modification date to today.
    int32_t writePresetInfo(PresetInfo* record);
    // The whole information file of a record, with `today` as its new modification date.
    std::string presetInfoText(PresetInfo& record, const char* today);
    // " dd/mm/yyyy" of the date source.
    std::string todayText() const;

    // --- Shared instance file: tells the other instances that the preset files changed ---------
    // Posts the notice, then tells the listener (setChangeListener).
    void writeInstanceFile();
    // Told after every change of the preset files this manager makes (a save, a copy, a retag,
    // a delete, an import), on the thread that made it.
    void setChangeListener(std::function<void()> listener)
    {
        changeListener_ = std::move(listener);
    }
    // True once per notice of a change that this instance has not seen yet (then rescan).
    bool pollInstanceFile();

    // --- Favourites file ------------------------------------------------------------------------
    // 0 written, 1 not.
    int32_t writeFavorites();
    void readFavorites();
    static const char* kindName(PresetKind kind);

    // --- Folder scan and current preset ---------------------------------------------------------
    void scanPresets();
    void rebuildLists();
    void rescan();
    // Reads the preset's information into the current record and its data into the current
    // sound; 0 loaded, 1 not.
    int32_t loadPreset(PresetNumber number);
    int32_t resolveCurrent();
    int32_t resolveAndSelectCurrent();
    void reselectCurrent();
    PresetNumber findByIdentifier(int32_t identifier, bool copyTexts);
    void copyCurrentInfoToTags();
    int32_t getPresetCount() const { return presetCount_; }
    // A new identifier that no catalogue entry carries yet (as far as a few draws allow).
    int32_t newIdentifier();

    // --- Operations on preset files (copying, deleting, renaming, retagging) ------------------
    PresetNumber findFreeUserNumber();
    PresetNumber copyToUser(PresetNumber number);
    // Deletes the user presets of a group (level 8) or of a sub-group (level 7) of the group
    // `parent`, the selected group when it is negative; 0 when the first preset is loaded after,
    // 1 when nothing was deleted or nothing is left to load.
    int32_t deleteGroup(int32_t level, int32_t group, int32_t parent = -1);
    // Deletes the user preset of that number, only while its files still hold the preset that
    // was named: the name (when one is given) and the identifier (when one above 0 is given);
    // another preset may have taken a freed number since, in this instance or another. Another
    // current preset stays current; the current one deleted gives way as with deletePreset. 0
    // deleted, 1 no longer there as named (nothing is deleted and the catalogue reads the folder
    // again), 2 kept (a factory preset, or its files could not be changed).
    int32_t deleteNumber(PresetNumber number, int32_t identifier, const char* name);
    // Whether the files of a slot hold a preset, of that name when one is given and of that
    // identifier (as this manager knows it) when one above 0 is given; the record read goes into
    // `read` when given.
    bool slotHolds(PresetNumber number, int32_t identifier, const char* name,
                   PresetInfo* read = nullptr);
    // With the name column, deletes preset `number`, only while its files hold a preset named
    // `text` when a text is given (else the catalogue reads the folder again); with a tag column,
    // the presets of that value that the selection lets through, each only while its files hold
    // what the catalogue lists.
    void deleteByFilter(PresetColumn column, const ColumnSelection& selection, const char* text,
                        PresetNumber number);
    // Deletes the preset at a place, only while its files hold what the catalogue lists there.
    void deletePreset(int32_t subGroup, int32_t group, int32_t index);
    void renameTagByFilter(PresetColumn column, const ColumnSelection& selection,
                           const char* oldText, const char* newText, PresetNumber number);
    void renameTagInGroups(int32_t level, const char* newText);
    // What a retag could not keep (bits of the answer of setPresetTags; 0: all of it).
    enum RetagLoss : int32_t
    {
        kTextsNotKept = 1, // the information file was not written: every text stays as it was
        kHideNotKept = 2,  // the hidden mark asked for (-2) was not written: the mark stays
    };
    // With a null bank sets only the preset's mark. Otherwise the non-empty texts land together
    // in the information file, the catalogue and the current tag strings, or none of them does
    // (a factory preset's file that was not read whole is never rewritten, as the scan leaves
    // it); mark -2 hides the preset through the favourites file, whether or not the texts landed.
    // Answers the RetagLoss bits of what was asked and not kept.
    int32_t setPresetTags(const char* bank, const char* author, const char* type, const char* style,
                          const char* feeling, const char* project, const char* name, int32_t mark,
                          PresetNumber number);
    void setCurrentName(const char* text);
    void setCurrentBank(const char* text);
    void setCurrentAuthor(const char* text);
    void setCurrentProject(const char* text);
    void setCurrentStyle(const char* text);
    void setCurrentType(const char* text);
    void setCurrentFeeling(const char* text);

    // --- Saving the current sound, export and import --------------------------------------------
    // Saves a memory's sound with the current name and tags: over the current preset when
    // `overCurrent`, it is a catalogued user preset and the current name is still its name;
    // else into a new user slot, which becomes the current preset (a user copy: a factory bank
    // or project is replaced, and a name left as the source's is marked as a copy). Answers the
    // number, -1 when nothing was saved (the old files are then unchanged). `beforeRename` runs
    // before each file replaces its old version; answering false abandons the save there.
    PresetNumber saveCurrentSound(const PresetMemory& memory, bool overCurrent,
                                  const std::function<bool()>& beforeRename = {});
    // Copies the information and data files of the catalogued presets among `numbers` into a
    // folder, under their slot names (presetNNNN.prt and .inf, as an import finds them); answers
    // how many were exported.
    int32_t exportPresets(const std::vector<PresetNumber>& numbers, const std::string& folder);
    // The presets, in browser order, that every column of the selection lets through: those a tag
    // column's selected values tag.
    std::vector<PresetNumber> presetsSelectedBy(const ColumnSelection& selection) const;
    // Stores a preset data file under a new user number, with the information file of an exported
    // preset beside it when there is one; -1 when the file is no preset data file.
    PresetNumber importPreset(const std::string& path);

    // --- Sorting, tag lists, availability -------------------------------------------------------
    void sortAndGroup();
    // Fills and answers the column's availability array (one entry per distinct value): 1 where
    // a preset with that value passes the other five columns of the selection. Null for a code
    // without a list and before the first sort.
    const int32_t* getTagAvailability(PresetColumn column, const ColumnSelection& selection);
    // Copies entry `index` of the column's distinct list into its current tag string; an index
    // outside the list does nothing.
    void setCurrentTagFromList(PresetColumn column, int32_t index);
    // Replaces every byte outside blank # & ' ( ) + , - . / 0-9 A-Z [ ] _ a-z by a blank; true
    // when one was replaced or the text is longer than `length`.
    static bool sanitizeText(char* text, uint32_t length);
    // Builds a selection from the browser's six arrays (bank, author, type, style, feeling,
    // project), each one entry longer than its column's distinct list; a null array selects
    // nothing.
    ColumnSelection selectionOf(const int32_t* const* arrays) const;

    // --- Grouping and selection -----------------------------------------------------------------
    int32_t buildGroups();
    void selectByNumber(PresetNumber number);
    // The place of a preset in the grouping (group, sub-group, position); false when the
    // grouping does not hold it. Changes nothing.
    struct Place
    {
        int32_t subGroup = -1, group = -1, index = -1;
        size_t flatIndex = 0;
    };
    bool placeOf(PresetNumber number, Place& place) const;
    void setSortColumn(int32_t level, int32_t choice);
    PresetColumn getSortColumn(int32_t level) const;
    int32_t getSelectedGroup(int32_t level) const;
    int32_t getSelectedIndex() const { return selectedIndex_; }
    PresetNumber getPresetNumberAt(int32_t subGroup, int32_t group, int32_t position) const;
    // The identifier of the preset at a place; -1 when none is there.
    int32_t getPresetIdentifierAt(int32_t subGroup, int32_t group, int32_t position) const;
    int32_t getGroupCount(int32_t level, int32_t group) const;
    int32_t getSubGroupCount(int32_t level, int32_t group) const;
    int32_t getGroupPresetCount(int32_t level, int32_t subGroup, int32_t group) const;
    int32_t getSelectedGroupPresetCount() const;
    // Output texts hold 64 bytes.
    void getGroupLabels(char* secondLabel, char* firstLabel, int32_t subGroup, int32_t group) const;
    void getSelectionNames(char* secondLabel, char* firstLabel, char* name, int32_t subGroup,
                           int32_t group, int32_t position) const;
    // The first-column label for `which` 7, the second-column label for any other value.
    void getSelectedGroupLabel(char* out, int32_t which) const;
    void getSelectedPresetName(char* out) const;

    // --- Browser queries and filters ------------------------------------------------------------
    int32_t buildFilteredList(const ColumnSelection& selection);
    int32_t getFilteredCount() const { return static_cast<int32_t>(filteredList_.size()); }
    // Indices outside the list are clamped to it; null (or -1) for an empty list.
    const PresetInfo* getFilteredPresetInfo(int32_t index) const;
    PresetNumber getFilteredPresetNumber(int32_t index) const;
    int32_t getTagCount(PresetColumn column) const;
    // Output texts hold 64 bytes; an index outside the list writes "".
    void getTagText(PresetColumn column, char* out, int32_t index) const;
    // Codes 0, 1, 2, 4, 5, 6: the index of the text in the column's distinct values; 9: the
    // position in the filtered list (the browser's) of the preset of that identifier, or of that
    // name for a negative identifier; -1 when absent.
    int32_t findTagIndex(PresetColumn column, const char* text, int32_t identifier) const;
    int32_t getTagIndex(PresetColumn column, PresetNumber number) const;
    const char* getCurrentTagText(PresetColumn column) const;
    void getSelectedPresetTag(char* out, PresetColumn column) const;
    void getSelectedCreationDate(char* out) const;
    void getSelectedModificationDate(char* out) const;
    void formatPresetId(char* out) const;
    void toggleOption(int32_t option);
    int32_t getBrowserOption(int32_t option) const;
    int32_t isCurrentFactory() const { return isFactoryRecord(*current_) ? 1 : 0; }

    // --- State for the operations built on the catalogue, and for tests -------------------------
    const std::map<PresetNumber, PresetInfo>& catalogue() const { return catalogue_; }
    const std::vector<PresetInfo>& flatList() const { return flatList_; }
    const std::vector<PresetGroup>& groups() const { return grouping_; }
    int32_t groupCount() const { return groupCount_; }
    bool showsAll() const { return showAll_ != 0; }

private:
    static constexpr size_t kTagStrings = 7;
    using TagText = std::array<char, kTextChars + 1>;

    // The record's field for a column code with a field (0, 1, 2, 4, 5, 6, 9); null otherwise.
    static const char* fieldOf(const PresetInfo& record, PresetColumn column);
    static char* fieldOf(PresetInfo& record, PresetColumn column);
    // The current tag string of a column code (0, 1, 2, 4, 5, 6, 9); null otherwise.
    char* tagStringOf(PresetColumn column);
    const char* tagStringOf(PresetColumn column) const;
    // Index of the column's distinct list (0..5) or -1.
    static int32_t listIndexOf(PresetColumn column);
    // 1-based position of a text in a distinct list, 0 when absent.
    int32_t positionInList(int32_t list, const char* text) const;
    // Whether a record passes a column of the selection (list index 0..5).
    bool passesColumn(const ColumnSelection& selection, int32_t list,
                      const PresetInfo& record) const;
    // The flat-list entry at the selection, or null.
    const PresetInfo* selectedEntry() const;
    const PresetInfo* entryAt(int32_t subGroup, int32_t group, int32_t position) const;
    void clearLists();
    // A new identifier for a scanned record, written to its file when it may be.
    void giveIdentifier(PresetInfo& record);
    std::string userFile(const char* name) const { return userFolder_ + name; }
    // Reads a record from the bytes of an information file.
    int32_t readPresetInfoText(std::string_view bytes, PresetNumber number, PresetInfo* record);
    void scanFolder(const std::string& folder, bool factoryNumbers,
                    std::vector<PresetNumber>& informationFiles,
                    std::vector<PresetNumber>& installFiles, std::vector<PresetNumber>& dataFiles);

    // Copying, deleting and retagging.
    bool isDeletable(const PresetInfo& entry) const;
    // Tombstones the slot of `entry` and removes its data file, only while its files still hold
    // that preset (slotHolds); true when the slot is free now.
    bool deleteSlot(const PresetInfo& entry);
    // Deletes the slots of the catalogue entries, then writes the favourites and scans the folder
    // again; false, with the folder scanned again, when not one of them was deleted (none still
    // there, or the folder not written).
    bool deleteSlots(const std::vector<PresetInfo>& doomed);
    void reloadFirstPreset(int32_t subGroup, int32_t group);
    void setTagString(PresetColumn column, const char* text);
    int32_t retag(const std::vector<PresetNumber>& numbers, PresetColumn column,
                  const char* oldText, const char* newText);
    void takeCurrentTags(PresetInfo& record) const;
    // A preset just saved becomes the current one, with its texts as the current tags.
    void becomeCurrent(PresetNumber saved);
    // The texts of a user copy of a preset: " copy" after the name when `markName`, the factory
    // banks and projects replaced by "User" and "Any".
    static void makeUserCopyTexts(PresetInfo& record, bool markName);
    // A preset new to the user library (a copy, a sound saved under a new name) is created today:
    // its creation and modification dates become today's.
    void dateAsNew(PresetInfo& record) const;
    PresetNumber storeUserPreset(PresetInfo& record, const std::string& data,
                                 const std::function<bool()>& beforeRename);
    // The shared instance file, set up at its first use with the folder and number then held.
    void setUpInstanceNotice();
    InstanceNotice notice_;
    std::string noticeFolder_;
    int32_t noticeNumber_ = -1;

    CClassePresetCallback* callback_;
    PresetKind kind_;
    int32_t instanceNumber_ = 0;
    PresetInfo ownCurrent_{};
    PresetInfo* current_ = &ownCurrent_;
    int32_t presetCount_ = 0;
    PresetColumn secondColumn_ = kAll;
    PresetColumn firstColumn_ = kAll;
    int32_t showAll_ = 1;
    int32_t groupCount_ = -1;
    int32_t selectedSubGroup_ = -1;
    int32_t selectedGroup_ = -1;
    int32_t selectedIndex_ = -1;
    std::map<PresetNumber, PresetInfo> catalogue_;
    std::vector<PresetInfo> flatList_;
    std::vector<PresetInfo> filteredList_;
    std::vector<PresetGroup> grouping_;
    // The distinct lists, in the order bank, author, project, feeling, style, type.
    std::array<std::vector<TagText>, 6> distinct_;
    std::array<std::vector<int32_t>, 6> availability_;
    bool sorted_ = false;
    int32_t identifiersChecked_ = 0;
    bool scanned_ = false;
    // Identifiers given at a scan to presets whose information file could not be written (the
    // identifier the file holds, the one given), so that they stay the same at every scan.
    std::map<PresetNumber, std::pair<int32_t, int32_t>> unsavedIdentifiers_;
    std::string userFolder_;
    std::string factoryFolder_;
    std::array<TagText, kTagStrings> tags_{}; // name, author, bank, type, project, style, feeling
    std::function<platform::LocalDate()> today_;
    std::function<void()> changeListener_;
};
