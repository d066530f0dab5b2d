// CTavorSorrel: preset loading by number, by place and by program change, the A/B memories as
// the preset manager sees them, the refresh of the editor's preset controls, the shared instance
// file's poll, the preset data callbacks and the start-up settings file.
//
// Everything here runs on the user-interface thread. A preset is read into a scratch memory
// first, so that a number without readable files changes nothing at all; a preset that was read
// becomes the current memory at once, name and sound together, as a restored state does, so
// that the memory, the name shown and a state saved at any moment agree whether or not the host
// renders audio. The memories are held only while a read preset is copied in (never while files
// are read), so blocks go on. On an object with an engine the program-change fade then applies
// the new sound to the engine while the output is silent and fades back in.
#include "synth/CTavorSorrel.h"

#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "presets/InitMemory.h"
#include "presets/InitSettingsFile.h"
#include "presets/PresetDataFile.h"
#include "synth/CMiseAJourGraphisme.h"

#include "dsp/engine/CMoteurSynthese.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Editor tags of the preset controls.
} // namespace

void CTavorSorrel::selectMemory(float selector)
{
    record_->selector = selector;
    pointManagerAtCurrent();
}

void CTavorSorrel::pointManagerAtCurrent()
{
    if (presetManager_ != nullptr) presetManager_->setCurrent(&record_->current().presetInfo);
}

int32_t CTavorSorrel::readPresetInto(int32_t number, PresetMemory& target)
{
    if (presetManager_ == nullptr || number < 0) return 1;
    PresetMemory& m = *scratch_;
    {
        MemoryHold hold(*this);
        if (!hold.held()) return 1;
        std::memcpy(&m, &target, sizeof(PresetMemory));
    }
    InitMemory::resetPresetInfo(m);
    InitMemory::copyToCurrent(*initMemory_, m, &target == &record_->memoryB ? 'B' : 'A',
                              instanceNumber_, initCopyOptions());

    currentPresetKind_ = kPresetKind;
    std::fill(std::begin(versionFlags_), std::end(versionFlags_), 0);
    loadTarget_ = &m;
    presetManager_->setCurrent(&m.presetInfo);
    const int32_t failed = presetManager_->loadPreset(number) != 0 || loadFailed_;
    loadTarget_ = nullptr;
    loadFailed_ = false;
    if (failed)
    {
        pointManagerAtCurrent();
        return 1;
    }
    PresetVersionFlags flags;
    std::copy(std::begin(versionFlags_), std::end(versionFlags_), flags.above);
    PresetDataFile::applyVersionAdjustments(m, flags);
    ParamTable::holdToRanges(m);
    m.terminateTexts();
    presetManager_->copyCurrentInfoToTags();
    currentPresetKind_ = kPresetKind;
    presetManager_->resolveCurrent();
    presetManager_->selectByNumber(m.presetInfo.number);
    m.modified = 0;
    m.modifiedShown = 0;
    pointManagerAtCurrent();
    return 0;
}

int32_t CTavorSorrel::loadPresetIntoMemory(int32_t number)
{
    if (record_ == nullptr) return 1;
    PresetMemory& current = record_->current();
    if (readPresetInto(number, current) != 0) return 1;
    {
        MemoryHold hold(*this);
        if (!hold.held()) return 1;
        std::memcpy(&current, scratch_.get(), sizeof(PresetMemory));
    }
    keyboardTranspose_ =
        12 *
        static_cast<int32_t>(std::clamp(scratch_->value(PresetMemory::kOctaveSlot), -2.0f, 2.0f));
    pointManagerAtCurrent();
    return 0;
}

int32_t CTavorSorrel::loadIntoBothMemories(int32_t number)
{
    if (record_ == nullptr || presetManager_ == nullptr) return -1;
    // A number without readable files leaves both memories and the sound as they are.
    if (readPresetInto(number, record_->other()) != 0) return -1;
    {
        MemoryHold hold(*this);
        if (!hold.held()) return -1;
        applyingAll_.store(1);
        // A preset staged earlier is older than this load: it never replaces it.
        stagedPreset_.discard();
        std::memcpy(&record_->other(), scratch_.get(), sizeof(PresetMemory));
    }
    const int32_t r = loadPresetIntoMemory(number);
    pointManagerAtCurrent();
    presetManager_->selectByNumber(record_->current().presetInfo.number);
    return r;
}

