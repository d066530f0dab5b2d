// Tests of the init memory: the factory sound, the reset of both memories with and without the
// tuning, the copies the options hold back, the memory names and the reset records.
#include "presets/InitMemory.h"

#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "presets/PresetDataFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
struct Memories
{
    PresetMemory a, b, init;
};

std::unique_ptr<Memories> filled(float value)
{
    auto m = std::make_unique<Memories>();
    for (PresetMemory* p : {&m->a, &m->b, &m->init})
        for (float& v : p->values) v = value;
    return m;
}

float at(const PresetMemory& m, ParamId id)
{
    return m.values[ParamTable::slot(id)];
}
} // namespace

TEST(InitMemory, FactorySound)
{
    auto m = filled(0.77f);
    InitMemory::reset(m->init);
    const PresetMemory& init = m->init;
    EXPECT_EQ(at(init, 7), 1.0f);    // LOWPASS_FREQ1
    EXPECT_EQ(at(init, 13), 0.3f);   // FILTRE_RELEASE_TIME1
    EXPECT_EQ(at(init, 72), 0.2f);   // VCA_DECAY3
    EXPECT_EQ(at(init, 283), 0.5f);  // TEST1_1
    EXPECT_EQ(at(init, 139), 0.7f);  // PHASER_AMOUNT
    EXPECT_EQ(at(init, 150), 0.33f); // TEMPS_PREDELAI
    EXPECT_EQ(at(init, 277), 4.0f);  // REVERB_ROUTE
    EXPECT_EQ(at(init, 280), 2.0f);  // EQ_ROUTE
    EXPECT_EQ(at(init, 440), 0.0f);  // a voice flag of line 3
    EXPECT_EQ(init.values[0], 1.0f);
    for (int s = 322; s < 370; ++s) EXPECT_EQ(init.values[s], 0.0f) << s;
    for (int s = 403; s < 435; ++s) EXPECT_EQ(init.values[s], 0.5f) << s;
    for (int s : {7, 48, 90, 171, 383}) EXPECT_EQ(init.values[s], 0.0f) << s; // legacy words
    EXPECT_STREQ(init.chordText, "00c7");

    // One line's reset touches that line only.
    auto line = filled(0.77f);
    InitMemory::resetLine(line->init, 1);
    EXPECT_EQ(at(line->init, 35), 1.0f);  // LOWPASS_FREQ2
    EXPECT_EQ(at(line->init, 429), 0.0f); // first voice flag of line 2
    EXPECT_EQ(at(line->init, 7), 0.77f);  // line 1
    EXPECT_EQ(at(line->init, 83), 0.77f); // a global value
    InitMemory::resetLine(line->init, 3); // no such line: nothing
    InitMemory::resetLine(line->init, -1);
}

TEST(InitMemory, ResetMemories)
{
    auto m = filled(0.9f);
    InitMemory::resetMemories(m->a, m->b, m->init, true, 17, {});
    for (const PresetMemory* p : {&m->a, &m->b})
    {
        EXPECT_EQ(at(*p, 108), 0.5f); // GLOBAL_TUNE
        EXPECT_EQ(at(*p, 282), 0.0f); // fine tuning
        EXPECT_EQ(at(*p, 7), 1.0f);
        EXPECT_EQ(p->modified, 0);
        EXPECT_STREQ(p->presetInfo.name, "default");
        EXPECT_EQ(p->presetInfo.identifier, -1);
        EXPECT_STREQ(p->sequenceInfo.name, "- Init -");
        EXPECT_STREQ(p->sequenceInfo.bank, "FactorySeq");
        EXPECT_STREQ(p->sequenceInfo.author, "TAVOR-works");
        EXPECT_STREQ(p->sequenceInfo.feeling, "-Init-");
        EXPECT_STREQ(p->sequenceInfo.creationDate, " 07/06/2008");
        EXPECT_EQ(p->sequenceInfo.identifier, 47599254);
        EXPECT_EQ(p->sequenceInfo.pitch, 261.62f);
        EXPECT_EQ(p->presetInfo.sampleTotal, -1);
        EXPECT_EQ(p->presetInfo.stereo, 1);
    }
    EXPECT_EQ(at(m->init, 276), 0.0f);
    EXPECT_STREQ(InitMemory::nameOf(m->a), "Quillon000017A");
    EXPECT_STREQ(InitMemory::nameOf(m->b), "Quillon000017B");

    // Without the flag the tuning of each memory stays.
    m->a.values[298] = 0.1f;
    m->b.values[298] = 0.2f;
    InitMemory::resetMemories(m->a, m->b, m->init, false, 17, {});
    EXPECT_EQ(m->a.values[298], 0.1f);
    EXPECT_EQ(m->b.values[298], 0.2f);
}

TEST(InitMemory, CopiesHeldBackByTheOptions)
{
    auto m = filled(0.9f);
    InitMemory::reset(m->init);
    const ParamId fx[] = {198, 199, 201, 204};
    const ParamId gui[] = {271, 272, 273};

    InitCopyOptions keep;
    keep.fxDontFollow = 1.0f;
    keep.benderRangeDontFollow = 1.0f;
    keep.guiFollowPreset = 0;
    InitMemory::copyToCurrent(m->init, m->a, 'A', 5, keep);
    for (ParamId id : fx) EXPECT_EQ(at(m->a, id), 0.9f) << id;
    for (ParamId id : gui) EXPECT_EQ(at(m->a, id), 0.9f) << id;
    EXPECT_EQ(at(m->a, 195), 0.9f);
    EXPECT_EQ(at(m->a, 205), 0.0f);                                         // EQ_ON follows
    EXPECT_EQ(at(m->a, 210), 0.0f);                                         // RESO_ON follows
    for (ParamId id : {108, 282, 276}) EXPECT_EQ(at(m->a, id), 0.9f) << id; // never copied
    EXPECT_EQ(m->a.values[7], 0.9f); // a legacy word is not a parameter

    InitMemory::copyToCurrent(m->init, m->b, 'B', 5, {});
    for (ParamId id : fx) EXPECT_EQ(at(m->b, id), 0.0f) << id;
    for (ParamId id : gui) EXPECT_EQ(at(m->b, id), 0.0f) << id;
    EXPECT_EQ(at(m->b, 195), 0.5f);
    EXPECT_EQ(m->b.values[330], 0.0f);
    EXPECT_EQ(m->b.values[418], 0.5f);
    EXPECT_STREQ(m->b.chordText, "00c7");
}

TEST(InitMemory, StartupSoundUnderEveryLoad)
{
    auto m = filled(0.0f);
    InitMemory::reset(m->init);
    m->init.values[121] = 0.25f; // FEET2 from the start-up settings
    InitMemory::copyToCurrent(m->init, m->a, 'A', 1, {});
    PresetVersionFlags flags;
    PresetDataFile::read("!VERSION_PRESET#1.04#\n!FEET1#1.0#\n", m->a, {}, flags);
    EXPECT_EQ(m->a.values[121], 0.25f);
    InitMemory::resetMemories(m->a, m->b, m->init, true, 1, {});
    EXPECT_EQ(m->init.values[121], 0.0f);
}
