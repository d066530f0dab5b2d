// ModOutput: one output of a sound module, and ModOutputPort, the producer's side of it.
//
// A producer publishes its results through ModOutput records that consumers read (never
// write). Beside each record the producer keeps the buffer it allocated and a use count:
// an output that nobody holds is not computed. Consumers connect to a ModOutput pointer
// through a ModInputList (ModInputList.h).
//
// Every record hands out a readable buffer at all times: before its producer's init (or
// after its free) the data pointer is the process-wide silent buffer, so a consumer of a
// never-initialised module reads zeros instead of dereferencing null.
#pragma once

#include <cstdint>

// Largest internal block a module accepts. The system runs at 44 samples per block; the bound
// only keeps the process-wide silent buffer finite.
constexpr int32_t kMaxBlockLength = 1024;

// Value types of a ModOutput.
constexpr int32_t kValueFloat = 3;
constexpr int32_t kValueEvents = 4;
// Rates of a ModOutput.
constexpr int32_t kRatePerSample = 1;
constexpr int32_t kRatePerBlock = 2;
// Polarity 2 marks a bipolar output (-1..1); any other value a unipolar one (0..1).
constexpr int32_t kPolarityBipolar = 2;
// Content of an event slot while nobody holds an event output.
constexpr int32_t kNoEvent = -300000;

// Zero-filled buffers of kMaxBlockLength elements that nothing ever writes.
const float* silentFloatBuffer();
const int32_t* silentEventBuffer(); // filled with kNoEvent

struct ModOutput
{
    int32_t valueType = kValueFloat;
    int32_t rate = kRatePerSample;
    int32_t polarity = 0;
    const float* data = silentFloatBuffer();
    const int32_t* events = nullptr;
    float scale = 1.0f;
    float inverseScale = 1.0f;
    int32_t reserved = -1; // producers write -1; no consumer reads it
};

// One value of a source for sample i of a block: a per-block source gives its first element to
// every sample.
inline float valueAt(const ModOutput& source, int32_t i)
{
    return source.data[source.rate == kRatePerBlock ? 0 : i];
}

// The producer's side of one output: the record, its owned buffer and its use count.
// A float output owns `data`; an event output owns `events` (and its data points at the silent
// buffer so that a float reader of it reads zeros).
class ModOutputPort
{
public:
    ModOutputPort() = default;
    ModOutputPort(const ModOutputPort&) = delete;
    ModOutputPort& operator=(const ModOutputPort&) = delete;
    ~ModOutputPort() { free(); }

    // Allocates a zero-filled float buffer (or an event buffer filled with kNoEvent) of
    // blockLength elements and sets up the record. Answers false when the allocation fails or
    // blockLength is outside 1..kMaxBlockLength; the record then stays silent.
    bool allocate(int32_t blockLength, int32_t valueType, int32_t rate, int32_t polarity);
    void free();
    // Sets up the record without a buffer of its own: it reads as silence (zeros, or kNoEvent in
    // an event output). For outputs that are counted but never computed.
    void describe(int32_t valueType, int32_t rate, int32_t polarity);

    // Use counting: acquire adds a user and returns the record; release drops one (never below
    // zero) and answers true when the count has fallen to zero.
    ModOutput* acquire()
    {
        ++uses_;
        return &output_;
    }
    bool release()
    {
        if (--uses_ <= 0)
        {
            uses_ = 0;
            return true;
        }
        return false;
    }
    int32_t uses() const { return uses_; }
    bool held() const { return uses_ > 0; }

    // Clears the owned buffer: zeros for a float output, kNoEvent for an event output.
    void clear();

    ModOutput& output() { return output_; }
    const ModOutput& output() const { return output_; }
    // The owned buffers; null before allocate. Writable by the producer only.
    float* buffer() { return floatBuffer_; }
    int32_t* eventBuffer() { return eventBuffer_; }
    int32_t blockLength() const { return length_; }

private:
    ModOutput output_{};
    float* floatBuffer_ = nullptr;
    int32_t* eventBuffer_ = nullptr;
    int32_t length_ = 0;
    int32_t uses_ = 0;
};

// The silent output: a float, per-sample record over the silent buffer, never written. Empty list
// slots point at it, and a module hands it out where it has nothing to offer.
const ModOutput& silentOutput();
