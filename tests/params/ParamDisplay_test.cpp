// Tests of the display texts, the unit texts and the 8-character host form.
#include "params/ParamDisplay.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace
{
// The fixture gives each test a zero-filled PresetMemory that context_ points at, so every stored
// value reads 0 until store() writes one.
class ParamDisplayTest : public ::testing::Test
{
protected:
    ParamDisplayTest() : memory_(std::make_unique<PresetMemory>())
    {
        // Zeroes the whole struct, including chordText, so the chord text starts empty and
        // terminated.
        std::memset(memory_.get(), 0, sizeof(PresetMemory));
        context_.memory = memory_.get();
    }

    // Writes into the id's memory slot. The id must have one, because a negative slot would index
    // outside values.
    void store(ParamId id, float v) { memory_->values[ParamTable::slot(id)] = v; }

    std::string text(ParamId id, float x)
    {
        // The buffer is large enough that no tested text is cut. The host form below uses
        // kHostTextLength + 1 to leave room for the terminator.
        char buffer[1024];
        ParamDisplay::text(id, x, context_, buffer, sizeof buffer);
        return buffer;
    }

    std::string host(ParamId id, float x)
    {
        char buffer[ParamDisplay::kHostTextLength + 1];
        ParamDisplay::hostText(id, x, context_, buffer);
        return buffer;
    }

    std::unique_ptr<PresetMemory> memory_;
    ParamDisplayContext context_;
};

struct TextCase
{
    ParamId id;
    float x;
    const char* text;
};
} // namespace

