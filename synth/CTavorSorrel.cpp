// CTavorSorrel: construction, initialisation, destruction, the saved state, programs and fades.
#include "synth/CTavorSorrel.h"

#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/InstallDirectory.h"
#include "platform/WaitBackoff.h"
#include "presets/CClassePreset.h"
#include "presets/FactoryLibrary.h"
#include "presets/InitMemory.h"
#include "presets/InstanceNumbers.h"
#include "presets/PresetIdentifier.h"
#include "presets/PresetInfoRecord.h"
#include "synth/CMiseAJourController.h"
#include "synth/CMiseAJourGraphisme.h"
#include "synth/PresetBrowserTexts.h"
#include "synth/StateChunk.h"

#include "dsp/engine/CMoteurSynthese.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// The sort columns of the browser's two grouping levels (and their second pair), and the column
// choices bank and type.
constexpr float kSortByType = 3.0f;
constexpr float kSortByBank = 0.0f;
// "FX On/Off don't follow Preset" and "Bender Range don't follow Preset".
} // namespace

CTavorSorrel::CTavorSorrel(bool withEngine, std::string presetFolder)
    : presetFolder_(std::move(presetFolder)), scratch_(std::make_unique<PresetMemory>()),
      record_(std::make_unique<ParamRecord>()), dirtyFlags_(std::make_unique<DirtyFlags>()),
      initMemory_(std::make_unique<PresetMemory>()),
      chunkBuffer_(std::make_unique<unsigned char[]>(kChunkBufferBytes)),
      chunkBuffers_(kChunkBufferBytes)
{
    // Everything that later runs on the way of a parameter or a block is allocated here, so the
    // object answers every query safely even before initialize.
    std::memset(record_.get(), 0, sizeof(ParamRecord));
    std::memset(initMemory_.get(), 0, sizeof(PresetMemory));
    std::memset(scratch_.get(), 0, sizeof(PresetMemory));
    for (auto& v : movedValue_) v.store(std::numeric_limits<float>::quiet_NaN());
    std::fill(std::begin(deferredLearned_), std::end(deferredLearned_), kNoValue);
    std::fill(std::begin(stagedLearned_), std::end(stagedLearned_), kNoValue);
    std::fill(std::begin(deferredKeyPressure_), std::end(deferredKeyPressure_), kNoValue);
    for (auto& v : handedValue_) v.store(kNoValue);
    if (!presetFolder_.empty())
    {
        if (presetFolder_.back() != '/') presetFolder_ += '/';
        presetManager_ = std::make_unique<CClassePreset>(this, kPresetKind);
        presetManager_->setFolders(presetFolder_, presetFolder_);
        presetManager_->setChangeListener([this] { tellPresetCatalogueChanged(); });
    }
    browserTexts_ = std::make_unique<PresetBrowserTexts>(presetManager_.get(), record_.get());
    if (withEngine) engine_ = std::make_unique<CMoteurSynthese>();
}

CTavorSorrel::~CTavorSorrel()
{
    presetManager_.reset();
    if (engine_ != nullptr) engine_->freeBuffers();
    InstanceNumbers::giveBack(instanceNumber_);
}

void CTavorSorrel::resetMemories(int32_t centreTuning)
{
    // The browser groups a fresh library by bank, then by type.
    *record_->option(pid::kSubGroupSortOption) = kSortByType;
    *record_->option(pid::kGroupSortOption) = kSortByBank;
    *record_->option(pid::kSecondSubGroupSortOption) = kSortByType;
    *record_->option(pid::kSecondGroupSortOption) = kSortByBank;
    InitMemory::resetMemories(record_->memoryA, record_->memoryB, *initMemory_, centreTuning != 0,
                              instanceNumber_, initCopyOptions());
    selectMemory(0.0f);
}

