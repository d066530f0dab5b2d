// Recording fakes of the synth object's two callback interfaces and a preset-manager stand-in that
// holds the start-up preset 485, for the tests of CTavorSorrel.
#pragma once

#include "synth/CMiseAJourController.h"
#include "synth/CMiseAJourGraphisme.h"
#include "synth/CTavorSorrel.h"
#include "synth/ParamTable.h"
#include "synth/PresetMemory.h"
#include "synth/SynthPresetManager.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One recorded call: the operation's name and its arguments.
struct FakeCall
{
    std::string op;
    int32_t i0 = 0;
    int32_t i1 = 0;
    float f0 = 0.0f;
    float f1 = 0.0f;
};

class RecordingGui : public CMiseAJourGraphisme
{
public:
    std::vector<FakeCall> calls;
    std::vector<std::pair<int32_t, float>> shows;
    // Answers.
    int32_t overlayOpen = 0;
    int32_t browserOpen = 0;
    int32_t refreshRequest = 0;
    float stepValues[16] = {};
    bool hasStepValues = true;
    std::string chordText = "1234";
    // When set, setParameter comes back into this object as the VST 2 binding does.
    CTavorSorrel* loopBack = nullptr;

    void clear()
    {
        calls.clear();
        shows.clear();
    }
    int32_t count(const std::string& op) const
    {
        int32_t n = 0;
        for (const FakeCall& c : calls) n += c.op == op ? 1 : 0;
        return n;
    }
    const FakeCall* last(const std::string& op) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->op == op) return &*it;
        return nullptr;
    }
    // The values shown on a tag, in order.
    std::vector<float> shown(int32_t tag) const
    {
        std::vector<float> values;
        for (const auto& s : shows)
            if (s.first == tag) values.push_back(s.second);
        return values;
    }

    void draw(void*) override {}
    int32_t onMouse(int32_t, int32_t, int32_t) override { return 0; }
    int32_t onWheel(float) override { return 0; }
    void setParameter(ParamId id, float value) override
    {
        calls.push_back({"setParameter", id, 0, value});
        if (loopBack != nullptr) loopBack->setParameter(id, value);
    }
    int32_t findTagAt(int32_t, int32_t) override { return -1; }
    void showParameterValue(int32_t tag, float value) override { shows.emplace_back(tag, value); }
    void set2DPadPointValue(int32_t, int32_t, float) override {}
    void set2DPadFlags(float a, float b) override
    {
        calls.push_back({"set2DPadFlags", 0, 0, a, b});
    }
    void set2DPadMode(int32_t mode) override { calls.push_back({"set2DPadMode", mode}); }
    void set2DPadPoint(int32_t point, float x, float y) override
    {
        calls.push_back({"set2DPadPoint", point, 0, x, y});
    }
    void set2DPadPointState(int32_t, int32_t) override {}
    void set2DPadTrajectory(int32_t, float*, float*, int32_t) override {}
    void sendTrajectory() override {}
    void showMidiAssignPanel(int32_t on, int32_t target) override
    {
        calls.push_back({"showMidiAssignPanel", on, target});
    }
    void redraw() override { calls.push_back({"redraw"}); }
    void sendKeyboardEvent(int32_t, int32_t, int32_t, int32_t) override {}
    void updatePresetMenuActions(int32_t) override {}
    int32_t takeRefreshRequest() override { return std::exchange(refreshRequest, 0); }
    void showValuePopup(int32_t, const char*, int32_t) override {}
    void refreshPresetMenus() override {}
    int32_t isPresetBrowserOpen() override { return browserOpen; }
    int32_t isOverlayOpen() override { return overlayOpen; }
    void refreshPresetInfoPanel(int32_t index) override
    {
        calls.push_back({"refreshPresetInfoPanel", index});
    }
    void setShown(int32_t, int32_t) override {}
    void selectLook(int32_t tag, int32_t look) override
    {
        calls.push_back({"selectLook", tag, look});
    }
    void refreshPresetBrowser(int32_t) override {}
    void sendParameter(ParamId, float) override {}
    void sendModul2D(const float*, const float*) override {}
    void sendSpace2D(const float*, const float*) override {}
    void showTrappePanel(float open) override { calls.push_back({"showTrappePanel", 0, 0, open}); }
    void showGrillePanel(float page) override { calls.push_back({"showGrillePanel", 0, 0, page}); }
    void showLineControls(int32_t line, int32_t off) override
    {
        calls.push_back({"showLineControls", line, off});
    }
    void updateRouteMenu(ParamId id, const int32_t*) override
    {
        calls.push_back({"updateRouteMenu", id});
    }
    void setKeyState(int32_t tag, int32_t key, int32_t state) override
    {
        calls.push_back({"setKeyState", key, state, static_cast<float>(tag)});
    }
    void invalidateKeyboard() override {}
    const VstTimeInfo* getTimeInfo(int32_t) override { return nullptr; }
    float* getArpStepValues(int32_t) override { return hasStepValues ? stepValues : nullptr; }
    void setArpStepValues(const float* values, int32_t count, int32_t row) override
    {
        calls.push_back({"setArpStepValues", count, row, values[0]});
    }
    void setArpCurrentStep(int32_t step) override { calls.push_back({"setArpCurrentStep", step}); }
    void sendArpStepValues(ParamId id, const float* values) override
    {
        calls.push_back({"sendArpStepValues", id, 0, values[0]});
    }
    void sendArpChordSequence(const char* text) override
    {
        calls.push_back({"sendArpChordSequence"});
        sentChordText = text;
    }
    std::string sentChordText;
    void getChordSequenceText(char* out) override
    {
        std::strncpy(out, chordText.c_str(), PresetMemory::kChordTextBytes);
    }
    void sendReprogram(int32_t) override {}
    void sendPresetChunk(int32_t program) override
    {
        calls.push_back({"sendPresetChunk", program});
    }
    void setMidiCcAssignment(int32_t, ParamId) override {}
    void notifyMidiMappingChanged() override {}
    void armMidiLearn(int32_t armed, ParamId id, int32_t) override
    {
        calls.push_back({"armMidiLearn", armed, id});
    }
    void showPresetFolderError() override {}
    void updateHostDisplay() override {}
};

