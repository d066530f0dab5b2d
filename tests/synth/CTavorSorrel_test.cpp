// Tests of the synth object's life cycle, saved state, staged preset, host boundary and small
// operations, with recording fakes of both callback interfaces and the preset-manager stand-in.
#include "params/HostParamMapping.h"
#include "params/ParamTable.h"
#include "presets/CClassePreset.h"
#include "synth/CTavorSorrel.h"
#include "synth/StateChunk.h"
#include "synth/VstHostTypes.h"

#include "dsp/engine/CMoteurSynthese.h"
#include "support/SynthFakes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Sides
{
    RecordingGui gui;
    RecordingController controller;
};

// Builds a TestSynth and hands initialize the addresses of the fakes in sides. A side that is
// switched off is passed as nullptr, which is how the tests stand for an object with only a GUI
// side or only a controller side. Each test declares its Sides before the synth, so the fakes are
// destroyed after the object that points at them.
std::unique_ptr<TestSynth> makeSynth(bool withEngine, Sides& sides, bool withGui = true,
                                     bool withController = true)
{
    auto synth = std::make_unique<TestSynth>(withEngine);
    synth->initialize(withGui ? &sides.gui : nullptr, withController ? &sides.controller : nullptr);
    return synth;
}

// Copies the block getChunk points at into a vector, so it can be compared byte for byte or fed
// back after the source object changes. A size of 0 gives an empty vector.
std::vector<unsigned char> chunkOf(CTavorSorrel& synth)
{
    void* data = nullptr;
    const int32_t size = synth.getChunk(&data, false);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}
} // namespace

// Both object kinds must reach the same start-up sound. Only their sides and the preset sent
// across differ.
TEST(CTavorSorrelLifecycle, WithAndWithoutEngineLoadTheStartupPreset)
{
    for (bool withEngine : {false, true})
    {
        SCOPED_TRACE(withEngine ? "with engine" : "without engine");
        Sides sides;
        // The VST 3 processor has no GUI side, the controller no processor side.
        auto synth = makeSynth(withEngine, sides, !withEngine, withEngine);
        ASSERT_TRUE(synth->isInitialised());
        EXPECT_EQ(synth->hasEngine(), withEngine);
        if (withEngine)
        {
            EXPECT_TRUE(synth->engine()->isActive());
        }
        EXPECT_FALSE(synth->record()->memoryBSelected());
        // An initialised object starts with deferred updates at 1. The editor helper in the
        // settings tests lowers it to 0 only around a single change.
        EXPECT_EQ(synth->deferredUpdates(), 1);
        EXPECT_EQ(synth->getParameter(0), TestPresetLibrary::kFirstValue);
        EXPECT_EQ(synth->getParameter(7), ParamTable::factoryValue(7));
        EXPECT_EQ(synth->getIoCount(1), 2);
        EXPECT_EQ(synth->getIoCount(0), 2);
        // The stored option 291 and the copy the object acts on agree from the start: both are 4.
        EXPECT_EQ(synth->guiSizeIndex(), 4);
        EXPECT_EQ(synth->getParameter(291), 4.0f);
        EXPECT_EQ(synth->getParameter(299), 1.0f);
        EXPECT_EQ(synth->getParameter(302), 0.0f);
        EXPECT_EQ(synth->currentProgram(), 0);
        // The start-up preset goes through the reprogram fade, so output is faded and held silent
        // until the sound is applied again.
        EXPECT_EQ(synth->fadeActive(), 1);
        EXPECT_EQ(synth->silentUntilReapplied(), 1);
        // 485 is the only preset of the third bank.
        EXPECT_EQ(synth->bankSelectMsb(), 2);
        EXPECT_EQ(synth->bankSelectLsb(), 0);
        char name[64];
        synth->getProgramName(name, sizeof name);
        EXPECT_STREQ(name, TestPresetLibrary::kName);
        // Only the controller's object sends its preset to the processor side.
        EXPECT_EQ(sides.gui.count("sendPresetChunk"), withEngine ? 0 : 1);
    }
}