InitCopyOptions CTavorSorrel::initCopyOptions() const
{
    InitCopyOptions options;
    options.fxDontFollow = record_->optionValue(pid::kFxDontFollowOption);
    options.benderRangeDontFollow = record_->optionValue(pid::kBenderDontFollowOption);
    options.guiFollowPreset = guiFollowPreset_;
    return options;
}

void CTavorSorrel::copyInitMemoryToCurrent()
{
    InitMemory::copyToCurrent(*initMemory_, record_->current(),
                              record_->memoryBSelected() ? 'B' : 'A', instanceNumber_,
                              initCopyOptions());
}

void CTavorSorrel::readInstallDirectory()
{
    // The preset folder is the install directory: presets, options and start-up settings.
    installDirectory_ = presetFolder_;
    // The manual is installed beside the install directory only: presets that play from the
    // temporary folder (the install directory could not be used) have none beside them.
    userManualPath_ = presetFolder_.empty() || FactoryLibrary::isTemporaryFolder(presetFolder_)
                          ? std::string()
                          : platform::InstallDirectory::manualPathOf(presetFolder_);
}

bool CTavorSorrel::initialize(CMiseAJourGraphisme* gui, CMiseAJourController* controller)
{
    guiUpdater_ = gui;
    controllerUpdater_ = controller;
    initialised_.store(0);

    currentPresetKind_ = kPresetKind;
    fadeOutLevel_.store(1.0f);
    fadeInLevel_.store(1.0f);
    fadeStep_.store(1.0f);
    silentUntilReapplied_.store(0);
    currentProgram_.store(0);
    infoPage_ = 0;
    midiLearnArmed_ = 0;
    parametersApplied_.store(0);
    soundPlayed_ = false;
    bankSelect_.reset(0, 0);
    redrawRequest_ = 0;
    shownArpStep_ = shownArpStepCount_ = -1;
    controlsRefresh_ = 0;
    keyboardRefreshCount_ = 0;
    applyingAll_.store(0);
    lineMixer_.reset();
    // The random trajectory's point 0 and the arc positions read from it start in the middle,
    // which is what they show until the trajectory first moves.
    trajectoryPointX_[0] = trajectoryPointY_[0] = 0.5f;
    for (float& mix : trajectoryMix_) mix = 0.5f;
    modulationChoices_.reset();
    // Every route menu starts with its last entry marked until the menus are first computed.
    for (int32_t i = 0; i < 25; ++i) routeMenuStates_[i] = i % 5 == 4 ? 1 : 0;

    dirtyFlags_->clear();
    readInstallDirectory();
    // The instance number names the memories and tells this object's notices in the shared
    // instance file apart: no other live object of the process holds it, however many threads
    // make objects at once.
    if (instanceNumber_ == 0)
        instanceNumber_ = InstanceNumbers::take(
            [] { return PresetIdentifier::makeInstanceNumber(IdentifierSources::system()); });
    if (presetManager_ != nullptr) presetManager_->setInstanceNumber(instanceNumber_);

    std::memset(record_.get(), 0, sizeof(ParamRecord));
    const PluginOptions defaults;
    takeOptions(defaults);
    optionsKnown_ = defaults;

    readOptions();
    selectMemory(0.0f);
    resetMemories(1);
    selectMemory(0.0f);
    readInitSettings();
    selectMemory(1.0f);
    const int32_t settingsRead = readInitSettings();

    outputCount_.store(2);
    inputCount_.store(2);

    sampleRate_ = kStartSampleRate;
    if (engine_ != nullptr) engine_->init(kStartSampleRate);
    mouseModifiers_ = 0;
    lastTouchedParameter_ = -1;
    mouseButtonHeld_ = 0;
    deferredUpdates_.store(1);
    sampleRateBusy_.store(0);
    midiLearnTarget_ = -1;
    midiLearnArmed_ = 0;

    selectMemory(0.0f);
    if (settingsRead != 0) copyInitMemoryToCurrent();

    if (presetManager_ == nullptr) return true;
    pointManagerAtCurrent();
    initPresetCatalogue();
    if (presetManager_->getPresetCount() <= 0) return true;

    selectMemory(0.0f);
    loadStartupPreset();

    currentProgram_.store(-1);
    deferredUpdates_.store(1);
    silentUntilReapplied_.store(1);
    currentPresetKind_ = kPresetKind;
    setProgram(0);

    bankSelect_.reset(presetManager_->getSelectedGroup(CClassePreset::kSubGroupLevel),
                      presetManager_->getSelectedGroup(CClassePreset::kGroupLevel));
    initialised_.store(1);
    return true;
}

