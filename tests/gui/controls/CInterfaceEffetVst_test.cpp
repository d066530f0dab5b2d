/*
 * Checks that CTavorSorrelInterface passes each operation to RecordingFonctions exactly once, with
 * its arguments in order, and returns what the fake answered. A table of Forward entries drives
 * the first test: each entry pairs a call through the interface with the recorded call it must
 * produce, and a fresh fake per entry supplies its answer. The other tests cover the queries that
 * answer without forwarding, the range checks that stop ids, values, notes and null buffers before
 * anything is recorded, and ids whose values are plain numbers rather than values in 0..1.
 */
#include "gui/controls/CInterfaceEffetVst.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/toolkit/Events.h"
#include "params/PresetMemory.h"
#include "support/gui/RecordingFonctions.h"

namespace
{
// Returned by wrappers of operations with no result, so the loop skips the result check. No answer
// in the loop takes this value, because answers are 1 or 3 upward.
constexpr double kNoResult = -12345;

struct Forward
{
    // The function-interface operation that must be called, and what the call must answer.
    const char* target;
    // Runs the operation on the interface and returns its result as a double, or kNoResult.
    std::function<double(CTavorSorrelInterface&)> call;
    // The call as RecordingFonctions formats it, compared with the single recorded call.
    std::string expected;
};
} // namespace

