// HostState: the plug-in's sound as a host keeps it in its project.
//
// The processor writes the synth object's saved state (both preset memories, the A/B selector,
// a format version and a checksum, then the controller map's record); the processor and the
// controller read it back. A state that the earlier VST 2 plug-in left in a project arrives
// wrapped as the VST 3 SDK wraps it ("VstW", the size of a header holding a version and a bypass
// flag, then the VST 2 chunk bank with Quillon's id and the chunk), or as the bare bank, and is
// still read. Every size
// taken from the stream is checked before it is used; a short, damaged or foreign state is
// refused as a whole.
#pragma once

#include "pluginterfaces/base/ibstream.h"

#include <cstdint>
#include <vector>

class CTavorSorrel;

namespace marlow
{
inline constexpr uint32_t kWrappedStateTag = 0x56737457; // "VstW", big-endian
inline constexpr uint32_t kBankTag = 0x43636E4B;         // "CcnK", big-endian
inline constexpr uint32_t kWrappedBankHeaderBytes = 156;
inline constexpr uint32_t kMaxStateBytes = 1u << 24;

// Writes the synth object's state; false when it has none or the stream took fewer bytes.
bool writeHostState(Steinberg::IBStream* stream, CTavorSorrel& synth);
// Reads the block of a state stream (own or wrapped); false when the stream is unreadable or a
// size is out of range. A stream with no byte at all carries no block: true, `block` empty.
bool readHostState(Steinberg::IBStream* stream, std::vector<unsigned char>& block);
// Reads a state and hands it to the synth object; false, with nothing changed, when the stream or
// the block is refused. A state that carries no block starts the object again from the start-up
// state, as a new instance starts.
bool restoreHostState(Steinberg::IBStream* stream, CTavorSorrel& synth);
} // namespace marlow