TEST(CTavorSorrelLifecycle, AnEmptyCatalogueLeavesTheObjectNotInitialised)
{
    Sides sides;
    TempFolder empty;
    for (const std::string& folder : {empty.path(), std::string()})
    {
        // folder.empty() doubles as the engine flag. The empty string builds the object with
        // engine, and the empty temporary folder builds the one without.
        TestSynth synth(folder.empty(), folder); // one object with engine, one without
        // initialize itself reports success here, yet the object stays not initialised because it
        // found no presets.
        EXPECT_TRUE(synth.initialize(&sides.gui, &sides.controller));
        EXPECT_FALSE(synth.isInitialised());
        // data starts out pointing at the object, so the check below proves getChunk clears it
        // rather than leaving it alone.
        void* data = &synth;
        EXPECT_EQ(synth.getChunk(&data, false), 0);
        EXPECT_EQ(data, nullptr);
        // The GUI idle tick of an object that is not initialised does nothing.
        sides.gui.clear();
        // A pending refresh request gives idleGui something to show if it ran at all.
        sides.gui.refreshRequest = 1;
        synth.idleGui();
        EXPECT_TRUE(sides.gui.shows.empty());
        char name[8];
        synth.getProgramName(name, sizeof name);
        EXPECT_STREQ(name, "-");
    }
}

TEST(CTavorSorrelLifecycle, BeforeInitializeEveryOperationIsSafe)
{
    // No initialize call follows. Every call below must return without harm, and the values set
    // must still be read back.
    TestSynth synth(false);
    synth.setParameter(5, 0.5f);
    synth.setParameterFromHost(211, 1.0f);
    EXPECT_EQ(synth.getParameter(5), 0.5f);
    synth.notifyAllParameters();
    synth.idleGui();
    synth.setMouseState(0x02, 123);
    synth.setArpChordSequence("abc");
    // The chord text reaches the current memory even before initialize.
    EXPECT_STREQ(synth.getCurrentMemory().chordText, "abc");
    void* data = nullptr;
    EXPECT_EQ(synth.getChunk(&data, false), 0);
    // Eight bytes taken from the object's own address are no valid block, so setChunk refuses
    // them.
    EXPECT_EQ(synth.setChunk(&synth, 8, false), 0);
    char text[16];
    synth.getParameterDisplay(4, text, sizeof text);
    synth.getProgramName(text, sizeof text);
    EXPECT_STREQ(text, "-");
}

TEST(CTavorSorrelLifecycle, TheProcessLocaleStaysUnchanged)
{
    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // a later setlocale call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    {
        Sides sides;
        auto synth = makeSynth(false, sides);
        // The process locale is checked after construction and initialize, again after a chunk
        // round trip, and once more after the object is destroyed at the end of the scope.
        EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
        std::vector<unsigned char> chunk = chunkOf(*synth);
        EXPECT_EQ(synth->setChunk(chunk.data(), static_cast<int32_t>(chunk.size()), false), 1);
    }
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
}

TEST(CTavorSorrelLifecycle, TextsUseAPointUnderACommaDecimalLocale)
{
    locale_t comma = nullptr;
    // The candidate names are tried in order, and the first locale that newlocale accepts is used.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8", "de_DE"})
        if ((comma = newlocale(LC_ALL_MASK, name, nullptr)) != nullptr) break;
    if (comma == nullptr) GTEST_SKIP() << "no comma-decimal locale is installed";
    // uselocale changes only this thread's locale. Its return value is kept so the thread can be
    // restored at the end.
    const locale_t previous = uselocale(comma);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the thread really uses a decimal comma

    Sides sides;
    auto synth = makeSynth(false, sides);
    char text[16];
    // Deferred updates are lowered as the editor path does before the value is set.
    synth->setDeferredUpdates(0);
    synth->setParameter(4, 0.25f);
    synth->getParameterDisplay(4, text, sizeof text);
    EXPECT_STREQ(text, "0.250 "); // the host form: text, blank, unit
    std::vector<unsigned char> chunk = chunkOf(*synth);
    // The receiving object is initialised with no sides at all. Reading the block must still parse
    // the point-decimal texts under the comma locale.
    TestSynth other(false);
    other.initialize(nullptr, nullptr);
    ASSERT_EQ(other.setChunk(chunk.data(), static_cast<int32_t>(chunk.size()), false), 1);
    EXPECT_EQ(other.getParameter(4), 0.25f);
    // uselocale returns the locale in use before the switch. It must still be the comma locale,
    // which shows the object never replaced this thread's locale.
    EXPECT_EQ(uselocale(previous), comma);
    // The locale is freed only after the thread has left it, because a locale may not be freed
    // while it is in use.
    freelocale(comma);
}