class RecordingController : public CMiseAJourController
{
public:
    std::vector<FakeCall> calls;
    int32_t routes[5] = {};

    void setKeyState(int32_t, int32_t, int32_t) override {}
    void invalidateKeyboard() override {}
    void sendEffectRoutes(int32_t reverb, int32_t phaser, int32_t delay, int32_t equaliser,
                          int32_t resonator) override
    {
        calls.push_back({"sendEffectRoutes"});
        const int32_t r[5] = {reverb, phaser, delay, equaliser, resonator};
        std::memcpy(routes, r, sizeof routes);
    }
    void sendRouteMenus(const int32_t* states) override
    {
        calls.push_back({"sendRouteMenus"});
        std::memcpy(menus, states, sizeof menus);
    }
    int32_t menus[25] = {};
    int32_t count(const std::string& op) const
    {
        int32_t n = 0;
        for (const FakeCall& c : calls) n += c.op == op ? 1 : 0;
        return n;
    }
    const VstTimeInfo* getTimeInfo(int32_t) override { return nullptr; }
    void sendHostVendorNotification(bool, int32_t) override {}
};

// The catalogue holds one preset, 485, unless built empty.
class PresetManagerStandIn : public SynthPresetManager
{
public:
    static constexpr const char* kName = "Amber Morning Pad";
    static constexpr const char* kBank = "Factory";
    static constexpr float kFirstValue = 0.125f; // id 0 of preset 485

    struct Log
    {
        std::vector<std::pair<int32_t, int32_t>> sortColumns;
        std::vector<std::pair<int32_t, int32_t>> tagChoices;
        int32_t currentSelections = 0;
    };

    PresetManagerStandIn(bool empty, std::shared_ptr<Log> log) : empty_(empty), log_(std::move(log))
    {
    }

    static SynthPresetManagerFactory factory(bool empty = false,
                                             std::shared_ptr<Log> log = std::make_shared<Log>())
    {
        return [empty, log](CClassePresetCallback&)
        { return std::make_unique<PresetManagerStandIn>(empty, log); };
    }

    int32_t buildCatalogue() override { return empty_ ? 0 : 1; }
    void selectPreset(int32_t number) override { selected_ = number; }
    bool loadPreset(int32_t number, PresetMemory& memory) override
    {
        if (empty_ || number != kStartupPreset) return false;
        std::memset(&memory, 0, sizeof memory);
        ParamTable::writeFactoryValues(memory);
        memory.values[ParamTable::slot(0)] = kFirstValue;
        std::strcpy(memory.presetInfo.name, kName);
        std::strcpy(memory.presetInfo.bank, kBank);
        memory.presetInfo.number = kStartupPreset;
        return true;
    }
    const char* selectedPresetName() const override
    {
        return selected_ == kStartupPreset ? kName : nullptr;
    }
    int32_t selectedAt(int32_t level) const override { return level == kGroupLevel ? 2 : 3; }
    void setSortColumn(int32_t level, int32_t column) override
    {
        log_->sortColumns.emplace_back(level, column);
    }
    int32_t findTagIndex(int32_t column, const char* text) const override
    {
        return column == 0 && std::strcmp(text, kBank) == 0 ? 4 : -1;
    }
    void setCurrentTagFromList(int32_t column, int32_t index) override
    {
        log_->tagChoices.emplace_back(column, index);
    }
    void selectCurrentPreset(const PresetMemory&) override { ++log_->currentSelections; }

private:
    bool empty_;
    std::shared_ptr<Log> log_;
    int32_t selected_ = -1;
};

// A synth object for tests: counts the options-file writes and can raise the NKS flag.
class TestSynth : public CTavorSorrel
{
public:
    explicit TestSynth(bool withEngine,
                       SynthPresetManagerFactory factory = PresetManagerStandIn::factory())
        : CTavorSorrel(withEngine, std::move(factory))
    {
    }
    int32_t writeOptions() override
    {
        ++optionsWritten;
        return 0;
    }
    void raiseNksFlag() { setNksFlag(1); }

    int32_t optionsWritten = 0;
};
