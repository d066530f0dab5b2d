// PresetMenuTags: how the preset menus number what they offer, shared by the code that builds
// the menus and the dispatch that decodes a chosen entry from its tag.
#pragma once

#include <cstdint>

namespace presetmenu
{
// The catalogue kind of every editor preset operation.
constexpr int32_t kKind = 1;
// Sort-column levels: the group menu and the sub-group menu.
constexpr int32_t kGroupLevel = 8;
constexpr int32_t kSubGroupLevel = 7;
// Presets of the current sub-group carry 508 + index; those of a group's sub-menu j of group i
// carry 1016 + 508 i + j.
constexpr int32_t kFirstPresetEntry = 508;
constexpr int32_t kFirstGroupEntry = 1016;
} // namespace presetmenu
