// HostPlayers: each built plug-in, Quillon.so and Marlow.vst3, driven as a host drives it while it
// plays a song: MIDI sent with the next block (notes, bank select and program change), blocks of
// 512 frames at 48 kHz, the host's idle steps beside the audio in real time, the program name the
// host shows, and the state the host saves and restores with a project. Offline (an export), the
// host tells Quillon by its process level and Marlow by the block's process mode; a host may also
// render as fast as it goes without saying so (Quillon at process level 0 or 2, Marlow at
// kRealtime), or pace its blocks by the wall clock as an audio device does (Pacer). Marlow may be
// its audio processor alone, as a host that drives only that.
#pragma once

#include "formats/vst3/MarlowIds.h"
#include "formats/vst3/Messages.h"
#include "support/vst2/FakeVst2Host.h"
#include "support/vst3/Vst3TestHost.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace hostplayers
{
constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 512;

inline int blocksOf(double seconds)
{
    return static_cast<int>(seconds * kRate / kBlock + 0.5);
}

// Bank select and program change as a VST 2 host sends them: three MIDI messages.
inline void sendProgramChange(vst2test::LoadedEffect& fx, int group, int subGroup, int program)
{
    fx.sendMidi(0xB0, 0, static_cast<uint8_t>(group));
    fx.sendMidi(0xB0, 32, static_cast<uint8_t>(subGroup));
    fx.sendMidi(0xC0, static_cast<uint8_t>(program), 0);
}

// ... and as a VST 3 host sends them: the three parameters in one block.
inline void addProgramChange(vst3test::ParamChanges& changes, int group, int subGroup, int program)
{
    const auto step = [](int n)
    { return static_cast<Steinberg::Vst::ParamValue>(n) / marlow::kMidiDataSteps; };
    changes.add(marlow::kBankSelectMsbParam, 0, step(group));
    changes.add(marlow::kBankSelectLsbParam, 0, step(subGroup));
    changes.add(marlow::kProgramParam, 0, step(program));
}

// Walks the places a program change can choose, in MIDI's order: each group's first program,
// then each sub-group's, then the programs after it, each list ending at the first place where
// `holds(group, subGroup, program)` says no new preset is found.
template <class Holds>
void walkPlaces(Holds&& holds)
{
    for (int group = 0; group < 128 && holds(group, 0, 0); ++group)
        for (int subGroup = 0; subGroup < 128 && (subGroup == 0 || holds(group, subGroup, 0));
             ++subGroup)
            for (int program = 1; program < 128 && holds(group, subGroup, program); ++program)
            {
            }
}

// Holds a host's blocks back to the wall clock, as an audio device does: each block is asked for
// no sooner than the audio before it takes to play.
class Pacer
{
public:
    void block()
    {
        if (frames_ == 0) start_ = std::chrono::steady_clock::now();
        frames_ += kBlock;
        const auto due = start_ + std::chrono::microseconds(static_cast<int64_t>(
                                      static_cast<double>(frames_) * 1e6 / kRate));
        std::this_thread::sleep_until(due);
    }

private:
    std::chrono::steady_clock::time_point start_;
    int64_t frames_ = 0;
};

// A plug-in as a host drives it. The MIDI a call sends goes with the next block, at frame
// `offset` of it.
class Player
{
public:
    virtual ~Player() = default;
    virtual void selectProgram(int group, int subGroup, int program) = 0;
    virtual void note(int key, int velocity, int offset = 0) = 0;
    // A MIDI controller (the sustain pedal is 64) with the next block, as the host delivers it.
    virtual void controller(int cc, int value) = 0;
    // One block (of up to 4096 frames); the mono mix is appended to `out`.
    virtual void block(std::vector<float>& out, int32_t frames = kBlock) = 0;
    // A real-time host's idle step, at most one per 50 ms of its clock.
    virtual void idle() = 0;
    virtual std::string programName() = 0;
    // The state the host saves with its project, and its restore (as a host reopens one).
    virtual std::vector<uint8_t> state() = 0;
    virtual bool restore(const std::vector<uint8_t>& state) = 0;
    // The restore a host thread makes while blocks run: the processing side's alone.
    virtual bool restoreProcessing(const std::vector<uint8_t>& state) { return restore(state); }
    // The host stops processing and deactivates the plug-in, sets its sample rate (the same one,
    // or `rate`) `gapMs` later, and activates it again, as a host does at an export's end.
    virtual void reactivate(int gapMs, double rate = kRate) = 0;
};

class QuillonPlayer final : public Player
{
public:
    explicit QuillonPlayer(bool offline)
        : QuillonPlayer(offline ? vst2::kVstProcessLevelOffline : vst2::IntPtr{2})
    {
    }
    // The process level the host answers: 0 (not supported), 2 (real time), 4 (offline).
    explicit QuillonPlayer(vst2::IntPtr processLevel)
    {
        vst2test::answers().time.tempo = 120.0;
        vst2test::answers().time.sampleRate = kRate;
        vst2test::answers().time.flags = vst2::kVstTempoValid;
        vst2test::answers().processLevel = processLevel;
    }
    ~QuillonPlayer() override { vst2test::answers().processLevel = 0; }
    void selectProgram(int group, int subGroup, int program) override
    {
        sendProgramChange(fx_, group, subGroup, program);
    }
    void note(int key, int velocity, int offset = 0) override
    {
        fx_.sendMidi(velocity > 0 ? 0x90 : 0x80, static_cast<uint8_t>(key),
                     static_cast<uint8_t>(velocity), offset);
    }
    void controller(int cc, int value) override
    {
        fx_.sendMidi(0xB0, static_cast<uint8_t>(cc), static_cast<uint8_t>(value));
    }
    void block(std::vector<float>& out, int32_t frames = kBlock) override
    {
        float* outs[2] = {fx_.left.data(), fx_.right.data()};
        fx_.effect()->processReplacing(fx_.effect(), nullptr, outs, frames);
        for (int32_t i = 0; i < frames; ++i) out.push_back(0.5f * (fx_.left[i] + fx_.right[i]));
    }
    void idle() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(55));
        fx_.call(vst2::effIdle);
    }
    std::string programName() override { return fx_.programName(); }
    std::vector<uint8_t> state() override { return fx_.chunk(); }
    // An empty state is a host's chunk of no byte (at an address all the same).
    bool restore(const std::vector<uint8_t>& state) override
    {
        std::vector<uint8_t> copy = state;
        copy.push_back(0);
        return fx_.call(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(state.size()),
                        copy.data()) == 1;
    }
    void reactivate(int gapMs, double rate = kRate) override
    {
        fx_.call(vst2::effStopProcess);
        fx_.call(vst2::effMainsChanged, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        vst2test::answers().time.sampleRate = rate;
        fx_.call(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        fx_.call(vst2::effMainsChanged, 0, 1);
        fx_.call(vst2::effStartProcess);
    }
    vst2test::LoadedEffect& effect() { return fx_; }

private:
    vst2test::LoadedEffect fx_;
};

class MarlowPlayer final : public Player
{
public:
    explicit MarlowPlayer(bool offline,
                          vst3test::PluginPair::Wiring wiring = vst3test::PluginPair::Wiring::Pair)
        : pair_(kRate, 8192, true, nullptr, wiring)
    {
        pair_.processMode = offline ? Steinberg::Vst::kOffline : Steinberg::Vst::kRealtime;
    }
    void selectProgram(int group, int subGroup, int program) override
    {
        addProgramChange(changes_, group, subGroup, program);
    }
    void note(int key, int velocity, int offset = 0) override
    {
        if (velocity > 0)
            events_.noteOn(offset, static_cast<Steinberg::int16>(key), velocity / 127.0f);
        else
            events_.noteOff(offset, static_cast<Steinberg::int16>(key));
    }
    // Through the controller's MIDI mapping, as a VST 3 host turns a controller into the
    // parameter the plug-in maps it to.
    void controller(int cc, int value) override
    {
        Steinberg::FUnknownPtr<Steinberg::Vst::IMidiMapping> mapping(pair_.controller);
        Steinberg::Vst::ParamID id = 0;
        if (mapping &&
            mapping->getMidiControllerAssignment(0, 0, static_cast<Steinberg::Vst::CtrlNumber>(cc),
                                                 id) == Steinberg::kResultOk)
            changes_.add(id, 0, value / 127.0);
    }
    void block(std::vector<float>& out, int32_t frames = kBlock) override
    {
        pair_.process(frames, &events_, &changes_);
        events_.events.clear();
        changes_ = vst3test::ParamChanges{};
        for (int32_t i = 0; i < frames; ++i) out.push_back(0.5f * (pair_.left[i] + pair_.right[i]));
    }
    // Without a run loop the processor takes its idle step from the controller's idle message
    // (a processor alone gets none).
    void idle() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (pair_.processorPoint == nullptr) return;
        auto message = vst3test::makeMessage(marlow::msg::kIdle);
        message->getAttributes()->setInt(marlow::msg::kIdle, 0);
        pair_.processorPoint->notify(message);
    }
    std::string programName() override { return pair_.valueText(marlow::kProgramParam); }
    std::vector<uint8_t> state() override { return pair_.state(); }
    // Both halves, as a host reopens a project: the processor's state, then the controller's.
    bool restore(const std::vector<uint8_t>& state) override
    {
        auto stream = Steinberg::owned(new Steinberg::MemoryStream());
        stream->write(const_cast<uint8_t*>(state.data()),
                      static_cast<Steinberg::int32>(state.size()), nullptr);
        stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        const bool processor = pair_.component->setState(stream) == Steinberg::kResultOk;
        if (pair_.controller == nullptr || processingOnly_) return processor;
        stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        const bool controller = pair_.controller->setComponentState(stream) == Steinberg::kResultOk;
        return processor && controller;
    }
    bool restoreProcessing(const std::vector<uint8_t>& state) override
    {
        processingOnly_ = true;
        const bool restored = restore(state);
        processingOnly_ = false;
        return restored;
    }
    void reactivate(int gapMs, double rate = kRate) override
    {
        pair_.processor->setProcessing(false);
        pair_.component->setActive(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32,
                                           8192, rate};
        pair_.processor->setupProcessing(setup);
        pair_.component->setActive(true);
        pair_.processor->setProcessing(true);
    }
    bool ok() const { return pair_.ok(); }

private:
    bool processingOnly_ = false;
    vst3test::PluginPair pair_;
    vst3test::EventList events_;
    vst3test::ParamChanges changes_;
};
// A host's user-interface thread beside its audio thread: it reads the program name the host shows
// every millisecond and keeps how far the audio thread had rendered when it first read `name`
// (0 until then). A program change is in place once its name shows: the fade to the new sound
// begins with the blocks after it. The audio thread tells how far it got after each block. A
// busy machine that holds this thread back only makes it read the name later.
class NameWatcher
{
public:
    NameWatcher(Player& player, std::string name, std::size_t frames)
        : player_(player), name_(std::move(name)), frames_(frames), thread_([this] { run(); })
    {
    }
    ~NameWatcher()
    {
        stop_.store(true);
        thread_.join();
    }
    NameWatcher(const NameWatcher&) = delete;
    NameWatcher& operator=(const NameWatcher&) = delete;
    void rendered(std::size_t frames) { frames_.store(frames); }
    std::size_t shownAt() const { return shownAt_.load(); }

private:
    void run()
    {
        while (!stop_.load() && shownAt_.load() == 0)
        {
            // How far the audio got once the name was read: never before the name showed.
            if (player_.programName() == name_)
                shownAt_.store(std::max<std::size_t>(frames_.load(), 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    Player& player_;
    const std::string name_;
    std::atomic<std::size_t> frames_;
    std::atomic<std::size_t> shownAt_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The name a host shows for a place of a program change, found by an offline render of Quillon.so,
// where the change is in place with its block.
inline std::string programNameAt(int group, int subGroup, int program)
{
    QuillonPlayer p(true);
    std::vector<float> x;
    p.selectProgram(group, subGroup, program);
    p.block(x);
    return p.programName();
}
} // namespace hostplayers
