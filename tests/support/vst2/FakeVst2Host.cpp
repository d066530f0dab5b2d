#include "support/vst2/FakeVst2Host.h"

#include "support/PrivateLibraryCopy.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vst2test
{
namespace
{
HostAnswers hostAnswers;
// The plug-in calls its host from the block's thread and from its idle worker too.
std::mutex hostCallsLock;
std::vector<HostCall> hostCalls;

vst2::IntPtr fakeHost(vst2::AEffect* effect, int opcode, int index, vst2::IntPtr value, void* ptr,
                      float)
{
    HostCall call{effect, opcode, index, value, {}};
    if (opcode == vst2::audioMasterVendorSpecific && ptr != nullptr && value == 2)
        call.data.assign(static_cast<uint8_t*>(ptr), static_cast<uint8_t*>(ptr) + 2);
    if (hostAnswers.recordCalls)
    {
        std::lock_guard<std::mutex> lock(hostCallsLock);
        hostCalls.push_back(call);
    }
    switch (opcode)
    {
    case vst2::audioMasterVersion:
        return hostAnswers.version;
    case vst2::audioMasterGetTime:
        if (hostAnswers.duringTimeRequest) hostAnswers.duringTimeRequest(effect);
        return reinterpret_cast<vst2::IntPtr>(&hostAnswers.time);
    case vst2::audioMasterCanDo:
        return hostAnswers.canDo;
    case vst2::audioMasterSizeWindow:
        return hostAnswers.sizeWindow;
    case vst2::audioMasterGetCurrentProcessLevel:
        return hostAnswers.processLevel;
    default:
        return 0;
    }
}
} // namespace

HostAnswers& answers()
{
    return hostAnswers;
}

std::vector<HostCall> calls()
{
    std::lock_guard<std::mutex> lock(hostCallsLock);
    return hostCalls;
}

void clearCalls()
{
    std::lock_guard<std::mutex> lock(hostCallsLock);
    hostCalls.clear();
}

int32_t countCalls(int32_t opcode)
{
    std::lock_guard<std::mutex> lock(hostCallsLock);
    return static_cast<int32_t>(std::count_if(
        hostCalls.begin(), hostCalls.end(), [&](const HostCall& c) { return c.opcode == opcode; }));
}

void resetHost()
{
    hostAnswers = HostAnswers{};
    hostAnswers.time.tempo = 120.0;
    hostAnswers.time.sampleRate = 48000.0;
    hostAnswers.time.timeSigNumerator = 4;
    hostAnswers.time.timeSigDenominator = 4;
    clearCalls();
}

vst2::HostCallback hostCallback()
{
    return &fakeHost;
}

namespace
{
std::mutex libraryLock;
void* libraryHandle = nullptr;
bool libraryOpened = false;
} // namespace

EntryFunction QuillonLibrary::entry(const char* name)
{
    std::lock_guard<std::mutex> lock(libraryLock);
    if (!libraryOpened)
    {
        libraryHandle = dlopen(TS_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        libraryOpened = true;
    }
    if (libraryHandle == nullptr) return nullptr;
    return reinterpret_cast<EntryFunction>(dlsym(libraryHandle, name));
}

void QuillonLibrary::loadPristine()
{
    std::lock_guard<std::mutex> lock(libraryLock);
    if (libraryHandle == nullptr) return;
    if (void* copy = privatelibrary::open(TS_VST2_LIBRARY); copy != nullptr) libraryHandle = copy;
}

LoadedEffect::LoadedEffect() : left(4096), right(4096)
{
    EntryFunction entry = QuillonLibrary::entry();
    if (entry != nullptr) effect_ = entry(hostCallback());
    if (effect_ != nullptr)
    {
        call(vst2::effOpen);
        call(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        call(vst2::effSetBlockSize, 0, 512);
        call(vst2::effMainsChanged, 0, 1);
    }
}

LoadedEffect::~LoadedEffect()
{
    if (effect_ != nullptr) call(vst2::effClose);
}

vst2::IntPtr LoadedEffect::call(int32_t opcode, int32_t index, vst2::IntPtr value, void* ptr,
                                float opt)
{
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

float LoadedEffect::render(int32_t frames)
{
    float peak = 0.0f;
    rendered.clear();
    for (int32_t done = 0; done < frames; done += 512)
    {
        const int32_t n = std::min(512, frames - done);
        float* outs[2] = {left.data(), right.data()};
        effect_->processReplacing(effect_, nullptr, outs, n);
        rendered.insert(rendered.end(), left.begin(), left.begin() + n);
        for (int32_t i = 0; i < n; ++i)
            peak = std::max({peak, std::fabs(left[static_cast<size_t>(i)]),
                             std::fabs(right[static_cast<size_t>(i)])});
    }
    return peak;
}

int32_t LoadedEffect::period() const
{
    constexpr size_t kWindow = 8192;
    constexpr size_t kMaxLag = 2000;
    if (rendered.size() < kWindow + kMaxLag) return 0;
    const float* x = rendered.data() + rendered.size() - kWindow - kMaxLag;
    double energy = 0.0;
    for (size_t i = 0; i < kWindow; ++i) energy += double(x[i]) * x[i];
    if (energy == 0.0) return 0;
    int32_t best = 0;
    double bestScore = -1.0;
    for (size_t lag = 20; lag <= kMaxLag; ++lag)
    {
        double sum = 0.0, other = 0.0;
        for (size_t i = 0; i < kWindow; ++i)
        {
            sum += double(x[i]) * x[i + lag];
            other += double(x[i + lag]) * x[i + lag];
        }
        const double score = sum / std::sqrt(energy * other + 1e-30);
        if (score > bestScore)
        {
            bestScore = score;
            best = static_cast<int32_t>(lag);
        }
    }
    return best;
}

void sendMidi(vst2::AEffect* effect, uint8_t status, uint8_t data1, uint8_t data2,
              int32_t deltaFrames)
{
    VstMidiEvent event{};
    event.type = VstMidiEvent::kMidiType;
    event.byteSize = sizeof event;
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = &event;
    effect->dispatcher(effect, vst2::effProcessEvents, 0, 0, &events, 0.0f);
}

void LoadedEffect::sendMidi(uint8_t status, uint8_t data1, uint8_t data2, int32_t deltaFrames)
{
    vst2test::sendMidi(effect_, status, data1, data2, deltaFrames);
}

float LoadedEffect::notePeak()
{
    render(12000);
    sendMidi(0x90, 60, 100);
    const float peak = render(24000);
    sendMidi(0x80, 60, 0);
    render(96000);
    return peak;
}

std::vector<uint8_t> LoadedEffect::chunk()
{
    void* data = nullptr;
    const auto size = call(vst2::effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr) return {};
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

std::string LoadedEffect::programName()
{
    char text[64] = {};
    call(vst2::effGetProgramName, 0, 0, text);
    return text;
}
} // namespace vst2test