TEST_F(ParamDisplayTest, TextsOfTheValueMappings)
{
    // Id 502 at 0.1 lies 0.4 below the centre, and 0.4 / 0.5 shows as "L:80.00%". At 0.75 it lies
    // 0.25 above, giving "R:50.00%". Both ends show only the side letter. Ids 500 and -3 give
    // empty text.
    const TextCase cases[] = {
        {89, 0.4f, "rampe"},      {89, 0.5f, "saw"},
        {89, 0.1f, "noise"},      {89, 0.9f, "sinus"},
        {98, 0.5f, "50%-50%"},    {98, 0.25f, "75.0-25.0"},
        {11, 1.0f, "10.000 s"},   {11, 0.5f, "50.00 ms"},
        {11, 0.05f, "0.500 ms"},  {104, 0.0f, "300.0 Hz"},
        {104, 1.0f, "0.050 Hz"},  {128, 0.0f, "1.000"},
        {151, 0.995f, "100"},     {151, 0.5f, "50.000"},
        {502, 0.1f, "L:80.00%"},  {502, 1.0f, "R "},
        {502, 0.0f, "L "},        {502, 0.75f, "R:50.00%"},
        {217, 0.0f, "On"},        {163, 0.0f, "Off"},
        {282, 0.3f, "440.0"},     {164, 0.5f, ""},
        {109, 1.0f, "100.000"},   {109, 0.75f, "50.000"},
        {195, 1.0f, "4 octaves"}, {195, 0.9f, "19 semitone"},
        {25, 0.9f, "-0.500 oct"}, {3, 1.0f, "0.100"},
        {3, 0.0f, "0.500"},       {108, 1.0f, "12.000"},
        {202, 0.2f, "Large"},     {202, 0.9f, "Small"},
        {218, 0.2f, "White"},     {146, 0.0f, "-12.000"},
        {500, 0.5f, ""},          {-3, 0.5f, ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(text(c.id, c.x), c.text) << c.id << " at " << c.x;
}

TEST_F(ParamDisplayTest, TextsAtOneHalf)
{
    const TextCase cases[] = {
        {0, 0.5f, "1.000"},         {1, 0.5f, "0.430"},      {3, 0.5f, "0.300"},
        {5, 0.5f, "1000.0"},        {7, 0.5f, "350.0"},      {6, 0.5f, "1.000"},
        {11, 0.5f, "50.00 ms"},     {13, 0.5f, "100.00 ms"}, {25, 0.5f, "0.750 oct"},
        {26, 0.5f, "0.000"},        {89, 0.5f, "saw"},       {91, 0.5f, "0.200"},
        {98, 0.5f, "50%-50%"},      {101, 0.5f, "20.00 ms"}, {104, 0.5f, "50.00 Hz"},
        {106, 0.5f, "1.000 s"},     {108, 0.5f, "0.000"},    {125, 0.5f, "6.000"},
        {126, 0.5f, "200.00 ms"},   {128, 0.5f, "200.000"},  {133, 0.5f, "6.429"},
        {142, 0.5f, "2700.0"},      {144, 0.5f, "700.0"},    {147, 0.5f, "8000.0"},
        {145, 0.5f, "0.700"},       {146, 0.5f, "0.000"},    {150, 0.5f, "20.00 ms"},
        {154, 0.5f, "100"},         {157, 0.5f, "800"},      {160, 0.5f, "4000"},
        {195, 0.5f, "07 semitone"}, {200, 0.5f, "Chorus 2"}, {202, 0.5f, "Med."},
        {217, 0.5f, "Off"},         {218, 0.5f, "Pink"},     {502, 0.5f, " C "},
    };
    for (const TextCase& c : cases) EXPECT_EQ(text(c.id, c.x), c.text) << c.id;

    // With freqAsBpm, a rate shows as 60 times its value: 1.000 becomes 60.000 and 6.000 becomes
    // 360.000.
    context_.freqAsBpm = true;
    EXPECT_EQ(text(0, 0.5f), "60.000");
    EXPECT_EQ(text(125, 0.5f), "360.000");
}

TEST_F(ParamDisplayTest, SyncedRatesShowTempoRatios)
{
    store(167, 0.5f); // line 1's LFO follows the tempo from 0.5 on
    // Once synced, the rate shows as a tempo ratio: 1 gives "Tempo" and 0 gives "Tempo/128".
    EXPECT_EQ(text(0, 1.0f), "Tempo");
    EXPECT_EQ(text(0, 0.0f), "Tempo/128");
    EXPECT_EQ(text(28, 1.0f), "100"); // line 2 keeps its own rate
    // Storing 1 at id 179 makes id 90 show tempo ratios, with 0.99 giving "Tempo*8".
    store(179, 1.0f);
    EXPECT_EQ(text(90, 0.99f), "Tempo*8");
    EXPECT_EQ(text(138, 1.0f), "100"); // the phaser has no sync switch

    store(187, 0.5f);
    EXPECT_EQ(text(125, 0.5f), "Tempo");
    EXPECT_EQ(text(125, 1.0f), "Tempo*8");

    // The delay follows the tempo from 0.5 on, as the engine does; its time runs reversed.
    store(197, 0.5f);
    // Reversed, 0 gives the longest ratio "Tempo*8.0" and 1 gives "Tempo/128.0".
    EXPECT_EQ(text(128, 0.0f), "Tempo*8.0");
    EXPECT_EQ(text(128, 1.0f), "Tempo/128.0");
    EXPECT_EQ(text(129, 0.5f), "Tempo/1.3"); // 1 - 0.5 picks entry 18: times 3/4
    // At 0.49 the delay is not synced, so the plain number shows again.
    store(197, 0.49f);
    EXPECT_EQ(text(128, 0.0f), "1.000");
}

// The chorus type reads as three names over the thirds of its range, while the engine (and the
// speed it shows) switches at 0.5.
TEST_F(ParamDisplayTest, ChorusTypeNamesTheThirdsOfItsRange)
{
    // Exactly 1/3 already reads "Chorus 2" while 0.33 still reads "Chorus 1", so each third begins
    // at its boundary. Likewise 2/3 and 0.67 read "Chorus 3" while 0.66 reads "Chorus 2".
    const TextCase cases[] = {
        {200, 0.0f, "Chorus 1"},  {200, 0.33f, "Chorus 1"},       {200, 1.0f / 3.0f, "Chorus 2"},
        {200, 0.49f, "Chorus 2"}, {200, 0.5f, "Chorus 2"},        {200, 0.66f, "Chorus 2"},
        {200, 0.67f, "Chorus 3"}, {200, 2.0f / 3.0f, "Chorus 3"}, {200, 1.0f, "Chorus 3"}};
    for (const TextCase& c : cases) EXPECT_EQ(text(c.id, c.x), c.text) << c.x;
    EXPECT_EQ(text(133, 1.0f), "20.00");
    store(200, 0.49f);
    // At 0.49 the name is already "Chorus 2", yet the speed text is unchanged, because it follows
    // the engine's switch at 0.5.
    EXPECT_EQ(text(133, 1.0f), "20.00");
    store(200, 0.5f); // the second engine type runs at 0.1111 of the speed
    EXPECT_EQ(text(133, 1.0f), "2.222");
}

TEST_F(ParamDisplayTest, StoredTextsAndVersion)
{
    // Each character shows as its digit value followed by a space, so 'c' shows as 12.
    std::strcpy(memory_->chordText, "00c7");
    EXPECT_EQ(text(266, 0.0f), "0 0 12 7 ");
    std::memset(memory_->chordText, 'a', sizeof memory_->chordText); // no terminator
    // Every 'a' gives three characters, "10 ", so a length of exactly 3 times kChordTextBytes
    // shows that the read stops at the end of the field.
    EXPECT_EQ(text(266, 0.0f).size(), 3u * PresetMemory::kChordTextBytes);

    // A stored 10 shows 430.0 and NaN shows 440.0, the same as the zero-stored reading further
    // down. A very large value shows 390.0.
    store(282, 10.0f);
    EXPECT_EQ(text(282, 0.9f), "430.0");
    store(282, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(text(282, 0.9f), "440.0");
    store(282, 1e9f);
    EXPECT_EQ(text(282, 0.9f), "390.0");

    EXPECT_EQ(text(378, 0.0f), "VST3 D1.0.20 Mar 22 2025");
    // Without the format name, the version text loses its leading prefix and space.
    context_.versionWithFormatName = false;
    EXPECT_EQ(text(388, 0.0f), "D1.0.20 Mar 22 2025");

    context_.memory = nullptr; // no memory: stored values read as 0
    EXPECT_EQ(text(266, 0.0f), "");
    EXPECT_EQ(text(282, 0.0f), "440.0");
}

TEST_F(ParamDisplayTest, PresetBrowserFieldsComeFromTheCatalogue)
{
    // The catalogue writes "field " and the id, so a non-empty result proves the text came from
    // it.
    struct Catalogue : PresetTextSource
    {
        void presetText(ParamId id, char* text, size_t size) const override
        {
            std::snprintf(text, size, "field %d", id);
        }
    } catalogue;
    // With no text source set, the browser field is empty.
    EXPECT_EQ(text(336, 0.0f), "");
    context_.presetTexts = &catalogue;
    EXPECT_EQ(text(336, 0.0f), "field 336");
    // Id 342 stays empty even with a catalogue set, so only some ids ask it for text.
    EXPECT_EQ(text(342, 0.0f), "");
}

TEST_F(ParamDisplayTest, Units)
{
    const struct
    {
        ParamId id;
        const char* unit;
    } cases[] = {{98, "%"},   {123, "%"},  {108, "semitone"}, {125, "Hz"}, {128, "ms"},
                 {133, "Hz"}, {138, "Hz"}, {146, "dB"},       {155, "%"},  {101, ""},
                 {150, ""},   {0, ""},     {163, ""},         {502, ""},   {-1, ""}};
    for (const auto& c : cases) EXPECT_STREQ(ParamDisplay::unit(c.id, context_), c.unit) << c.id;

    // With freqAsBpm, the unit of these rates becomes "Bpm".
    context_.freqAsBpm = true;
    EXPECT_STREQ(ParamDisplay::unit(125, context_), "Bpm");
    EXPECT_STREQ(ParamDisplay::unit(133, context_), "Bpm");
    // Once synced, a rate shows a tempo ratio and reports no unit.
    store(187, 0.5f);
    EXPECT_STREQ(ParamDisplay::unit(125, context_), "");
    store(197, 0.5f); // the delay is synced at 0.5, as the engine tests it
    EXPECT_STREQ(ParamDisplay::unit(128, context_), "");
    // At 0.4 the delay is not synced, so its time keeps "ms".
    store(197, 0.4f);
    EXPECT_STREQ(ParamDisplay::unit(129, context_), "ms");
}

TEST_F(ParamDisplayTest, HostFormIsCutToEightCharacters)
{
    // The host form is the text, a space and the unit, cut to eight characters. So "2700.0 Hz"
    // becomes "2700.0 H", a unitless "1000.0" keeps its trailing space, and an empty text becomes
    // a single space.
    const TextCase cases[] = {
        {109, 1.0f, "100.000 "}, {109, 0.75f, "50.000 %"}, {5, 0.5f, "1000.0 "},
        {142, 0.5f, "2700.0 H"}, {11, 0.5f, "50.00 ms"},   {11, 1.0f, "10.000 s"},
        {104, 0.5f, "50.00 Hz"}, {104, 1.0f, "0.050 Hz"},  {163, 1.0f, "On "},
        {164, 0.0f, " "},        {146, 0.5f, "0.000 dB"},  {319, 0.0f, " "},
    };
    for (const TextCase& c : cases) EXPECT_EQ(host(c.id, c.x), c.text) << c.id;
}

TEST_F(ParamDisplayTest, InvalidValuesShowTheNearestEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        // For every id, NaN and -infinity must read like 0, and 7 like 1.
        EXPECT_EQ(text(id, nan), text(id, 0.0f)) << id;
        EXPECT_EQ(text(id, -inf), text(id, 0.0f)) << id;
        EXPECT_EQ(text(id, 7.0f), text(id, 1.0f)) << id;
    }
}

TEST_F(ParamDisplayTest, FullRefreshAllocatesNothing)
{
    store(167, 1.0f);
    std::strcpy(memory_->chordText, "12ab");
    char buffer[ParamDisplay::kHostTextLength + 1];
    // Counts heap allocations made while this object is alive.
    AllocationCounter count;
    // Covers every id at three values with a synced rate and a chord text set, so the tempo-ratio
    // and chord paths must also allocate nothing.
    for (ParamId id = 0; id < kParamCount; ++id)
        for (float x : {0.0f, 0.37f, 1.0f}) ParamDisplay::hostText(id, x, context_, buffer);
    EXPECT_EQ(count.allocations(), 0);
}