// Every operation reaches its function-interface operation once, with its arguments in order, and
// answers what that operation answered.
TEST(EffectInterface, EveryOperationForwardsItsArgumentsAndResult)
{
    // Writable text buffers for operations that fill names or tag text. The same pointers appear
    // in the expected call.
    char a[64] = "a", b[64] = "b", c[64] = "c";
    int32_t list[6] = {};
    // Each selection list points at its own slot of one array, and sel passes them all as a
    // PresetSelections.
    int32_t* lists[kPresetSelectionLists] = {list,     list + 1, list + 2,
                                             list + 3, list + 4, list + 5};
    PresetSelections sel = lists;
    const int32_t marked[2] = {1, 0};
    const float trajectory[3] = {0.1f, 0.2f, 0.3f};
    // The fake returns this address from getPresetInfo, and the entry checks that the interface
    // hands back the same address.
    PresetInfo info{};
    const int32_t availability[1] = {1};
    using I = CTavorSorrelInterface;
    // Wraps an operation that returns nothing, or whose result is checked inside the lambda, so
    // the loop sees kNoResult.
    auto v = [](auto f)
    {
        return [f](I& i)
        {
            f(i);
            return kNoResult;
        };
    };
    // Wraps an operation with a result, widening bool, int or float to double so one comparison
    // serves them all.
    auto r = [](auto f) { return [f](I& i) { return static_cast<double>(f(i)); }; };

    // Some names are recorded differently: idle records idleTick, spareTestC records spareQueryC,
    // setPresetTagsDirect records setPresetTags, and the two Alias operations record writeOptions
    // and readOptions. sendKeyboardEvent records an extra -1 after the channel.
    const Forward forwards[] = {
        {"setParameter", v([](I& i) { i.setParameter(12, 0.5f); }),
         formatCall("setParameter", 12, 0.5f)},
        {"setParameterAutomated", v([](I& i) { i.setParameterAutomated(502, 1.0f); }),
         formatCall("setParameterAutomated", 502, 1.0f)},
        {"getParameter", r([](I& i) { return i.getParameter(0); }), formatCall("getParameter", 0)},
        {"spareQueryB", r([](I& i) { return i.spareQueryB(); }), formatCall("spareQueryB")},
        {"spareHookC", v([](I& i) { i.spareHookC(); }), formatCall("spareHookC")},
        {"getIoCount", r([](I& i) { return i.getIoCount(true); }), formatCall("getIoCount", true)},
        {"setMouseState", v([](I& i) { i.setMouseState(kLButton | kShift, 7); }),
         formatCall("setMouseState", kLButton | kShift, 7)},
        {"setDeferredUpdates", v([](I& i) { i.setDeferredUpdates(0); }),
         formatCall("setDeferredUpdates", 0)},
        {"getWheelIncrement", r([](I& i) { return i.getWheelIncrement(); }),
         formatCall("getWheelIncrement")},
        {"spareQueryA", r([](I& i) { return i.spareQueryA(); }), formatCall("spareQueryA")},
        {"getLastTouchedParameter", r([](I& i) { return i.getLastTouchedParameter(); }),
         formatCall("getLastTouchedParameter")},
        {"sendKeyboardEvent", r([](I& i) { return i.sendKeyboardEvent(60, 60, -1, 0x22); }),
         formatCall("sendKeyboardEvent", 60, 60, -1, -1, 0x22)},
        {"spareHookA", v([](I& i) { i.spareHookA(); }), formatCall("spareHookA")},
        {"spareHookB", v([](I& i) { i.spareHookB(); }), formatCall("spareHookB")},
        {"idleTick", v([](I& i) { i.idle(); }), formatCall("idleTick")},
        {"getParameterName", v([](I& i) { i.getParameterName(3, 9); }),
         formatCall("getParameterName", 3, 9)},
        {"getParameterDisplay", v([](I& i) { i.getParameterDisplay(4); }),
         formatCall("getParameterDisplay", 4)},
        {"getParameterUnit", v([](I& i) { i.getParameterUnit(5); }),
         formatCall("getParameterUnit", 5)},
        {"copyPresetToInitSettings", v([](I& i) { i.copyPresetToInitSettings(1); }),
         formatCall("copyPresetToInitSettings", 1)},
        {"setInitSetting", v([](I& i) { i.setInitSetting(8, 0.25f); }),
         formatCall("setInitSetting", 8, 0.25f)},
        {"getParameterDefault", r([](I& i) { return i.getParameterDefault(9); }),
         formatCall("getParameterDefault", 9)},
        {"getIndicatorState", r([](I& i) { return i.getIndicatorState(316); }),
         formatCall("getIndicatorState", 316)},
        {"getMouseModifierScheme", r([](I& i) { return i.getMouseModifierScheme(); }),
         formatCall("getMouseModifierScheme")},
        {"setPadTrajectory", v([&](I& i) { i.setPadTrajectory(120, trajectory, 3); }),
         formatCall("setPadTrajectory", 120, &trajectory[0], 3)},
        {"spareHookD", v([](I& i) { i.spareHookD(); }), formatCall("spareHookD")},
        {"spareHookE", v([](I& i) { i.spareHookE(); }), formatCall("spareHookE")},
        {"getBrowserOption", r([](I& i) { return i.getBrowserOption(1, 11); }),
         formatCall("getBrowserOption", 1, 11)},
        {"getSortColumn", r([](I& i) { return i.getSortColumn(1, 8); }),
         formatCall("getSortColumn", 1, 8)},
        {"getSelectedGroup", r([](I& i) { return i.getSelectedGroup(1, 7); }),
         formatCall("getSelectedGroup", 1, 7)},
        {"isCurrentPresetFactory", r([](I& i) { return i.isCurrentPresetFactory(1); }),
         formatCall("isCurrentPresetFactory", 1)},
        {"getSelectedPresetIndex", r([](I& i) { return i.getSelectedPresetIndex(2); }),
         formatCall("getSelectedPresetIndex", 2)},
        {"getGroupCount", r([](I& i) { return i.getGroupCount(1, 8, -1); }),
         formatCall("getGroupCount", 1, 8, -1)},
        {"getSubGroupCount", r([](I& i) { return i.getSubGroupCount(1, 8, 3); }),
         formatCall("getSubGroupCount", 1, 8, 3)},
        {"getPresetCount", r([](I& i) { return i.getPresetCount(1, 7, 2, 3); }),
         formatCall("getPresetCount", 1, 7, 2, 3)},
        {"getSelectionNames", v([&](I& i) { i.getSelectionNames(1, a, b, c, 4, 5, 6); }),
         formatCall("getSelectionNames", 1, a, b, c, 4, 5, 6)},
        {"getGroupNames", v([&](I& i) { i.getGroupNames(1, a, b, 4, 5); }),
         formatCall("getGroupNames", 1, a, b, 4, 5)},
        {"getPresetInfo", v([&](I& i) { EXPECT_EQ(i.getPresetInfo(1, 3), &info); }),
         formatCall("getPresetInfo", 1, 3)},
        {"getPresetNumber", r([](I& i) { return i.getPresetNumber(1, 3); }),
         formatCall("getPresetNumber", 1, 3)},
        {"getTagAvailability",
         v([&](I& i) { EXPECT_EQ(i.getTagAvailability(1, 4, sel), availability); }),
         formatCall("getTagAvailability", 1, 4, sel)},
        {"deletePresets", v([&](I& i) { i.deletePresets(1, 9, sel, "x", 1004); }),
         formatCall("deletePresets", 1, 9, sel, "x", 1004)},
        {"renameTag", v([&](I& i) { i.renameTag(1, 0, sel, "old", "new", -1); }),
         formatCall("renameTag", 1, 0, sel, "old", "new", -1)},
        {"getPresetTag", r([](I& i) { return i.getPresetTag(1, 10, 1001); }),
         formatCall("getPresetTag", 1, 10, 1001)},
        {"setBrowserFilter", r([&](I& i) { return i.setBrowserFilter(1, sel); }),
         formatCall("setBrowserFilter", 1, sel)},
        {"exportPresets", v([&](I& i) { i.exportPresets(1, "/p", "f", 9, sel, marked, 2); }),
         formatCall("exportPresets", 1, "/p", "f", 9, sel, &marked[0], 2)},
        {"copyPresetToUser", r([](I& i) { return i.copyPresetToUser(1, 12); }),
         formatCall("copyPresetToUser", 1, 12)},
        {"notifyPresetClicked", v([](I& i) { i.notifyPresetClicked(1010); }),
         formatCall("notifyPresetClicked", 1010)},
        {"getTagCount", r([](I& i) { return i.getTagCount(1, 5); }),
         formatCall("getTagCount", 1, 5)},
        {"getTagText", v([&](I& i) { i.getTagText(1, 5, a, 2); }),
         formatCall("getTagText", 1, 5, a, 2)},
        {"reselectCurrentPreset", v([](I& i) { i.reselectCurrentPreset(1, 485); }),
         formatCall("reselectCurrentPreset", 1, 485)},
        {"deletePreset", v([](I& i) { i.deletePreset(1, 2, 3, 4); }),
         formatCall("deletePreset", 1, 2, 3, 4)},
        {"deleteGroup", v([](I& i) { i.deleteGroup(8, 2); }), formatCall("deleteGroup", 8, 2)},
        {"toggleBrowserOption", v([](I& i) { i.toggleBrowserOption(1, 12); }),
         formatCall("toggleBrowserOption", 1, 12)},
        {"renameGroupTag", v([](I& i) { i.renameGroupTag(7, "Pads"); }),
         formatCall("renameGroupTag", 7, "Pads")},
        {"setCurrentName", v([](I& i) { i.setCurrentName(1, "N"); }),
         formatCall("setCurrentName", 1, "N")},
        {"selectPresetByNumber", v([](I& i) { i.selectPresetByNumber(1, 1001); }),
         formatCall("selectPresetByNumber", 1, 1001)},
        {"loadPresetAtIndex", r([](I& i) { return i.loadPresetAtIndex(5); }),
         formatCall("loadPresetAtIndex", 5)},
        {"loadPreset", r([](I& i) { return i.loadPreset(1, 2, 3); }),
         formatCall("loadPreset", 1, 2, 3)},
        {"refreshBrowser", v([](I& i) { i.refreshBrowser(); }), formatCall("refreshBrowser")},
        {"getSelectedGroupForEdit", r([](I& i) { return i.getSelectedGroupForEdit(); }),
         formatCall("getSelectedGroupForEdit")},
        {"spareHookF", v([](I& i) { i.spareHookF(); }), formatCall("spareHookF")},
        {"rescanPresets", v([](I& i) { i.rescanPresets(); }), formatCall("rescanPresets")},
        {"setCurrentBank", v([](I& i) { i.setCurrentBank(1, "B"); }),
         formatCall("setCurrentBank", 1, "B")},
        {"setCurrentAuthor", v([](I& i) { i.setCurrentAuthor(1, "A"); }),
         formatCall("setCurrentAuthor", 1, "A")},
        {"setCurrentProject", v([](I& i) { i.setCurrentProject(1, "P"); }),
         formatCall("setCurrentProject", 1, "P")},
        {"setCurrentStyle", v([](I& i) { i.setCurrentStyle(1, "S"); }),
         formatCall("setCurrentStyle", 1, "S")},
        {"setCurrentType", v([](I& i) { i.setCurrentType(1, "T"); }),
         formatCall("setCurrentType", 1, "T")},
        {"setCurrentFeeling", v([](I& i) { i.setCurrentFeeling(1, "F"); }),
         formatCall("setCurrentFeeling", 1, "F")},
        {"spareQueryC", r([](I& i) { return i.spareTestC(); }), formatCall("spareQueryC")},
        {"spareQueryD", r([](I& i) { return i.spareQueryD(); }), formatCall("spareQueryD")},
        {"spareHookG", v([](I& i) { i.spareHookG(); }), formatCall("spareHookG")},
        {"spareHookH", v([](I& i) { i.spareHookH(); }), formatCall("spareHookH")},
        {"spareHookI", v([](I& i) { i.spareHookI(); }), formatCall("spareHookI")},
        {"setMidiLearnTarget", v([](I& i) { i.setMidiLearnTarget(165); }),
         formatCall("setMidiLearnTarget", 165)},
        {"setPresetTags",
         v([](I& i) { i.setPresetTagsDirect(1, "b", "a", "t", "s", "f", "p", "n", 1, 1002); }),
         formatCall("setPresetTags", 1, "b", "a", "t", "s", "f", "p", "n", 1, 1002)},
        {"writeOptions", v([](I& i) { i.writeOptions(); }), formatCall("writeOptions")},
        {"readOptions", v([](I& i) { i.readOptions(); }), formatCall("readOptions")},
        {"isPresetModified", r([](I& i) { return i.isPresetModified(); }),
         formatCall("isPresetModified")},
        {"writeOptions", v([](I& i) { i.writeOptionsAlias(); }), formatCall("writeOptions")},
        {"readOptions", v([](I& i) { i.readOptionsAlias(); }), formatCall("readOptions")},
        {"getInstallDirectory", v([](I& i) { EXPECT_STREQ(i.getInstallDirectory(), "/install/"); }),
         formatCall("getInstallDirectory")},
        {"getUserManualPath",
         v([](I& i) { EXPECT_STREQ(i.getUserManualPath(), "/install/manual.pdf"); }),
         formatCall("getUserManualPath")},
        {"getLearnableCount", r([](I& i) { return i.getLearnableCount(); }),
         formatCall("getLearnableCount")},
        {"getLearnableId", r([](I& i) { return i.getLearnableId(3); }),
         formatCall("getLearnableId", 3)},
        {"getLearnableIndex", r([](I& i) { return i.getLearnableIndex(100); }),
         formatCall("getLearnableIndex", 100)},
        {"spareQueryE", r([](I& i) { return i.spareQueryE(); }), formatCall("spareQueryE")},
        {"spareQueryF", r([](I& i) { return i.spareQueryF(); }), formatCall("spareQueryF")},
    };
    // Gives each entry its own answer (3, 4, 5 and so on), which catches an answer taken from
    // another operation.
    int n = 0;
    for (const Forward& f : forwards)
    {
        SCOPED_TRACE(f.expected);
        // A new fake per entry, so its call list holds only this entry's calls.
        RecordingFonctions fake;
        fake.presetInfo = &info;
        fake.availability = availability;
        // A distinct answer per operation (spareTestC turns its answer into a bool).
        const double answer = std::string(f.target) == "spareQueryC" ? 1 : 3 + n++;
        // The answer is stored under the operation's name and also as parameter 0 and default 9,
        // the indexes that the getParameter and getParameterDefault entries read.
        fake.answers[f.target] = answer;
        fake.parameters[0] = static_cast<float>(answer);
        fake.defaults[9] = static_cast<float>(answer);
        CTavorSorrelInterface effect(&fake);
        const double result = f.call(effect);
        // getLearnableId and getLearnableIndex ask the learnable count first.
        auto calls = fake.calls;
        std::erase(calls, formatCall("getLearnableCount"));
        // For getLearnableCount its own call is the one to check, so its list is restored
        // unfiltered.
        if (std::string(f.target) == "getLearnableCount") calls = fake.calls;
        // ASSERT ends the test here, so calls[0] is never read from an empty list.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], f.expected);
        // Only wrappers made with r return something other than kNoResult. EXPECT_FLOAT_EQ allows
        // for answers that pass through float.
        if (result != kNoResult)
        {
            EXPECT_FLOAT_EQ(result, answer);
        }
    }
}