bool CTavorSorrel::loadStartupPreset()
{
    // Both memories hold the start-up preset, so that the A/B switch starts on a named sound. A
    // library without the start-up preset starts from the init sound.
    const bool loaded = loadIntoBothMemories(FactoryLibrary::kStartupPreset) == 0;
    // The callers apply the sound themselves (the first idle tick, or the state's take-over).
    applyingAll_.store(0);
    if (!loaded) presetManager_->selectByNumber(FactoryLibrary::kStartupPreset);
    record_->memoryA.terminateTexts();
    record_->memoryB.terminateTexts();
    return loaded;
}

int32_t CTavorSorrel::getChunk(void** data, bool isPreset)
{
    if (data == nullptr) return 0;
    *data = nullptr;
    if (initialised_.load() == 0 || record_ == nullptr) return 0;
    // A preset staged, or values handed over, before the blocks stopped are the sound chosen:
    // the state holds them.
    if (!blocksRunning()) settleHandedOver(true);
    // A host that asks from inside a block (on its thread) is answered from the one block kept
    // for it, which nothing else writes meanwhile; every other thread has a block of its own.
    unsigned char* buffer =
        runsBlockOnThisThread() ? chunkBuffer_.get() : chunkBuffers_.forThisThread();
    // The memories are copied as they are under the hold, and the block written from the copy
    // after it: the hold lasts no longer than the copy, so blocks are kept out as little as can be.
    auto* copyA = reinterpret_cast<PresetMemory*>(buffer);
    auto* copyB = copyA + 1;
    unsigned char* out = buffer + 2 * sizeof(PresetMemory);
    float selector = 0.0f;
    size_t learn = 0;
    // The controller map belongs to the instance, not to one program.
    if (!copyKeptState(*copyA, *copyB, selector, isPreset ? nullptr : out + StateChunk::kBytes,
                       learn))
        return 0;
    StateChunk::write(*copyA, *copyB, selector, out);
    *data = out;
    return static_cast<int32_t>(StateChunk::kBytes + learn);
}

bool CTavorSorrel::copyKeptState(PresetMemory& a, PresetMemory& b, float& selector,
                                 unsigned char* map, size_t& mapSize, bool wait)
{
    mapSize = 0;
    if (record_ == nullptr) return false;
    // One block's values, and the controller map of the same state: no block stores and no
    // restore replaces the map while they are copied.
    MemoryHold hold(*this, wait);
    if (!hold.held()) return false;
    std::memcpy(static_cast<void*>(&a), &record_->memoryA, sizeof(PresetMemory));
    std::memcpy(static_cast<void*>(&b), &record_->memoryB, sizeof(PresetMemory));
    selector = record_->selector;
    if (map != nullptr) mapSize = getLearnRecord(map);
    return true;
}

