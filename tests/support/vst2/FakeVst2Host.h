// FakeVst2Host: the host side of the VST 2 convention for tests. One host callback records every
// call the plug-in makes (with the effect it names) and answers as a test sets it: the protocol
// version, the time information, capability and window-size answers. The Quillon library is
// loaded with dlopen, as a host does, so that the tests see only what a host sees.
#pragma once

#include "formats/vst2/sdk/Vst2Abi.h"
#include "synth/VstHostTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vst2test
{
struct HostCall
{
    vst2::AEffect* effect;
    int32_t opcode;
    int32_t index;
    vst2::IntPtr value;
    std::vector<uint8_t> data; // the two bytes of a vendor notice
};

struct HostAnswers
{
    vst2::IntPtr version = 2400;
    vst2::IntPtr canDo = 1;
    vst2::IntPtr sizeWindow = 1;
    // audioMasterGetCurrentProcessLevel: 0 (unknown) unless a test renders offline (4).
    vst2::IntPtr processLevel = 0;
    VstTimeInfo time{};
    // Every call is recorded, unless a test that counts the audio thread's allocations says not.
    bool recordCalls = true;
    // Called on the thread that asks for the time (from inside a block), when set: a host that
    // calls back into the plug-in there.
    std::function<void(vst2::AEffect*)> duringTimeRequest;
};

// The one host of the test process (the callback is a plain function).
HostAnswers& answers();
// A copy of the calls so far: the idle worker may call the host while a test reads them.
std::vector<HostCall> calls();
void clearCalls();
// Calls with this opcode.
int32_t countCalls(int32_t opcode);
void resetHost();
vst2::HostCallback hostCallback();

using EntryFunction = vst2::AEffect* (*)(vst2::HostCallback);

// One MIDI message handed to a plug-in as a host's event list, at a frame of the next block.
void sendMidi(vst2::AEffect* effect, uint8_t status, uint8_t data1, uint8_t data2,
              int32_t deltaFrames = 0);

// The built Quillon.so, loaded once for the process.
class QuillonLibrary
{
public:
    static EntryFunction entry(const char* name = "VSTPluginMain");
    // In a child process forked from one that used the library already: loads it again from a
    // copy, whose statics (the random states its engines share, the instance table, the idle
    // worker) are as a freshly started host process finds them; entry answers the copy's from
    // then on. Nothing when the library was not loaded yet.
    static void loadPristine();
};

// One plug-in instance from the library, closed at the end of the test.
class LoadedEffect
{
public:
    LoadedEffect();
    ~LoadedEffect();
    LoadedEffect(const LoadedEffect&) = delete;
    LoadedEffect& operator=(const LoadedEffect&) = delete;

    vst2::AEffect* effect() const { return effect_; }
    vst2::IntPtr call(int32_t opcode, int32_t index = 0, vst2::IntPtr value = 0,
                      void* ptr = nullptr, float opt = 0.0f);
    // Renders frames into left and right; answers the peak. The left channel of the whole call
    // is kept in rendered.
    float render(int32_t frames);
    // The period, in frames, of the last render's final 8192 frames: the lag of 20 .. 2000
    // frames whose normalised autocorrelation is highest (0 when silent).
    int32_t period() const;
    std::vector<float> rendered;
    void sendMidi(uint8_t status, uint8_t data1, uint8_t data2, int32_t deltaFrames = 0);
    // The peak of a held middle C after a program fade, released afterwards until silent.
    float notePeak();
    std::vector<uint8_t> chunk();
    // The current program's name, as a host shows it.
    std::string programName();

    std::vector<float> left;
    std::vector<float> right;

private:
    vst2::AEffect* effect_ = nullptr;
};
} // namespace vst2test