TEST(EffectInterface, BuilderPointerParameterExAndTheQueriesThatDoNotForward)
{
    RecordingFonctions fake;
    // Read back through getParameterEx below.
    fake.parameters[40] = 0.75f;
    // Answer 0 makes spareTestC come back false.
    fake.answers["spareQueryC"] = 0;
    CTavorSorrelInterface effect(&fake);
    EXPECT_EQ(effect.getGraphicInterface(), nullptr);
    // The fake's address serves as a distinct non-null pointer, which the test only compares.
    auto* builder = reinterpret_cast<CInterfaceComposantGraphique*>(&fake);
    effect.setGraphicInterface(builder);
    EXPECT_EQ(effect.getGraphicInterface(), builder);

    float value = -1;
    bool changed = true;
    // Fills the value from the fake's parameter 40 and sets changed to false.
    effect.getParameterEx(40, &value, &changed);
    EXPECT_EQ(value, 0.75f);
    EXPECT_FALSE(changed);

    EXPECT_FALSE(effect.spareTestC());
    // Cleared so the next check can see whether spareQueryZ records anything. It answers 0 without
    // a call.
    fake.clear();
    EXPECT_EQ(effect.spareQueryZ(), 0);
    EXPECT_TRUE(fake.calls.empty());
}

// Ids, indexes and values that the plug-in side must never see: out-of-range parameter ids (menu
// entries carry tags from 508 up), values outside 0..1 or not a number, notes outside MIDI,
// learn indexes beyond the list, missing buffers and selection lists.
TEST(EffectInterface, RangeChecksIdsIndexesAndValuesBeforeForwarding)
{
    RecordingFonctions fake;
    // Nonzero answers, so a 0 from getIndicatorState or setBrowserFilter shows the call never
    // reached the fake.
    fake.answers["getIndicatorState"] = 1;
    fake.answers["setBrowserFilter"] = 9;
    CTavorSorrelInterface effect(&fake);
    const float nan = std::nanf("");
    // -1 is below the first id. 502 passes in the forwarding test, so 503 lies just past the top;
    // 508 is where the menu tags start, and 100000 is far out.
    for (ParamId id : {-1, 503, 508, 100000})
    {
        SCOPED_TRACE(id);
        effect.setParameter(id, 0.5f);
        effect.setParameterAutomated(id, 0.5f);
        effect.setInitSetting(id, 0.5f);
        effect.setMouseState(kLButton, id);
        effect.setPadTrajectory(id, nullptr, 0);
        EXPECT_EQ(effect.getParameter(id), 0.0f);
        EXPECT_EQ(effect.getParameterDefault(id), 0.0f);
        EXPECT_EQ(effect.getIndicatorState(id), 0);
        EXPECT_STREQ(effect.getParameterName(id, 0), "-");
        EXPECT_STREQ(effect.getParameterDisplay(id), "-");
        EXPECT_STREQ(effect.getParameterUnit(id), "");
        EXPECT_EQ(effect.getLearnableIndex(id), -1);
    }
    // Not-a-number values are dropped rather than clamped.
    effect.setParameter(3, nan);
    effect.setInitSetting(3, nan);
    // Key 128 or -1, velocity 128, and channel 16 or -2 each make the call return 0 without
    // reaching the fake.
    EXPECT_EQ(effect.sendKeyboardEvent(128, 60, 0, 0), 0);
    EXPECT_EQ(effect.sendKeyboardEvent(-1, 60, 0, 0), 0);
    EXPECT_EQ(effect.sendKeyboardEvent(60, 128, 0, 0), 0);
    EXPECT_EQ(effect.sendKeyboardEvent(60, 60, 16, 0), 0);
    EXPECT_EQ(effect.sendKeyboardEvent(60, 60, -2, 0), 0);
    // A null trajectory is refused whatever the count, including a negative one.
    effect.setPadTrajectory(120, nullptr, 4);
    effect.setPadTrajectory(120, nullptr, -1);
    char text[64];
    // Each of these passes a null buffer, selection list or name.
    effect.getTagText(1, 0, nullptr, 0);
    effect.getSelectionNames(1, text, text, nullptr, 0, 0, 0);
    effect.getGroupNames(1, nullptr, text, 0, 0);
    EXPECT_EQ(effect.getTagAvailability(1, 0, nullptr), nullptr);
    EXPECT_EQ(effect.setBrowserFilter(1, nullptr), 0);
    effect.deletePresets(1, 9, nullptr, "x", 1001);
    effect.renameTag(1, 9, nullptr, "a", "b", 1001);
    effect.setCurrentBank(1, nullptr);
    effect.renameGroupTag(8, nullptr);
    // getLearnableId and getLearnableIndex ask the count before checking, so those calls are
    // filtered out and only forwarded operations remain.
    const auto noCountCalls = [&]
    {
        auto calls = fake.calls;
        std::erase(calls, formatCall("getLearnableCount"));
        return calls;
    };
    EXPECT_EQ(noCountCalls(), std::vector<std::string>{});
    // Learn indexes 166 and -1 fall outside the list here. Both queries answer -1, and both
    // setMidiLearnTarget calls forward nothing.
    EXPECT_EQ(effect.getLearnableId(166), -1);
    EXPECT_EQ(effect.getLearnableId(-1), -1);
    effect.setMidiLearnTarget(166);
    effect.setMidiLearnTarget(-2);
    EXPECT_EQ(noCountCalls(), std::vector<std::string>{});

    // Values outside 0..1 arrive clamped; -1 disarms learning; channel -1 is the keyboard's own.
    effect.setParameter(3, 1.5f);
    effect.setParameterAutomated(3, -0.5f);
    effect.setInitSetting(3, 2.0f);
    effect.setMidiLearnTarget(-1);
    effect.sendKeyboardEvent(127, 0, -1, 0);
    // The filtered list holds exactly these five, in call order, so none of the rejected calls
    // above got through.
    EXPECT_EQ(noCountCalls(),
              (std::vector<std::string>{
                  formatCall("setParameter", 3, 1.0f), formatCall("setParameterAutomated", 3, 0.0f),
                  formatCall("setInitSetting", 3, 1.0f), formatCall("setMidiLearnTarget", -1),
                  formatCall("sendKeyboardEvent", 127, 0, -1, -1, 0)}));
}