int32_t CTavorSorrel::loadPreset(int32_t number)
{
    // The keys pressed while the files are read and the memories change wait for the new sound,
    // until its fade has begun (or, should nothing be read, for the sound that stays).
    const SoundLoad loading(*this);
    const int32_t r = loadIntoBothMemories(number);
    if (r < 0)
    {
        // A preset the catalogue lists whose files cannot be read (damaged, or removed by another
        // instance): the sound stays, and the editor says so. A number of no listed preset (a
        // program change to an empty place) is quietly nothing.
        if (guiUpdater_ != nullptr && presetManager_ != nullptr &&
            presetManager_->catalogue().count(number) != 0)
            guiUpdater_->showPresetLoadError();
        return 1;
    }

    requestAllNotesOff();
    currentProgram_.store(-1);
    setProgram(0);
    // Without an engine no fade runs: the editor learns every value now.
    if (engine_ == nullptr || initialised_.load() == 0) applyAllParameters();
    if (guiUpdater_ != nullptr)
    {
        guiUpdater_->selectLook(pid::kFactoryLookTag,
                                record_->current().presetInfo.factory == 1 ? 1 : 0);
        guiUpdater_->showParameterValue(pid::kLoadedTag, 0.0f);
    }
    refreshPresetBrowser(1);
    return r;
}

int32_t CTavorSorrel::loadPresetAt(int32_t subGroup, int32_t group, int32_t index)
{
    if (presetManager_ == nullptr) return 1;
    const BankSelect::Look bank = bankSelect_.look();
    const int32_t r = loadPreset(presetManager_->getPresetNumberAt(subGroup, group, index));
    bankSelect_.choose(bank, subGroup, group);
    return r;
}

int32_t CTavorSorrel::loadPresetAtIndex(int32_t index)
{
    if (presetManager_ == nullptr) return 1;
    return loadPreset(presetManager_->getPresetNumberAt(
        presetManager_->getSelectedGroup(CClassePreset::kSubGroupLevel),
        presetManager_->getSelectedGroup(CClassePreset::kGroupLevel), index));
}

void CTavorSorrel::selectPresetByNumber(int32_t kind, int32_t number)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return;
    const BankSelect::Look bank = bankSelect_.look();
    presetManager_->selectByNumber(number);
    const int32_t index = presetManager_->getSelectedIndex();
    const int32_t sub = presetManager_->getSelectedGroup(CClassePreset::kSubGroupLevel);
    const int32_t group = presetManager_->getSelectedGroup(CClassePreset::kGroupLevel);
    loadPreset(presetManager_->getPresetNumberAt(sub, group, index));
    bankSelect_.choose(bank, sub, group);
}

void CTavorSorrel::refreshPresetBrowser(int32_t flag)
{
    if (guiUpdater_ == nullptr || presetManager_ == nullptr) return;
    CMiseAJourGraphisme& g = *guiUpdater_;
    const int32_t group = presetManager_->getSelectedGroup(CClassePreset::kGroupLevel);
    const int32_t sub = presetManager_->getSelectedGroup(CClassePreset::kSubGroupLevel);
    const int32_t index = presetManager_->getSelectedIndex();
    g.updatePresetMenuActions(flag);
    g.showParameterValue(pid::kGroupTag, static_cast<float>(group));
    g.showParameterValue(pid::kSubGroupTag, static_cast<float>(sub));
    g.showParameterValue(pid::kIndexTag, static_cast<float>(index));
    // The editor fetches the texts of these itself.
    g.showParameterValue(pid::kSecondLabelTag, 0.0f);
    g.showParameterValue(pid::kFirstLabelTag, 0.0f);
    g.showParameterValue(pid::kPresetNameTag, 0.0f);
    g.selectLook(pid::kFactoryLookTag, record_->current().presetInfo.factory == 1 ? 1 : 0);
    redrawRequest_ = 1;
}

void CTavorSorrel::initPresetCatalogue()
{
    if (presetManager_ == nullptr) return;
    presetManager_->setSortColumn(
        CClassePreset::kGroupLevel,
        static_cast<int32_t>(record_->optionValue(pid::kGroupSortOption)));
    refreshPresetBrowser(1);
    presetManager_->setSortColumn(
        CClassePreset::kSubGroupLevel,
        static_cast<int32_t>(record_->optionValue(pid::kSubGroupSortOption)));
    refreshPresetBrowser(1);
    currentPresetKind_ = kPresetKind;
    presetManager_->scanPresets();
}

void CTavorSorrel::rescanPresets()
{
    if (presetManager_ == nullptr) return;
    currentPresetKind_ = kPresetKind;
    presetManager_->rescan();
    showRescannedPresets();
}

void CTavorSorrel::showRescannedPresets()
{
    refreshPresetBrowser(1);
    // An open browser lists what the files now hold.
    if (guiUpdater_ != nullptr) guiUpdater_->refreshPresetBrowser(1);
    tellPresetCatalogueChanged();
}

