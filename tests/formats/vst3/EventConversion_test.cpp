// Host events as the MIDI records the synth object reads.
#include "formats/vst3/EventConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Builds a note-on host event with every other field zeroed, so sampleOffset and flags stay 0
// unless a test sets them.
Event noteOn(int16 channel, int16 pitch, float velocity)
{
    Event e{};
    e.type = Event::kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    return e;
}

// Reads one MIDI data byte as unsigned, so a status such as 0x93 compares as 147 and not as a
// negative char.
uint8_t byte(const VstMidiEvent& m, int i)
{
    return static_cast<uint8_t>(m.midiData[i]);
}
} // namespace

// The expected bytes show velocity times 127, rounded to nearest and held to 0..127: 0.5 gives
// 63.5 and then 64, 0.25 gives 31.75 and then 32, and 1/127 must come back to exactly 1. NaN falls
// to 0, while infinity and 7 stop at 127.
TEST(EventConversion, VelocityScalesInFloatArithmetic)
{
    struct Case
    {
        float velocity;
        int expected;
    };
    const Case cases[] = {{0.0f, 0},   {1.0f, 127}, {0.5f, 64},      {1.0f / 127.0f, 1}, {-3.0f, 0},
                          {7.0f, 127}, {NAN, 0},    {INFINITY, 127}, {0.25f, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(marlow::velocityByte(c.velocity), c.expected) << c.velocity;
}

TEST(EventConversion, EventTypesBecomeStatusBytes)
{
    VstMidiEvent m;
    Event on = noteOn(3, 60, 0.5f);
    on.sampleOffset = 17;
    on.flags = Event::kIsLive;
    ASSERT_TRUE(marlow::toMidiEvent(on, m));
    // The status is the note-on nibble 0x90 with channel 3 in the low bits, and kIsLive becomes 1
    // in the MIDI event's flags.
    EXPECT_EQ(byte(m, 0), 0x93);
    EXPECT_EQ(byte(m, 1), 60);
    EXPECT_EQ(byte(m, 2), 64);
    EXPECT_EQ(m.deltaFrames, 17);
    EXPECT_EQ(m.flags, 1);

    // A note on without velocity is a note off; pitch and channel keep their low bits.
    ASSERT_TRUE(marlow::toMidiEvent(noteOn(0x15, 200, 0.0f), m));
    // Channel 0x15 keeps only its low nibble 5, and the zero velocity turns the status into note
    // off, 0x80 | 5.
    EXPECT_EQ(byte(m, 0), 0x85);
    EXPECT_EQ(byte(m, 1), 200 & 0x7F);
    EXPECT_EQ(byte(m, 2), 0);
    EXPECT_EQ(m.flags, 0);

    Event off{};
    off.type = Event::kNoteOffEvent;
    off.noteOff.channel = 1;
    off.noteOff.pitch = 61;
    off.noteOff.velocity = 1.0f;
    off.sampleOffset = -5; // a negative offset plays at the block start
    ASSERT_TRUE(marlow::toMidiEvent(off, m));
    EXPECT_EQ(byte(m, 0), 0x81);
    EXPECT_EQ(byte(m, 2), 127);
    EXPECT_EQ(m.noteOffVelocity, 127);
    EXPECT_EQ(m.deltaFrames, 0);

    Event pressure{};
    pressure.type = Event::kPolyPressureEvent;
    pressure.polyPressure.channel = 2;
    pressure.polyPressure.pitch = 40;
    pressure.polyPressure.pressure = 0.5f;
    ASSERT_TRUE(marlow::toMidiEvent(pressure, m));
    // Poly pressure maps to 0xA0 plus the channel, and its 0.5 pressure scales like a velocity to
    // 64.
    EXPECT_EQ(byte(m, 0), 0xA2);
    EXPECT_EQ(byte(m, 1), 40);
    EXPECT_EQ(byte(m, 2), 64);

    Event other{};
    other.type = Event::kNoteExpressionValueEvent;
    // Other event types still report success but leave a zero status byte.
    ASSERT_TRUE(marlow::toMidiEvent(other, m));
    EXPECT_EQ(byte(m, 0), 0);

    Event sysex{};
    sysex.type = Event::kDataEvent;
    sysex.data.type = DataEvent::kMidiSysEx;
    // SysEx data is the only case here that makes the conversion return false.
    EXPECT_FALSE(marlow::toMidiEvent(sysex, m));
}