TEST(CTavorSorrelChunk, ARoundTripRestoresEveryStoredValue)
{
    Sides sides;
    auto source = makeSynth(false, sides);
    // The record is reached through const_cast so both memories can be filled directly, with no
    // setParameter path in between.
    PresetMemory& a = const_cast<PresetMemory&>(source->record()->memoryA);
    PresetMemory& b = const_cast<PresetMemory&>(source->record()->memoryB);
    // Every word of both memories gets a value of its own, within its id's range as every
    // stored value is.
    for (int32_t i = 0; i < PresetMemory::kValueSlots; ++i)
    {
        // Memory A climbs in steps of 0.001, from 0 to 0.996. Memory B falls from 0.5 by 0.0001
        // per step. For i = 1000, A holds 0.003 and B holds 0.4991, so a swap of the two memories
        // would show.
        a.values[i] = 0.001f * static_cast<float>(i % 997);
        b.values[i] = 0.5f - 0.0001f * static_cast<float>(i % 991);
    }
    // Values are clamped into each id's range here, so the stored state matches what a real object
    // can hold.
    ParamTable::holdToRanges(a);
    ParamTable::holdToRanges(b);
    std::strcpy(a.presetInfo.name, "Saved A");
    std::strcpy(b.sequenceInfo.author, "Saved B");
    std::strcpy(a.chordText, "c7 g7");
    a.modified = 1;
    // Writing 1 to id 289 selects memory B, as the assertion on the next line confirms. The block
    // therefore has to carry the selection as well as the values.
    source->setParameter(289, 1.0f); // memory B is current
    ASSERT_TRUE(source->record()->memoryBSelected());
    std::vector<unsigned char> chunk = chunkOf(*source);
    ASSERT_EQ(chunk.size(), StateChunk::kBytes + StateChunk::kLearnHeaderBytes); // an empty map

    Sides otherSides;
    auto restored = makeSynth(true, otherSides);
    ASSERT_EQ(restored->setChunk(chunk.data(), static_cast<int32_t>(chunk.size()), false), 1);
    EXPECT_TRUE(restored->record()->memoryBSelected());
    // memcmp covers the whole structure, including text tails past their terminators, so every
    // byte must come back.
    EXPECT_EQ(
        std::memcmp(&restored->record()->memoryA, &source->record()->memoryA, sizeof(PresetMemory)),
        0);
    EXPECT_EQ(
        std::memcmp(&restored->record()->memoryB, &source->record()->memoryB, sizeof(PresetMemory)),
        0);
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        EXPECT_EQ(restored->getParameter(id), source->getParameter(id)) << "id " << id;
    }
    // The restored sound is applied after the fade: the output fades and the parameters marked.
    EXPECT_EQ(restored->fadeActive(), 1);
    EXPECT_TRUE(restored->isDirty(418));
    // The same block gives the same state again.
    EXPECT_EQ(chunkOf(*restored), chunk);
}

TEST(CTavorSorrelChunk, ADamagedOrForeignBlockChangesNothing)
{
    Sides sides;
    auto synth = makeSynth(false, sides);
    // The good block is taken with id 5 at 0.75. The object is then moved to 0.25, so any block
    // that is wrongly accepted would show up as a change from before.
    synth->setParameter(5, 0.75f);
    const std::vector<unsigned char> good = chunkOf(*synth);
    synth->setParameter(5, 0.25f);
    const std::vector<unsigned char> before = chunkOf(*synth);

    struct Case
    {
        const char* name;
        std::vector<unsigned char> block;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // A block cut inside the saved sound (what follows the sound is the controller map's record,
    // refused on its own; ControllerMap tests it).
    cases.push_back(
        {"short", std::vector<unsigned char>(good.begin(), good.begin() + StateChunk::kBytes - 1)});
    auto foreign = good;
    // Byte 0 is flipped, byte 4 is raised by one, and one bit in the middle of the sound is
    // flipped. Each damages one place in an otherwise good block.
    foreign[0] ^= 0xFF;
    cases.push_back({"foreign tag", foreign});
    auto version = good;
    version[4] += 1;
    cases.push_back({"other version", version});
    auto damaged = good;
    damaged[StateChunk::kBytes / 2] ^= 0x01;
    cases.push_back({"one bit flipped", damaged});
    // A block of the right length made only of 'x' characters.
    auto text = std::vector<unsigned char>(StateChunk::kBytes, 'x');
    cases.push_back({"text", text});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(synth->setChunk(c.block.data(), static_cast<int32_t>(c.block.size()), false), 0);
        EXPECT_EQ(chunkOf(*synth), before);
    }
    // A null pointer with a positive size, and a good pointer with a negative size, are both
    // refused.
    EXPECT_EQ(synth->setChunk(nullptr, 10, false), 0);
    EXPECT_EQ(synth->setChunk(good.data(), -5, false), 0);
    // After all the refusals, the good block still loads and brings back the 0.75 it was saved
    // with.
    EXPECT_EQ(synth->setChunk(good.data(), static_cast<int32_t>(good.size()), false), 1);
    EXPECT_EQ(synth->getParameter(5), 0.75f);
}