TEST(EffectInterface, PlainNumberIdsKeepTheirValuesWithinTheirRange)
{
    RecordingFonctions fake;
    CTavorSorrelInterface effect(&fake);
    struct Case
    {
        ParamId id;
        float sent, arrives;
    };
    // Routing codes, the tuning offset, the GUI size, tag-list positions and the controller
    // number are plain numbers; a normalized id is still held in 0..1.
    const Case cases[] = {{238, 19.0f, 19.0f}, {250, 57.0f, 57.0f}, {282, -2.5f, -2.5f},
                          {282, 80.0f, 50.0f}, {291, 4.0f, 4.0f},   {355, 12.0f, 12.0f},
                          {388, -1.0f, -1.0f}, {3, 19.0f, 1.0f}};
    // Plain-number ids pass their values within their own range: 282 keeps -2.5 but 80 arrives as
    // 50, while normalized id 3 turns 19 into 1.
    for (const Case& c : cases)
    {
        // Cleared per case, so each list holds the one call.
        fake.clear();
        effect.setParameterAutomated(c.id, c.sent);
        EXPECT_EQ(fake.calls,
                  std::vector<std::string>{formatCall("setParameterAutomated", c.id, c.arrives)})
            << c.id;
    }
    fake.clear();
    // An infinite value is dropped, not clamped, even on a plain-number id.
    effect.setParameterAutomated(238, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(fake.calls.empty());
}
