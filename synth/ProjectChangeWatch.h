// ProjectChangeWatch: notices that what a host keeps of an instance in its project has changed,
// so that the plug-in binding can tell the host, which otherwise never learns of it: an edit in
// the editor, a preset load and a learned controller all change the sound without a host
// parameter, so a host would close a project it thinks unmodified and lose the change.
//
// What a host keeps is the state block (StateChunk): both memories, the A/B selector and the
// controller map. The watch remembers a fingerprint of it and compares. It leaves out what a
// musician moves while playing, which a project never brings back as a sound (pitch bend, the
// modulation wheel, the hold pedal), and the marks that only follow other changes (the preset's
// modified mark and the editor's record of what it last showed of it). The General On/Off switch
// that the host itself moves (processing started and stopped, its bypass) is no change either:
// the host knows it, and every start would otherwise mark its project modified.
//
// The state is read under a hold of the memories, so a look never sees a block's stores halfway
// (learned controllers moving, the host's switch). Inside a block that found the memories held
// (a host calling back from inside it) nothing can be read: the watch is left as it was.
//
// Driven by the binding, on the user-interface side or its housekeeping (never the audio thread):
// `changed` after anything that may have changed the state, `adopt` when the host set the state
// itself (a restored project). Not locked: one binding drives it from one side at a time; only
// `hostSwitched` may come from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class CTavorSorrel;

class ProjectChangeWatch
{
public:
    ProjectChangeWatch();
    ~ProjectChangeWatch();
    ProjectChangeWatch(const ProjectChangeWatch&) = delete;
    ProjectChangeWatch& operator=(const ProjectChangeWatch&) = delete;

    // Whether the state differs from the one last seen (adopted or checked); the state now is
    // the one seen from here on. False, with the watch as it was, when the state cannot be read.
    bool changed(CTavorSorrel& synth);
    // The host set the state, so it knows it: the state now is the one seen.
    void adopt(CTavorSorrel& synth);
    // The host switches the instrument on or off (General On/Off): called before the switch is
    // stored. Once the current memory holds the host's latest value, that value is no change.
    // Any thread, the audio thread too: no lock, no allocation.
    void hostSwitched(bool on);

private:
    // What one look reads: the fingerprint of all but the current memory's General On/Off, and
    // that switch's value.
    struct Look
    {
        uint64_t rest = 0;
        float on = 0.0f;
    };
    struct Copy;
    bool look(CTavorSorrel& synth, Look& out, bool wait);
    // Whether the current memory now holds the value of a host's switch not yet found in place;
    // the switch is then found.
    bool hostSwitchInPlace(const Look& now);

    std::unique_ptr<Copy> copy_; // the state as read, allocated once
    Look seen_;
    bool known_ = false;
    // The host's switches: their count times two, plus the last one's value (1 on).
    std::atomic<uint32_t> hostSwitch_{0};
    uint32_t seenSwitch_ = 0; // the switch last found in place
};