int32_t CTavorSorrel::setChunk(const void* data, int32_t size, bool isPreset)
{
    if (initialised_.load() == 0 || size < 0) return 0;
    const SoundLoad loading(*this);
    const auto bytes = static_cast<size_t>(size);
    if (!StateChunk::isValid(data, std::min(bytes, StateChunk::kBytes))) return 0;

    // The memories change as a whole while no block stores into them; a block that begins
    // meanwhile renders on and leaves its stores to the next one.
    const BankSelect::Look bank = bankSelect_.look();
    MemoryHold hold(*this);
    if (!hold.held()) return 0;
    requestAllNotesOff();
    if (!isPreset)
        takeLearnRecord(static_cast<const unsigned char*>(data) + StateChunk::kBytes,
                        bytes - StateChunk::kBytes);
    // A preset staged earlier is older than this state: it never replaces it.
    stagedPreset_.discard();
    float selector = 0.0f;
    StateChunk::read(data, record_->memoryA, record_->memoryB, selector);
    controlsRefresh_ = 1;
    selectMemory(selector >= 0.5f ? 1.0f : 0.0f);
    // The restored sound's preset is the current one of the catalogue: its tags, its number
    // (found again by identifier or name, should the library have renumbered it) and the
    // browser's selection, from which the program name and the preset steps go on.
    if (presetManager_ != nullptr)
    {
        copyCurrentInfoToTags();
        resolveCurrentPreset();
        selectCurrentPreset();
    }
    takeNewSound(bank);
    refreshPresetBrowser(1);
    return 1;
}

void CTavorSorrel::loadStartupState()
{
    if (initialised_.load() == 0) return;
    // The keys pressed from now on wait for the start-up sound: the memories are let go before
    // its files are read.
    const SoundLoad loading(*this);
    const BankSelect::Look bank = bankSelect_.look();
    {
        MemoryHold hold(*this);
        if (!hold.held()) return;
        requestAllNotesOff();
        controlsRefresh_ = 1;
        stagedPreset_.discard();
        resetMemories(1);
    }
    // Reads the preset's files, holding the memories only while it copies them in.
    loadStartupPreset();
    MemoryHold hold(*this);
    selectMemory(record_->selector);
    takeNewSound(bank);
}

void CTavorSorrel::takeNewSound(BankSelect::Look bank)
{
    keyboardTranspose_ =
        12 * static_cast<int32_t>(
                 std::clamp(record_->current().value(PresetMemory::kOctaveSlot), -2.0f, 2.0f));
    currentProgram_.store(1);
    // The program change fades out, re-applies every parameter and fades back in.
    deferredUpdates_.store(1);
    setProgram(0);
    for (ParamId id = PluginOptions::kFirstId; id <= PluginOptions::kLastId; ++id)
        setParameter(id, getParameter(id));
    for (ParamId id = pid::kLineVoice1; id < pid::kLineVoice2; ++id) dirtyFlags_->mark(id);
    guiPending_.store(1);
    if (presetManager_ != nullptr)
        bankSelect_.choose(bank, presetManager_->getSelectedGroup(CClassePreset::kSubGroupLevel),
                           presetManager_->getSelectedGroup(CClassePreset::kGroupLevel));
    fadeActive_.store(1);
    silentUntilReapplied_.store(0);
    applyingAll_.store(0);
}

void CTavorSorrel::setProgram(int32_t program)
{
    if (program == currentProgram_.load()) return;
    currentProgram_.store(program);
    fadeOutLevel_.store(1.0f);
    fadeInLevel_.store(0.0f);
    const int32_t length = std::max(1, static_cast<int32_t>(sampleRate_ * 0.0625f));
    fadeStep_.store(1.0f / static_cast<float>(length));
    fadeActive_.store(1);
    if (engine_ == nullptr && guiUpdater_ != nullptr) guiUpdater_->sendPresetChunk(program);
}

CTavorSorrel::SoundLoad::SoundLoad(CTavorSorrel& synth) : synth_(synth)
{
    synth_.soundLoadsBegun_.fetch_add(1);
}

CTavorSorrel::SoundLoad::~SoundLoad()
{
    synth_.soundLoadsEnded_.fetch_add(1);
}

void CTavorSorrel::beginReprogram()
{
    fadeOutLevel_.store(1.0f);
    fadeInLevel_.store(0.0f);
    const int32_t length = std::max(1, static_cast<int32_t>(sampleRate_ * 0.125f));
    fadeStep_.store(1.0f / static_cast<float>(length));
    fadeActive_.store(1);
}

