/*
 * Converts one VST 3 event into a VST 2 style MIDI record. toMidiEvent clears the record, fills
 * the header fields every event shares, then writes status, data bytes and extras for the three
 * note-related types. velocityByte turns their 0..1 floats into 7-bit bytes. Only a system
 * exclusive data event makes it answer false.
 */
#include "formats/vst3/EventConversion.h"

#include <cstring>

namespace marlow
{
using namespace Steinberg::Vst;

int velocityByte(float value)
{
    // The negated test also catches NaN, which fails every comparison, so NaN becomes 0.
    if (!(value > 0.0f)) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    const float scaled = value * 127.0f;
    // Adding just under a half before truncating rounds to nearest: 1.0 gives 127.4999999, which
    // truncates to 127; the mask keeps the result within 0..127.
    const float rounded = scaled + 0.4999999f;
    return static_cast<int>(rounded) & 0x7F;
}

bool toMidiEvent(const Event& event, VstMidiEvent& out)
{
    // Because of the clearing, a type that sets no field (the default case, non-sysex data) leaves
    // status byte 0 and every extra at 0.
    std::memset(&out, 0, sizeof out);
    out.type = VstMidiEvent::kMidiType;
    out.byteSize = sizeof(VstMidiEvent);
    // A negative sample offset is held at 0.
    out.deltaFrames = event.sampleOffset > 0 ? event.sampleOffset : 0;
    out.flags = (event.flags & Event::kIsLive) != 0 ? 1 : 0;
    switch (event.type)
    {
    case Event::kNoteOnEvent:
    {
        const int velocity = velocityByte(event.noteOn.velocity);
        const int channel = event.noteOn.channel & 0x0F;
        // A velocity that rounds to 0 turns the note on into a note off (0x80) on the same
        // channel, while its data bytes stay as for a note on.
        out.midiData[0] = static_cast<char>((velocity == 0 ? 0x80 : 0x90) | channel);
        out.midiData[1] = static_cast<char>(event.noteOn.pitch & 0x7F);
        out.midiData[2] = static_cast<char>(velocity);
        const float tuning = event.noteOn.tuning;
        // A tuning outside the open range -128..128, or NaN, gives 0; an in-range value truncates
        // toward zero in the cast.
        out.detune = static_cast<char>(tuning > -128.0f && tuning < 128.0f ? tuning : 0.0f);
        out.noteLength = event.noteOn.length;
        break;
    }
    case Event::kNoteOffEvent:
    {
        const int velocity = velocityByte(event.noteOff.velocity);
        out.midiData[0] = static_cast<char>(0x80 | (event.noteOff.channel & 0x0F));
        out.midiData[1] = static_cast<char>(event.noteOff.pitch & 0x7F);
        out.midiData[2] = static_cast<char>(velocity);
        // The release velocity is also kept in the record's own field, beside the third data byte.
        out.noteOffVelocity = static_cast<char>(velocity);
        break;
    }
    case Event::kPolyPressureEvent:
        out.midiData[0] = static_cast<char>(0xA0 | (event.polyPressure.channel & 0x0F));
        out.midiData[1] = static_cast<char>(event.polyPressure.pitch & 0x7F);
        out.midiData[2] = static_cast<char>(velocityByte(event.polyPressure.pressure));
        break;
    case Event::kDataEvent:
        // Only system exclusive data is refused; other data events return true with the empty
        // record.
        if (event.data.type == DataEvent::kMidiSysEx) return false;
        break;
    default:
        break;
    }
    return true;
}
} // namespace marlow