TEST(CTavorSorrelChunk, TheStartupStateComesBackWithoutABlock)
{
    Sides sides;
    auto synth = makeSynth(false, sides);
    // Both memories are copied before any change, so the restart can be compared against the exact
    // start-up bytes.
    const PresetMemory startA = synth->record()->memoryA;
    const PresetMemory startB = synth->record()->memoryB;
    // The test changes a value, selects memory B and moves id 7, so all three must be undone by
    // loadStartupState.
    synth->setParameter(0, 0.9f);
    synth->setParameter(289, 1.0f);
    synth->setParameter(7, 0.1f);
    synth->loadStartupState();
    EXPECT_FALSE(synth->record()->memoryBSelected());
    EXPECT_EQ(std::memcmp(&synth->record()->memoryA, &startA, sizeof startA), 0);
    EXPECT_EQ(std::memcmp(&synth->record()->memoryB, &startB, sizeof startB), 0);
    EXPECT_EQ(synth->getParameter(0), TestPresetLibrary::kFirstValue);
    EXPECT_EQ(synth->fadeActive(), 1);
}

TEST(CTavorSorrelChunk, ReceivedTextsGetTheirTerminators)
{
    Sides sides;
    auto synth = makeSynth(false, sides);
    auto memory = std::make_unique<PresetMemory>();
    // Filling every byte with 'z' leaves no terminator in any text field.
    std::memset(memory.get(), 'z', sizeof(PresetMemory));
    std::vector<unsigned char> block(StateChunk::kBytes);
    // The block is built with StateChunk::write and has no controller-map part after it. setChunk
    // still accepts it.
    StateChunk::write(*memory, *memory, 0.0f, block.data());
    ASSERT_EQ(synth->setChunk(block.data(), static_cast<int32_t>(block.size()), false), 1);
    const PresetMemory& a = synth->record()->memoryA;
    // Each text keeps all but its last byte, and that byte becomes the terminator. The chord text
    // is one byte shorter than kChordTextBytes.
    EXPECT_EQ(std::strlen(a.chordText), PresetMemory::kChordTextBytes - 1);
    EXPECT_EQ(std::strlen(a.presetInfo.name), 63u);
    EXPECT_EQ(std::strlen(a.sequenceInfo.modificationDate), 15u);
}

// A preset received as a whole (the editor side's "ChunkPreset") is the current memory at once
// while no block runs (here an object without engine, which runs none), texts terminated; the
// reprogram fade applies it. While blocks run, the block loop takes it at the end of its fade-out.
TEST(CTavorSorrelReceivedPreset, IsTheCurrentMemoryAtOnce)
{
    Sides sides;
    // Only the controller fake is attached, as for the controller-side object.
    auto synth = makeSynth(false, sides, false, true);
    EXPECT_EQ(synth->getParameter(0), TestPresetLibrary::kFirstValue);

    // The received memory starts as a copy of memory A. Then a value, a NaN in the slot of id 7,
    // and an unterminated name are planted in it.
    auto received = std::make_unique<PresetMemory>(synth->record()->memoryA);
    received->values[ParamTable::slot(0)] = 0.9f;
    received->values[ParamTable::slot(7)] = NAN;
    std::memset(received->presetInfo.name, 'q', sizeof received->presetInfo.name);
    // The pending preset is set first, and only then is the fade started. The object has no
    // engine, so the preset becomes current at this point.
    synth->setPendingPreset(*received);
    synth->beginReprogram();
    EXPECT_NEAR(synth->fadeStep(), 1.0f / 5512.0f, 1e-9f);
    EXPECT_EQ(synth->getParameter(0), 0.9f);
    // The NaN planted in the slot of id 7 does not reach the current memory: the value read back
    // is finite.
    EXPECT_TRUE(std::isfinite(synth->getParameter(7)));
    EXPECT_EQ(std::strlen(synth->record()->memoryA.presetInfo.name), 63u);
    // After the swap, the preset manager points at the current memory's own preset info rather
    // than at a copy.
    EXPECT_EQ(synth->presetManager()->current(), &synth->getCurrentMemory().presetInfo);
}

