// NoteEvent: one note event as the engine hands it to the keyboard sections.
//
// The engine drains its ring of pending note events at the start of every internal block and
// gives each entry, with the transpose already added to the key, to both keyboard sections.
// A note of -1 with `on` 0 means all notes off.
#pragma once

#include <cstdint>

struct NoteEvent
{
    int32_t note = -1;    // MIDI key 0..127; -1 with on == 0: all notes off
    int32_t on = 0;       // 1 note-on, 0 note-off
    int32_t velocity = 0; // 0..127
    int32_t channel = -1; // MIDI channel 0..15; -1 any
};
