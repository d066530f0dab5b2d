#include "params/ParamTable.h"
#include "support/SynthFakes.h"
#include "synth/CTavorSorrel.h"
#include "synth/EffectRouteMenus.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

namespace
{
using States = std::array<int32_t, 5>;

// Routes by effect: reverb, delay, phaser, EQ, resonator (ids 277..281).
std::unique_ptr<PresetMemory> memoryWithRoutes(const States& routes)
{
    auto m = std::make_unique<PresetMemory>();
    std::memset(m.get(), 0, sizeof(PresetMemory));
    for (int32_t k = 0; k < 5; ++k) m->values[ParamTable::slot(277 + k)] = routes[k];
    return m;
}

States statesOf(const PresetMemory& m, ParamId id)
{
    States s{};
    EffectRouteMenus::menuStates(m, id, s.data());
    return s;
}

TEST(EffectRouteMenus, EveryRouteAtMainOutMarksOnlyTheEffectItself)
{
    const auto m = memoryWithRoutes({1, 1, 1, 1, 1});
    // Entries: delay, phaser, EQ, reverb, resonator.
    EXPECT_EQ(statesOf(*m, 277), (States{0, 0, 0, 1, 0}));
    EXPECT_EQ(statesOf(*m, 278), (States{1, 0, 0, 0, 0}));
    EXPECT_EQ(statesOf(*m, 279), (States{0, 1, 0, 0, 0}));
    EXPECT_EQ(statesOf(*m, 280), (States{0, 0, 1, 0, 0}));
    EXPECT_EQ(statesOf(*m, 281), (States{0, 0, 0, 0, 1}));
    EXPECT_EQ(statesOf(*m, 300), (States{0, 0, 0, 0, 0}));
    EXPECT_EQ(statesOf(*m, -1), (States{0, 0, 0, 0, 0}));
}

TEST(EffectRouteMenus, AChainMarksEveryEntryThatWouldCloseIt)
{
    // Delay takes the phaser, reverb takes the delay: phaser -> delay -> reverb.
    const auto m = memoryWithRoutes({3, 2, 1, 1, 1});
    EXPECT_EQ(statesOf(*m, 279), (States{1, 1, 0, 1, 0})); // phaser may not take delay or reverb
    EXPECT_EQ(statesOf(*m, 278)[0], 1);
    EXPECT_EQ(statesOf(*m, 278)[3], 1); // delay from reverb closes delay -> reverb -> delay
    EXPECT_EQ(statesOf(*m, 280), (States{0, 0, 1, 0, 0}));
    // The table holds the rows phaser, delay, reverb, EQ, resonator.
    int32_t table[25];
    EffectRouteMenus::computeTable(*m, table);
    for (int32_t row = 0; row < 5; ++row)
    {
        const States s = statesOf(*m, EffectRouteMenus::kRowIds[row]);
        for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(table[5 * row + k], s[k]);
    }
    int32_t menu[5];
    EffectRouteMenus::toMenuOrder(&table[0], menu); // phaser, delay, reverb, EQ, resonator
    EXPECT_EQ((States{menu[0], menu[1], menu[2], menu[3], menu[4]}), (States{1, 1, 1, 0, 0}));
}

struct Sides
{
    RecordingGui gui;
    RecordingController controller;
};

TEST(EffectRouteMenus, TheProcessorRefusesALoopAndSendsRoutesAndMenus)
{
    Sides sides;
    TestSynth synth(true);
    synth.initialize(nullptr, &sides.controller);
    for (ParamId id = 277; id <= 281; ++id) synth.setParameter(id, 1.0f);
    synth.setParameter(278, 2.0f); // delay from the phaser
    EXPECT_EQ(synth.getParameter(278), 2.0f);
    synth.setParameter(279, 3.0f); // phaser from the delay: a loop, refused
    EXPECT_EQ(synth.getParameter(279), 1.0f);
    int32_t d, p, e, r, s;
    synth.getRouteMenuStates(279, d, p, e, r, s);
    EXPECT_EQ((States{d, p, e, r, s}), (States{1, 1, 0, 0, 0}));
    // The table the store left behind is the one the processor sends.
    const int32_t* table = synth.routeMenuStates();
    EXPECT_EQ(table[0], 1); // phaser row, delay entry
    synth.sendPendingNotices();
    EXPECT_EQ(sides.controller.count("sendEffectRoutes"), 1);
    EXPECT_EQ(sides.controller.count("sendRouteMenus"), 1);
    // Routes in the order reverb, phaser, delay, EQ, resonator; the menus row by row.
    EXPECT_EQ(
        (States{sides.controller.routes[0], sides.controller.routes[1], sides.controller.routes[2],
                sides.controller.routes[3], sides.controller.routes[4]}),
        (States{1, 1, 2, 1, 1}));
    EXPECT_EQ(std::memcmp(sides.controller.menus, table, sizeof sides.controller.menus), 0);
}

TEST(EffectRouteMenus, TheControllerTakesRoutesAndMenusAsReceived)
{
    TestSynth synth(false);
    synth.initialize(nullptr, nullptr);
    std::unique_ptr<PresetMemory> before = std::make_unique<PresetMemory>(synth.getCurrentMemory());
    synth.setEffectRoutes(4, 1, 1, 0, 6);
    EXPECT_EQ(synth.getParameter(277), 4.0f);
    EXPECT_EQ(synth.getParameter(279), 1.0f);
    EXPECT_EQ(synth.getParameter(278), 1.0f);
    EXPECT_EQ(synth.getParameter(280), 0.0f);
    EXPECT_EQ(synth.getParameter(281), 6.0f);
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        const bool route = id >= 277 && id <= 281;
        EXPECT_EQ(synth.isDirty(id), route) << id;
        const int32_t slot = ParamTable::slot(id);
        if (!route && slot >= 0)
        {
            EXPECT_EQ(std::memcmp(&synth.getCurrentMemory().values[slot], &before->values[slot], 4),
                      0);
        }
    }
    int32_t states[25];
    for (int32_t k = 0; k < 25; ++k) states[k] = k % 3;
    synth.setRouteMenus(states);
    EXPECT_EQ(std::memcmp(synth.routeMenuStates(), states, sizeof states), 0);
}
} // namespace
