// ProjectChangeWatch: notices that what a host keeps of an instance in its project has changed,
// so that the plug-in binding can tell the host, which otherwise never learns of it: an edit in
// the editor, a preset load and a learned controller all change the sound without a host
// parameter, so a host would close a project it thinks unmodified and lose the change.
//
// What a host keeps is the state block (StateChunk): both memories, the A/B selector and the
// controller map. The watch remembers a fingerprint of it and compares. It leaves out what a
// musician moves while playing, which a project never brings back as a sound (pitch bend, the
// modulation wheel, the hold pedal), and the marks that only follow other changes (the preset's
// modified mark and the editor's record of what it last showed of it).
//
// Driven by the binding, on the user-interface side or its housekeeping (never the audio thread):
// `changed` after anything that may have changed the state, `adopt` when the host set the state
// itself (a restored project). Not locked: one binding drives it from one side at a time.
#pragma once

#include <cstdint>

class CTavorSorrel;

class ProjectChangeWatch
{
public:
    // Whether the state differs from the one last seen (adopted or checked); the state now is
    // the one seen from here on.
    bool changed(const CTavorSorrel& synth);
    // The host set the state, so it knows it: the state now is the one seen.
    void adopt(const CTavorSorrel& synth);

    // The fingerprint of the state as the watch compares it.
    static uint64_t fingerprint(const CTavorSorrel& synth);

private:
    uint64_t seen_ = 0;
    bool known_ = false;
};
