// MidiLearn: the table of learnable parameters and the map of MIDI controllers to them.
//
// 166 parameters can be learned; a parameter's position in the table is its learnable index.
// Each learnable index is bound to at most one controller. What a controller may carry depends on
// who turns its values into parameter changes, the map's kind:
// - DecodedMidi (the plug-in decodes MIDI itself): controllers 0..127; each controller's row holds
//   up to kRowEntries learnable indices in the order they were bound, so one controller moves up
//   to 16 parameters. The controllers that MIDI decoding already gives a meaning (bank select, the
//   modulation wheel, expression, the sustain pedal and the channel mode messages) are reserved:
//   they are never bound.
// - HostMapped (the host maps each controller to one parameter): controllers 0..129, 128 being
//   channel aftertouch and 129 pitch bend; none is reserved, and a controller moves one parameter:
//   binding another one to it replaces the first.
//
// Threads: one thread at a time changes the map (the user-interface thread of the object that
// owns it; a second one waits for the first) while the audio thread reads rows. Every entry is an
// atomic, so a reader sees each entry whole; a row read during a change may miss, or still hold,
// the one parameter being moved. A copy (copyFrom, and so the host state's record) is taken
// between changes: a change count, odd while a change runs, is read before and after, and the
// copy is taken again when it moved, so a copy never names a parameter twice.
#pragma once

#include "params/ParamId.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class MidiLearn
{
public:
    static constexpr int32_t kLearnableCount = 166;
    // Room for the controllers of either kind: 0..127, channel aftertouch, pitch bend.
    static constexpr int32_t kControllers = 130;
    static constexpr int32_t kAftertouch = 128;
    static constexpr int32_t kPitchBend = 129;
    static constexpr int32_t kRowEntries = 16;

    enum class Kind
    {
        DecodedMidi,
        HostMapped,
    };

    enum class BindResult
    {
        Bound,        // bound (also when it already was)
        NotLearnable, // the id is no learnable parameter
        NoController, // the controller is outside the kind's range
        Reserved,     // MIDI decoding gives the controller a meaning of its own
        RowFull,      // the controller already moves kRowEntries parameters
    };

    explicit MidiLearn(Kind kind = Kind::DecodedMidi) : kind_(kind) { clear(); }
    MidiLearn(const MidiLearn&) = delete;
    MidiLearn& operator=(const MidiLearn&) = delete;

    // Forgets every binding.
    void clear();
    // Takes every binding of another map of the same kind, as they stood between two of its
    // changes; a map of another kind is refused, and nothing changes.
    [[nodiscard]] bool copyFrom(const MidiLearn& other);
    bool sameAs(const MidiLearn& other) const;

    Kind kind() const { return kind_; }
    // Forgets every binding and takes the other kind's rules.
    void setKind(Kind kind);
    // How many controllers the kind knows: 128 (DecodedMidi) or 130 (HostMapped).
    int32_t controllerCount() const;
    // The controllers MIDI decoding gives a meaning in a DecodedMidi map: 0, 1, 11, 32, 64 and
    // 123..127; none in a HostMapped one.
    bool isReserved(int32_t cc) const;

    static int32_t learnableCount() { return kLearnableCount; }
    // The ParamId at a learnable index, or -1 outside 0..165.
    static ParamId learnableId(int32_t index);
    // The learnable index of an id, or -1 when it cannot be learned.
    static int32_t learnableIndex(ParamId id);

    // Adds a learnable parameter to a controller's row; a parameter bound elsewhere leaves its
    // old controller, and in a HostMapped map the parameter the controller moved leaves it.
    // Anything but Bound changes nothing.
    BindResult bind(ParamId id, int32_t cc);
    // Unbinds a parameter from its controller; false when it had none (or cannot be learned).
    bool unbind(ParamId id);

    // The controller bound to a learnable index, or -1.
    int32_t controllerOf(int32_t index) const;
    // Copies the learnable indices a controller moves, in the order they were bound, into
    // `indices` (room for kRowEntries); answers how many (0 for a controller the kind does not
    // know).
    int32_t row(int32_t cc, int32_t* indices) const;
    // How many parameters are bound.
    int32_t boundCount() const;

private:
    void unbindIndex(int32_t index);
    void beginChange();
    void endChange();

    Kind kind_;
    std::atomic<int16_t> learnableCc_[kLearnableCount];
    std::atomic<int16_t> ccRows_[kControllers][kRowEntries];
    std::atomic<uint32_t> changes_{0};
};
