// EditorMenuTables: the fixed contents of the editor's routing and MIDI-learn menus.
//
// A routing menu (modulation sources 236-244, destinations 245-258) shows "None" and sub-menus of
// named entries; each entry stands for a routing code of the modulation matrix, which is the
// value the menu's parameter takes (0 is "None"). A learn sub-menu of the MIDI assignment panel
// lists learnable indexes (positions in the plug-in's list of MIDI-learnable parameters). The
// tables are read by the menu builders, by the control dispatch (entry to code) and by the update
// callbacks (code to entry); a separator ("-") has the code -1 and is never chosen.
#pragma once

#include <cstdint>
#include <span>

struct RoutingEntry
{
    const char* text;
    int32_t code; // -1 for a separator
};

struct RoutingSubMenu
{
    int32_t tag;      // the sub-menu's own tag (464-471)
    int32_t position; // its entry in the top-level menu (1..5)
    const char* title;
    std::span<const RoutingEntry> entries;
};

struct LearnSubMenu
{
    int32_t tag; // 476-481
    const char* title;
    std::span<const int32_t> indexes;
};

namespace EditorMenuTables
{
// Top-level routing menus: sources 236-244, destinations 245-258.
constexpr int32_t kFirstSourceMenu = 236;
constexpr int32_t kLastSourceMenu = 244;
constexpr int32_t kFirstDestinationMenu = 245;
constexpr int32_t kLastDestinationMenu = 258;
// Sub-menu tags: sources 464-466, destinations 467-471.
constexpr int32_t kFirstSourceSubMenu = 464;
constexpr int32_t kLastDestinationSubMenu = 471;
// The learn sub-menus of the MIDI panel's parameter menu.
constexpr int32_t kFirstLearnSubMenu = 476;
constexpr int32_t kLastLearnSubMenu = 481;

// The source sub-menus (Oscillators, Envelopes, Modulators) in menu order.
std::span<const RoutingSubMenu> sourceSubMenus();
// The destination sub-menus (Oscillators, Filters, Envelopes, Modulators, Effects) in menu order.
std::span<const RoutingSubMenu> destinationSubMenus();
// The routing sub-menu of a tag 464-471, or null.
const RoutingSubMenu* routingSubMenu(int32_t tag);
// The code of an entry of a routing sub-menu; -1 for a separator, an entry beyond the menu or a
// tag that is no routing sub-menu.
int32_t routingCode(int32_t subMenuTag, int32_t entry);

// The six learn sub-menus in menu order.
std::span<const LearnSubMenu> learnSubMenus();
// The learnable index of an entry of a learn sub-menu; -1 beyond the menu or for another tag.
int32_t learnIndex(int32_t subMenuTag, int32_t entry);
} // namespace EditorMenuTables
