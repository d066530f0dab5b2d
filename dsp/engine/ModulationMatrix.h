// ModulationMatrix: the tables and the slot state of the 14 user modulation slots.
//
// Each slot joins one modulation source to one destination of the patch: nine free slots
// (MOD1..MOD9) and five whose source is fixed (VELO, AFTER, WHEEL, ARP1, ARP2). The editor shows a
// source menu and a destination menu per slot; the engine turns a menu index into a patch id
// through the two constant tables here, scales the amount by the destination's factor and makes
// the connection under a key that belongs to the slot alone (the source id plus 1840 + 184 x
// slot), so that it never collides with the fixed patch or with another slot.
//
// The engine makes and removes the connections with its patch operations; this class only knows
// the tables, the classification of sources and destinations, and which connection each slot
// holds right now. A slot always holds the connection of its last assignment, whatever indices a
// later call passes, so that switching it off can never leave a connection behind.
#pragma once

#include <cstdint>

class ModulationMatrix
{
public:
    static constexpr int32_t kSlots = 14;
    static constexpr int32_t kSourceEntries = 29;
    static constexpr int32_t kDestinationEntries = 88;
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kFirstKeyOffset = 1840;
    static constexpr int32_t kKeyOffsetStep = 184;

    // The connection a slot holds while it is on.
    struct Connection
    {
        int32_t source = kNone;
        int32_t destination = kNone;
        int32_t voiceSelector = -1; // 0: one connection through voice 0; -1: one per voice
        int32_t rangeFlag = 0;
    };

    // 1840 + 184 x slot; kNone outside 0..13.
    static int32_t keyOffset(int32_t slot);
    // Menu index to patch id; kNone for index 0 and any index outside the table.
    static int32_t sourceId(int32_t menuIndex);
    static int32_t destinationId(int32_t menuIndex);
    // The menu entries' labels ("" for none and for the entries the editor shows no label for).
    static const char* sourceLabel(int32_t menuIndex);
    static const char* destinationLabel(int32_t menuIndex);
    // The source menu index of a slot with a fixed source (slots 9..13), else kNone.
    static int32_t fixedSourceIndex(int32_t slot);

    // The amount factor of a destination id (1 for ids without one).
    static double factor(int32_t destination);
    // amount x factor, computed in double and stored as float.
    static float scaleAmount(int32_t destination, float amount);
    // The sources that one connection serves for all voices at an engine input: the mod wheel,
    // expression, channel pressure, the two step-value rows and the sub-oscillator LFO.
    static bool isSharedSource(int32_t source);
    // The range flag passed with a connection from the source: 1 for sources that run 0..1,
    // 2 for pitch bend, key follow and the line LFOs' sines, 0 for the rest.
    static int32_t rangeFlag(int32_t source);
    // 0 for the inputs of the engine's own modules (delay, chorus, phaser, reverb, sub-oscillator
    // LFO rate and level, ring modulator), 1 for every per-voice destination.
    static bool isVoiceDestination(int32_t destination);
    // 0 (one connection, through voice 0) for a shared source at an engine input, else -1 (one
    // connection in each of the 16 voices).
    static int32_t voiceSelector(int32_t source, int32_t destination);

    // Slot state.
    int32_t isOn(int32_t slot) const;
    const Connection& connection(int32_t slot) const { return connections_[clampSlot(slot)]; }
    void setConnection(int32_t slot, const Connection& c);
    void clearConnection(int32_t slot);
    void reset();

private:
    static int32_t clampSlot(int32_t slot) { return slot >= 0 && slot < kSlots ? slot : 0; }

    int32_t on_[kSlots] = {};
    Connection connections_[kSlots];
};
