// MenuTables: the fixed entry lists of the editor's routing and MIDI-learn menus.
//
// A routing menu (a modulation source or destination of the matrix) opens sub-menus whose entries
// each stand for a routing code, the value the parameter holds; "-" entries are separators with
// code -1. The MIDI assignment panel's parameter menu opens sub-menus whose entries each stand for
// an index into the plug-in's list of MIDI-learnable parameters. The menu builders take the texts
// from here, the dispatch the codes and indexes, and the updates look codes up in reverse.
#pragma once

#include <cstdint>
#include <span>

namespace menus
{

struct RoutingEntry
{
    const char* text;
    int32_t code; // -1: separator
};

struct RoutingSubMenu
{
    int32_t tag;
    const char* title;
    std::span<const RoutingEntry> entries;
};

// The source sub-menus, tags 464-466, in menu order (top-level entries 1 to 3).
std::span<const RoutingSubMenu> sourceSubMenus();
// The destination sub-menus, tags 467-471, in menu order (top-level entries 1 to 5).
std::span<const RoutingSubMenu> destinationSubMenus();
// The sub-menu of a tag 464-471, or null.
const RoutingSubMenu* routingSubMenu(int32_t tag);

struct LearnSubMenu
{
    int32_t tag;
    const char* title;
    std::span<const int32_t> learnableIndexes;
};

// The parameter menu's sub-menus, tags 476-481, in menu order.
std::span<const LearnSubMenu> learnSubMenus();
// The sub-menu of a tag 476-481, or null.
const LearnSubMenu* learnSubMenu(int32_t tag);

} // namespace menus