void CTavorSorrel::setSampleRate(float sampleRate)
{
    if (!(sampleRate >= 1.0f) || sampleRate > 1.0e7f) return;
    sampleRateBusy_.store(1);
    // A block that began before the flag rose ends first: the engine may move its delay lines
    // into buffers sized for the new rate. Blocks that begin now play silence and never wait. A
    // host that sets the rate from inside a block (a call back from it) is not made to wait for
    // that very block.
    platform::WaitBackoff backoff;
    while (audioInside_.load() != 0 && !runsBlockOnThisThread()) backoff.pause();
    sampleRate_ = sampleRate;
    if (engine_ != nullptr && initialised_.load() != 0) engine_->setSampleRate(sampleRate);
    // The audio rendered so far counted frames of the old rate.
    restartRenderPace();
    sampleRateBusy_.store(0);
}

void CTavorSorrel::setBlockSize(int32_t) {}

int32_t CTavorSorrel::newPresetIdentifier()
{
    return PresetIdentifier::make(IdentifierSources::system());
}

void CTavorSorrel::beginPresetInfo(PresetInfo*)
{
    presetInfoRefused_ = 0;
}

int32_t CTavorSorrel::endPresetInfo(PresetInfo*)
{
    return presetInfoRefused_ != 0 ? kInfoRefused : kInfoAccepted;
}

int32_t CTavorSorrel::readPresetInfoEntry(PresetInfoSource& file, PresetInfo* info)
{
    if (info == nullptr) return kEntryEndOfFile;
    return PresetInfoRecord::readEntry(file, *info);
}

int32_t CTavorSorrel::writePresetInfoExtra(void*, PresetInfo*)
{
    return 0;
}

PluginOptions CTavorSorrel::currentOptions() const
{
    PluginOptions options;
    for (ParamId id = PluginOptions::kFirstId; id <= PluginOptions::kLastId; ++id)
        options.setValue(id, record_->optionValue(id));
    options.downsizeAtLaunch = downsizeAtLaunch_;
    options.guiSizeIndex = guiSizeIndex_;
    options.guiFollowPreset = guiFollowPreset_;
    options.freqAsBpm = freqAsBpm_;
    options.expressionAsAftertouch = expressionAsAftertouch_.load();
    return options;
}

void CTavorSorrel::takeOptions(const PluginOptions& options)
{
    for (ParamId id = PluginOptions::kFirstId; id <= PluginOptions::kLastId; ++id)
        if (float* field = record_->option(id)) *field = options.value(id);
    downsizeAtLaunch_ = options.downsizeAtLaunch;
    guiSizeIndex_ = std::clamp(options.guiSizeIndex, 0, 5);
    guiFollowPreset_ = options.guiFollowPreset;
    freqAsBpm_ = options.freqAsBpm;
    expressionAsAftertouch_.store(options.expressionAsAftertouch);
}

int32_t CTavorSorrel::writeOptions()
{
    if (installDirectory_.empty()) return 0;
    // Several instances share the file: only this object's own changes go over it. A refused
    // write keeps what was last known, so the next one writes these changes too.
    const PluginOptions mine = currentOptions();
    std::string problem;
    if (!OptionsFile::saveChanges(installDirectory_, optionsKnown_, mine, &problem))
    {
        if (guiUpdater_ != nullptr) guiUpdater_->showOptionsNotSaved(problem.c_str());
        return 0;
    }
    optionsKnown_ = mine;
    return 1;
}

int32_t CTavorSorrel::readOptions()
{
    if (installDirectory_.empty()) return 0;
    PluginOptions options = currentOptions();
    if (!OptionsFile::load(installDirectory_, options)) return 0;
    takeOptions(options);
    optionsKnown_ = currentOptions();
    return 1;
}
