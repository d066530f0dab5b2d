/*
 * Provides the process-wide silent buffers and silent output, plus the ModOutputPort methods that
 * set up, release and clear an output's owned buffer. allocate and describe both call free first,
 * so setting a port up again releases its earlier buffer.
 */
#include "dsp/common/ModOutput.h"

#include <algorithm>
#include <new>

namespace
{
struct SilentBuffers
{
    float floats[kMaxBlockLength] = {};
    int32_t events[kMaxBlockLength];
    // Event slots must read kNoEvent rather than zero, so they are filled in the constructor.
    SilentBuffers() { std::fill(events, events + kMaxBlockLength, kNoEvent); }
};

const SilentBuffers& silentBuffers()
{
    // Built once, on the first call from any thread.
    static const SilentBuffers buffers;
    return buffers;
}
} // namespace

const float* silentFloatBuffer()
{
    return silentBuffers().floats;
}

const int32_t* silentEventBuffer()
{
    return silentBuffers().events;
}

const ModOutput& silentOutput()
{
    static const ModOutput silent{};
    return silent;
}

bool ModOutputPort::allocate(int32_t blockLength, int32_t valueType, int32_t rate, int32_t polarity)
{
    free();
    output_ = ModOutput{};
    output_.valueType = valueType;
    output_.rate = rate;
    output_.polarity = polarity;
    // Set before the length check so that a rejected length still leaves an event record readable.
    if (valueType == kValueEvents) output_.events = silentEventBuffer();
    if (blockLength < 1 || blockLength > kMaxBlockLength) return false;
    length_ = blockLength;
    if (valueType == kValueEvents)
    {
        eventBuffer_ = new (std::nothrow) int32_t[blockLength];
        if (!eventBuffer_) return false;
        output_.events = eventBuffer_;
    }
    else
    {
        floatBuffer_ = new (std::nothrow) float[blockLength];
        if (!floatBuffer_) return false;
        output_.data = floatBuffer_;
    }
    // new[] without parentheses leaves the buffer uninitialised, so clear fills it with zeros or
    // kNoEvent.
    clear();
    return true;
}

void ModOutputPort::describe(int32_t valueType, int32_t rate, int32_t polarity)
{
    free();
    output_ = ModOutput{};
    output_.valueType = valueType;
    output_.rate = rate;
    output_.polarity = polarity;
    if (valueType == kValueEvents) output_.events = silentEventBuffer();
}

void ModOutputPort::free()
{
    delete[] floatBuffer_;
    delete[] eventBuffer_;
    floatBuffer_ = nullptr;
    eventBuffer_ = nullptr;
    length_ = 0;
    output_.data = silentFloatBuffer();
    // A float record has no event buffer at all, while an event record points at the silent one.
    output_.events = output_.valueType == kValueEvents ? silentEventBuffer() : nullptr;
}

void ModOutputPort::clear()
{
    if (floatBuffer_) std::fill(floatBuffer_, floatBuffer_ + length_, 0.0f);
    if (eventBuffer_) std::fill(eventBuffer_, eventBuffer_ + length_, kNoEvent);
}