TEST(CTavorSorrelHostBoundary, PhysicalIdsAreMappedToAndFromZeroToOne)
{
    Sides sides;
    auto synth = makeSynth(true, sides);
    struct Case
    {
        ParamId id;
        float host;
        float stored;
    };
    // Id 211 spans -2 to 2: host 0.5 gives 0, and host 0.3 gives -1. So the scaled value of -0.8
    // is not cut toward zero. Id 282 spans -50 to 50: host 0.75 gives 25, and host 2.0 is clamped
    // to 50. For id 0, 1.5 and -1 are clamped to 1 and 0.
    const Case cases[] = {
        {211, 1.0f, 2.0f},  {211, 0.0f, -2.0f}, {211, 0.5f, 0.0f},  {211, 0.3f, -1.0f},
        {274, 1.0f, 15.0f}, {274, 0.0f, 0.0f},  {277, 0.5f, 3.0f},  {282, 0.75f, 25.0f},
        {282, 2.0f, 50.0f}, {236, 1.0f, 28.0f}, {245, 1.0f, 87.0f}, {269, 0.5f, 2.0f},
        {291, 1.0f, 5.0f},  {235, 0.0f, 1.0f},  {0, 0.25f, 0.25f},  {0, 1.5f, 1.0f},
        {0, -1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " host " << c.host);
        synth->setParameterFromHost(c.id, c.host);
        EXPECT_EQ(synth->getParameter(c.id), c.stored);
        // The value sent back to the host must match HostParamMapping::toHost for the stored value
        // and stay within 0 to 1.
        EXPECT_NEAR(synth->getParameterForHost(c.id), HostParamMapping::toHost(c.id, c.stored),
                    1e-6f);
        EXPECT_GE(synth->getParameterForHost(c.id), 0.0f);
        EXPECT_LE(synth->getParameterForHost(c.id), 1.0f);
    }
    EXPECT_EQ(synth->getParameterForHost(308), 0.6f);
    // NaN from a host is ignored.
    synth->setParameterFromHost(0, 0.4f);
    // A NaN from the host leaves the previous 0.4 in place.
    synth->setParameterFromHost(0, std::nanf(""));
    EXPECT_EQ(synth->getParameter(0), 0.4f);
    // Every id the host sees must read back within 0 to 1, not only the ids in the table above.
    for (ParamId id = 0; id < kHostParamCount; ++id)
    {
        const float h = synth->getParameterForHost(id);
        EXPECT_TRUE(h >= 0.0f && h <= 1.0f) << "id " << id;
    }
}

TEST(CTavorSorrelHostBoundary, DefaultsOfTheBendAndTheWaveformSwitches)
{
    Sides sides;
    auto synth = makeSynth(false, sides);
    EXPECT_EQ(synth->getParameterDefault(123), 0.5f);
    for (ParamId id = 164; id <= 175; ++id)
        EXPECT_EQ(synth->getParameterDefault(id), ParamTable::factoryValue(id)) << "id " << id;
    EXPECT_EQ(synth->getParameterDefault(7), ParamTable::factoryValue(7));
    EXPECT_EQ(synth->getParameterDefault(212), 0.0f);
    // An id below the table, such as -1, gives a default of 0 rather than an error.
    EXPECT_EQ(synth->getParameterDefault(-1), 0.0f);
    // The boundary test maps host 0.5 on id 277 to 3. On that same line, the host default of 4/6
    // stands for a stored default of 4.
    EXPECT_EQ(synth->getParameterDefaultForHost(277), 4.0f / 6.0f);
}