void CTavorSorrel::tellPresetCatalogueChanged()
{
    if (guiUpdater_ != nullptr) guiUpdater_->presetCatalogueChanged();
}

void CTavorSorrel::selectCurrentPreset()
{
    if (presetManager_ != nullptr)
        presetManager_->selectByNumber(record_->current().presetInfo.number);
}

void CTavorSorrel::reselectCurrentPreset(int32_t kind, int32_t)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return;
    currentPresetKind_ = kPresetKind;
    PresetInfo& info = record_->current().presetInfo;
    info.stereo = 1;
    info.sampleRate = -1;
    info.sampleTotal = -1;
    info.pitch = InitMemory::kDefaultSamplePitch;
    presetManager_->reselectCurrent();
    refreshPresetBrowser(1);
}

int32_t CTavorSorrel::resolveCurrentPreset()
{
    if (presetManager_ == nullptr) return 0;
    currentPresetKind_ = kPresetKind;
    return presetManager_->resolveCurrent();
}

void CTavorSorrel::resolveAndSelectCurrentPreset()
{
    if (presetManager_ == nullptr) return;
    currentPresetKind_ = kPresetKind;
    pointManagerAtCurrent();
    presetManager_->resolveAndSelectCurrent();
    refreshPresetBrowser(1);
}

void CTavorSorrel::copyCurrentInfoToTags()
{
    if (presetManager_ != nullptr) presetManager_->copyCurrentInfoToTags();
}

int32_t CTavorSorrel::pollInstanceFile()
{
    return presetManager_ != nullptr && presetManager_->pollInstanceFile() ? 1 : 0;
}

// --- Preset data callbacks ------------------------------------------------------------------

PresetKeyOptions CTavorSorrel::presetKeyOptions(bool presetLoad) const
{
    PresetKeyOptions options;
    options.fxDontFollow = record_->optionValue(pid::kFxDontFollowOption);
    options.benderRangeDontFollow = record_->optionValue(pid::kBenderDontFollowOption);
    // The start-up settings keep the editor's layout whatever the option: the copy of the init
    // memory into a memory guards it.
    options.guiFollowPreset = presetLoad ? guiFollowPreset_ : 1;
    return options;
}

int32_t CTavorSorrel::savePresetData(int32_t kind, int32_t, const char* path)
{
    if (kind != kPresetKind || currentPresetKind_ != kPresetKind || path == nullptr) return 1;
    return PresetDataFile::save(path, record_->current()) ? 0 : 1;
}

int32_t CTavorSorrel::loadPresetData(int32_t kind, int32_t number, const char* path)
{
    if (kind != kPresetKind || currentPresetKind_ != kPresetKind || path == nullptr) return 1;
    if (loadTarget_ == nullptr)
    {
        // The manager loads a preset of its own accord (after a deletion, or when the browser
        // stops showing factory presets): it becomes the sound like any other load.
        return loadPreset(number);
    }
    PresetVersionFlags flags;
    if (!PresetDataFile::load(path, *loadTarget_, presetKeyOptions(true), flags))
    {
        loadFailed_ = true;
        return 1;
    }
    std::copy(std::begin(flags.above), std::end(flags.above), versionFlags_);
    return 0;
}

// --- The start-up settings file ----------------------------------------------------------------

int32_t CTavorSorrel::readInitSettings()
{
    // Without a file the init memory keeps the factory sound the memory reset wrote.
    if (presetFolder_.empty() || !platform::fileExists(presetFolder_ + InitSettingsFile::kFileName))
        return 0;
    PresetVersionFlags flags;
    const bool read =
        InitSettingsFile::read(presetFolder_, *initMemory_, presetKeyOptions(false), flags);
    ParamTable::holdToRanges(*initMemory_);
    return read ? 1 : 0;
}

int32_t CTavorSorrel::writeInitSettings()
{
    if (presetFolder_.empty()) return 0;
    return InitSettingsFile::write(presetFolder_, *initMemory_) ? 1 : 0;
}

void CTavorSorrel::setInitSetting(ParamId id, float value)
{
    if (!std::isfinite(value)) return;
    value = std::clamp(value, 0.0f, 1.0f);
    if (presetFolder_.empty())
    {
        if (InitSettingsFile::acceptsInitSetting(id))
            initMemory_->values[ParamTable::slot(id)] = value;
        return;
    }
    InitSettingsFile::setInitSetting(presetFolder_, *initMemory_, id, value);
}

void CTavorSorrel::copyPresetToInitSettings(int32_t save)
{
    InitSettingsFile::copyPresetToInitSettings(presetFolder_, getCurrentMemory(), *initMemory_,
                                               save != 0 && !presetFolder_.empty());
}
