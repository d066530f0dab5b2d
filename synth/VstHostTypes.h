// VstHostTypes: the host records of the VST 2 convention that the synth object reads and fills.
//
// Both plug-in formats hand the synth object the host's time information and ask it for output
// pin properties in these layouts, so the sound core keeps its own layout-compatible copies and
// includes no plug-in SDK.
#pragma once

#include <cstdint>

struct VstPinProperties
{
    static constexpr int32_t kIsActive = 1;
    static constexpr int32_t kIsStereo = 2;
    static constexpr int32_t kLabelBytes = 64;

    char label[kLabelBytes];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

struct VstTimeInfo
{
    static constexpr int32_t kTransportPlaying = 0x2;
    static constexpr int32_t kPpqPosValid = 0x200;
    static constexpr int32_t kTimeSigValid = 0x2000;

    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

static_assert(sizeof(VstPinProperties) == 128);
static_assert(sizeof(VstTimeInfo) == 88);

// One MIDI event of the host's event list (type 1).
struct VstMidiEvent
{
    static constexpr int32_t kMidiType = 1;

    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// The host's event list: numEvents pointers follow the header (the declared two are a minimum).
struct VstEvents
{
    int32_t numEvents;
    intptr_t reserved;
    VstMidiEvent* events[2];
};

static_assert(sizeof(VstMidiEvent) == 32);