TEST(CTavorSorrelQueries, NamesCapabilitiesAndPins)
{
    Sides sides;
    auto synth = makeSynth(false, sides);
    char text[64];
    EXPECT_TRUE(synth->getEffectName(text, sizeof text));
    EXPECT_STREQ(text, "Quillon");
    EXPECT_TRUE(synth->getVendorString(text, sizeof text));
    EXPECT_STREQ(text, "TAVOR-works");
    EXPECT_TRUE(synth->getProductString(text, sizeof text));
    EXPECT_STREQ(text, "TAVOR-works Quillon ");
    // Every copy is bounded by the buffer it is given.
    char small[5];
    synth->getProductString(small, sizeof small);
    EXPECT_STREQ(small, "TAVO");
    char name24[24];
    synth->getProgramName(name24, sizeof name24);
    EXPECT_STREQ(name24, "Amber Morning Pad");
    char name8[8];
    // Index 0 and index -1 are both accepted, while index 1 is refused. An eight-byte buffer cuts
    // the name to seven characters.
    EXPECT_TRUE(synth->getProgramNameIndexed(0, 0, name8, sizeof name8));
    EXPECT_STREQ(name8, "Amber M");
    EXPECT_TRUE(synth->getProgramNameIndexed(0, -1, name8, sizeof name8));
    EXPECT_FALSE(synth->getProgramNameIndexed(0, 1, name8, sizeof name8));
    synth->getParameterShortName(0, name8, sizeof name8);
    EXPECT_STREQ(name8, "PWMSped");

    // canDo answers 1 only for an exact match. Longer or shorter variants of a known string, an
    // empty string, an unknown string and nullptr all give -1.
    for (const char* yes : {"NKSCallbacks", "receiveVstEvents", "receiveVstMidiEvent", "2in2out",
                            "1in1out", "1in2out"})
        EXPECT_EQ(synth->canDo(yes), 1) << yes;
    for (const char* no : {"2in2outX", "2in2", "", "sendVstEvents"})
        EXPECT_EQ(synth->canDo(no), -1);
    EXPECT_EQ(synth->canDo(nullptr), -1);

    VstPinProperties pin{};
    // Output pin 1 answers while pins 2 and -1 are refused, so only outputs 0 and 1 exist. Input
    // pin 0 is refused too.
    EXPECT_TRUE(synth->getOutputProperties(1, &pin));
    EXPECT_STREQ(pin.label, "Quillon 2");
    EXPECT_EQ(pin.flags, 3);
    EXPECT_FALSE(synth->getOutputProperties(2, &pin));
    EXPECT_FALSE(synth->getOutputProperties(-1, &pin));
    EXPECT_FALSE(synth->getInputProperties(0, &pin));
    EXPECT_FALSE(synth->getParameterProperties(0, nullptr));

    // The return values of these extra entry points are pinned so that a change to any of them
    // shows.
    EXPECT_EQ(synth->spare23(), 0.5f);
    EXPECT_TRUE(synth->spare29());
    EXPECT_EQ(synth->spare33(), 1);
    EXPECT_EQ(synth->spare35(), 2);
    EXPECT_EQ(synth->spare41(), 0.0f);
    EXPECT_EQ(synth->spare51(), 0);
    EXPECT_EQ(synth->writePresetInfoExtra(nullptr, nullptr), 0);
}

TEST(CTavorSorrelQueries, VersionTextsTellTheObjectKind)
{
    RecordingGui gui;
    RecordingController controller;
    struct Case
    {
        CMiseAJourGraphisme* gui;
        CMiseAJourController* controller;
        const char* text;
    };
    // Objects with only a GUI side or only a controller side carry a prefix in the version text.
    // The object with both sides does not.
    for (const Case& c : {Case{&gui, nullptr, "VST3 D1.0.20 Mar 22 2025"},
                          Case{nullptr, &controller, "VST3 D1.0.20 Mar 22 2025"},
                          Case{&gui, &controller, "D1.0.20 Mar 22 2025"}})
    {
        TestSynth synth(false);
        synth.initialize(c.gui, c.controller);
        char text[64];
        synth.getCurrentValueText(378, text, sizeof text);
        EXPECT_STREQ(text, c.text);
        char small[6];
        // A six-byte buffer receives exactly five characters, however long the version text is.
        synth.getParameterText(378, 0.0f, small, sizeof small);
        EXPECT_EQ(std::strlen(small), 5u);
    }
    TestSynth synth(false);
    synth.initialize(&gui, nullptr);
    char text[16];
    synth.getParameterText(109, 0.75f, text, sizeof text);
    EXPECT_STREQ(text, "50.000");
    EXPECT_STREQ(synth.getParameterUnit(109), "%");
    // The display text is the same text getParameterText gives, followed by a blank and the unit.
    synth.setParameter(109, 0.75f);
    synth.getParameterDisplay(109, text, sizeof text);
    EXPECT_STREQ(text, "50.000 %");
}

TEST(CTavorSorrelQueries, VendorSpecificAnswersTheNksQueries)
{
    Sides sides;
    auto synth = makeSynth(false, sides);
    // The call packs the prefix into the high 16 bits of the code word and the query into the low
    // 16.
    auto call = [&](int32_t prefix, int32_t code, intptr_t arg2, void* ptr)
    { return synth->vendorSpecific((prefix << 16) | code, arg2, ptr, 0.0f); };
    // word starts at -7 so that every write to it shows.
    int32_t word = -7;
    EXPECT_EQ(call(0x4E49, 12, 0, &word), 1);
    EXPECT_EQ(word, 3);
    EXPECT_EQ(call(0x4E49, 13, 0, &word), 1);
    EXPECT_EQ(word, 0);
    // Under the first prefix, a null pointer makes each query return 0.
    EXPECT_EQ(call(0x4E49, 12, 0, nullptr), 0);
    EXPECT_EQ(call(0x4E49, 32, 0, &word), 1);
    EXPECT_EQ(call(0x4E49, 32, 0, nullptr), 0);
    unsigned char bytes[16] = {};
    // Before raiseNksFlag, query 28 returns 0 under both the first and the second prefix and
    // leaves bytes[0] at 0. Afterwards it returns 1 and writes 1.
    EXPECT_EQ(call(0x4E49, 28, 0, bytes), 0);
    EXPECT_EQ(call(0x4E69, 28, 0, bytes), 0);
    EXPECT_EQ(bytes[0], 0);
    synth->raiseNksFlag();
    EXPECT_EQ(call(0x4E49, 28, 0, bytes), 1);
    EXPECT_EQ(bytes[0], 1);

    struct Pair
    {
        int32_t code;
        int64_t n;
        uint8_t b;
    };
    // Under the second prefix, each query writes an 8-byte integer and then one byte at offset 8,
    // and nothing past it, so bytes[9] keeps its 0xAA. A null pointer still returns 1 under this
    // prefix.
    for (const Pair& p : {Pair{12, 4, 0}, Pair{13, 4, 1}, Pair{28, 1, 0}, Pair{32, 8, 1}})
    {
        std::memset(bytes, 0xAA, sizeof bytes);
        EXPECT_EQ(call(0x4E69, p.code, 0, bytes), 1);
        int64_t n;
        std::memcpy(&n, bytes, sizeof n);
        EXPECT_EQ(n, p.n) << p.code;
        EXPECT_EQ(bytes[8], p.b) << p.code;
        EXPECT_EQ(bytes[9], 0xAA);
        EXPECT_EQ(call(0x4E69, p.code, 0, nullptr), 1);
    }
    // Under the third prefix, the answer depends on arg2. Query 13 succeeds with 4 but not with 8,
    // query 32 succeeds with 8, query 12 fails with 4, and a null pointer fails.
    EXPECT_EQ(call(0x6E69, 13, 4, &word), 1);
    EXPECT_EQ(call(0x6E69, 13, 8, &word), 0);
    EXPECT_EQ(call(0x6E69, 32, 8, &word), 1);
    EXPECT_EQ(call(0x6E69, 32, 8, nullptr), 0);
    EXPECT_EQ(call(0x6E69, 12, 4, &word), 0);
    // An unknown prefix gives 0.
    EXPECT_EQ(call(0x1234, 12, 0, &word), 0);
}

TEST(CTavorSorrelQueries, HandedInDataStaysInsideItsFields)
{
    Sides sides;
    auto synth = makeSynth(true, sides);
    const std::string longText(400, '7');
    // A 400-character text is cut to 159 characters.
    synth->setArpChordSequence(longText.c_str());
    const PresetMemory& m = synth->getCurrentMemory();
    EXPECT_EQ(std::strlen(m.chordText), 159u);
    synth->setArpChordSequence("00c7");
    EXPECT_STREQ(m.chordText, "00c7");
    // A null text leaves the previous chord text untouched.
    synth->setArpChordSequence(nullptr);
    EXPECT_STREQ(m.chordText, "00c7");

    float row[16];
    // The row holds 0, 0.0625, and so on up to 0.9375, so each slot gets a value of its own.
    for (int i = 0; i < 16; ++i) row[i] = 0.0625f * static_cast<float>(i);
    const float before = m.values[338];
    // Id 235 and a null row both leave slot 338 unchanged. Only id 233 with a real row writes the
    // 16 values from slot 338 onward, so slot 353 ends up holding 0.9375.
    synth->setArpStepValues(235, row);
    synth->setArpStepValues(233, nullptr);
    EXPECT_EQ(m.values[338], before);
    synth->setArpStepValues(233, row);
    EXPECT_EQ(m.values[338 + 15], row[15]);
    EXPECT_EQ(m.values[337], synth->record()->memoryA.values[337]);

    // Key numbers -1 and 128 lie outside the keys and read as not held.
    EXPECT_EQ(synth->isKeyHeld(-1), 0);
    EXPECT_EQ(synth->isKeyHeld(128), 0);
    TestSynth noEngine(false);
    noEngine.initialize(&sides.gui, nullptr);
    // The sentinel 9 in x[0] shows that getMixerPoints writes nothing on an object without engine.
    float x[16] = {9.0f};
    float y[16] = {};
    noEngine.getMixerPoints(x, y);
    EXPECT_EQ(x[0], 9.0f);
    EXPECT_EQ(noEngine.getArpStepCount(), 0);
    EXPECT_EQ(noEngine.getArpCurrentStep(), 0);
    EXPECT_EQ(noEngine.takeKeyboardChanged(), 0);
    EXPECT_EQ(noEngine.isKeyHeld(60), 0);
}

TEST(CTavorSorrelQueries, WheelStepModifiedFlagAndBypass)
{
    Sides sides;
    auto synth = makeSynth(false, sides);
    const struct
    {
        float option;
        float step;
    } wheel[] = {{0.0f, 0.01f}, {1.0f, 0.05f}, {2.0f, 0.1f}};
    for (const auto& w : wheel)
    {
        // The option is set straight through setParameter, and the wheel step follows at once.
        // Options 0, 1 and 2 give steps of 0.01, 0.05 and 0.1.
        synth->setParameter(293, w.option);
        EXPECT_EQ(synth->getWheelIncrement(), w.step);
    }
    EXPECT_EQ(synth->isPresetModified(), 0);
    // Bypass on writes 0 to id 163, and bypass off writes 1.
    EXPECT_TRUE(synth->setBypass(true));
    EXPECT_EQ(synth->getParameter(163), 0.0f);
    EXPECT_EQ(synth->isPresetModified(), 0); // the on/off switch is no sound change
    EXPECT_TRUE(synth->setBypass(false));
    EXPECT_EQ(synth->getParameter(163), 1.0f);
    // A real sound value marks the preset as modified, which the bypass switch did not.
    synth->setParameter(3, 0.2f);
    EXPECT_EQ(synth->isPresetModified(), 1);
}

TEST(CTavorSorrelAudio, ProgramChangeFadesAndSilenceUntilBlockProcessing)
{
    Sides sides;
    auto synth = makeSynth(true, sides, false, true);
    synth->setSampleRate(48000.0f);
    synth->setProgram(3);
    EXPECT_EQ(synth->currentProgram(), 3);
    // At 48000 Hz, the fade step is 1/3000, which means the fade lasts 3000 samples.
    EXPECT_NEAR(synth->fadeStep(), 1.0f / 3000.0f, 1e-9f);
    // A NaN rate and a negative rate are both ignored. The step after program 7 is still 1/3000.
    synth->setSampleRate(std::nanf(""));
    synth->setSampleRate(-1.0f);
    synth->setProgram(7);
    EXPECT_NEAR(synth->fadeStep(), 1.0f / 3000.0f, 1e-9f);
    float left[64];
    float right[64];
    // Buffers filled with 1 make any sample the object leaves untouched visible.
    std::fill(left, left + 64, 1.0f);
    std::fill(right, right + 64, 1.0f);
    float* outputs[2] = {left, right};
    // Null inputs are accepted. Right after a program change, the block is written as silence,
    // from the first sample of one channel to the last of the other.
    synth->processBlock(nullptr, outputs, 64);
    EXPECT_EQ(left[63], 0.0f);
    EXPECT_EQ(right[0], 0.0f);
    // A second output pointer that is null must not stop the call. No value is checked here, only
    // that processBlock returns.
    float* mono[2] = {left, nullptr};
    synth->processBlock(nullptr, mono, 64);
}
