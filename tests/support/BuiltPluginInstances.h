// BuiltPluginInstances: one instance of each built plug-in, Quillon.so and Marlow.vst3, loaded as
// a host loads them, behind one face for the musician's walks: the editor functions (the ones the
// editor window calls), the idle the open editor gives, a controller moved as the host hands it
// on, the state a host saves and restores, a held note's peak, and how often the host was told
// that its project changed.
#pragma once

#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"
#include "formats/vst3/TavorSorrelEditorView.h"

#include "support/PlayingMemory.h"
#include "support/vst2/FakeVst2Host.h"
#include "support/vst3/Vst3TestHost.h"

#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "synth/StateChunk.h"

#include "pluginterfaces/vst/ivstmidilearn.h"
#include "public.sdk/source/common/memorystream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace builtplugins
{
struct Instance
{
    virtual ~Instance() = default;
    virtual CTavorSorrelFonctions& editor() = 0;
    // The editor window's idle tick, as the host gives it to the open editor.
    virtual void tick() = 0;
    // How long the plug-in's housekeeping, which carries its notices to the host, may wait
    // between two steps (Quillon's runs at most every 50 ms).
    virtual int32_t housekeepingIntervalMs() const = 0;
    // A controller moved on the MIDI keyboard, as the host hands it on.
    virtual void move(int32_t cc, int32_t value) = 0;
    // How often the host was told that its project changed.
    virtual int32_t told() = 0;
    // The value that plays (as the plug-in's state holds it), and the one the editor shows.
    float played(ParamId id)
    {
        return playing([id](const PresetMemory& m) { return ParamTable::storedValue(m, id); });
    }
    // What `read` takes from the memory that plays; -1 without a state.
    float playing(const std::function<float(const PresetMemory&)>& read)
    {
        return playingmemory::read(state(), read);
    }
    float shown(ParamId id)
    {
        tick();
        return editor().getParameter(id);
    }
    // The peak of a held note.
    virtual float notePeak() = 0;
    virtual std::vector<uint8_t> state() = 0;
    // Restores a state as the host reopens a project (the restored sound has faded in after it).
    virtual bool restore(const std::vector<uint8_t>& state) = 0;
};

// Quillon.so through the VST 2 host; the editor functions are its editor object's.
struct QuillonInstance : Instance
{
    QuillonInstance() { vst2test::resetHost(); }
    CTavorSorrelFonctions& editor() override
    {
        auto* plugin =
            static_cast<CTavorSorrelVST2*>(static_cast<AudioEffect*>(fx.effect()->object));
        return *plugin->vst2Editor();
    }
    // The host's editor idle (which keeps the plug-in's own idle thread quiet), then the tick the
    // open editor window gives the plug-in.
    void tick() override
    {
        fx.call(vst2::effEditIdle);
        editor().idleTick();
    }
    int32_t housekeepingIntervalMs() const override { return 60; }
    void move(int32_t cc, int32_t value) override
    {
        fx.sendMidi(0xB0, static_cast<uint8_t>(cc), static_cast<uint8_t>(value));
        fx.render(64);
        // A block kept out of the memories (a housekeeping step held them) leaves its stores to
        // the next one, as a host's next block takes them.
        fx.render(64);
    }
    int32_t told() override { return vst2test::countCalls(vst2::audioMasterUpdateDisplay); }
    float notePeak() override { return fx.notePeak(); }
    std::vector<uint8_t> state() override { return fx.chunk(); }
    bool restore(const std::vector<uint8_t>& s) override
    {
        std::vector<uint8_t> copy = s;
        const bool taken =
            fx.call(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(copy.size()), copy.data()) == 1;
        // The host shows the restored program's name.
        static_cast<void>(fx.programName());
        fx.render(24000); // the restored sound fades in
        return taken;
    }

    vst2test::LoadedEffect fx;
};

// Marlow.vst3: processor and controller connected as a host connects them, with the editor view.
struct MarlowInstance : Instance
{
    MarlowInstance() { view = Steinberg::owned(pair.controller->createView("editor")); }
    CTavorSorrelFonctions& editor() override
    {
        return *static_cast<TavorSorrelEditorView*>(view.get());
    }
    void tick() override { editor().idleTick(); }
    int32_t housekeepingIntervalMs() const override { return 0; }
    void move(int32_t cc, int32_t value) override
    {
        using namespace Steinberg::Vst;
        // As a host with live MIDI input: its learn call, then its mapping of the controller.
        Steinberg::FUnknownPtr<IMidiLearn> learn(pair.controller);
        Steinberg::FUnknownPtr<IMidiMapping> mapping(pair.controller);
        if (learn) learn->onLiveMIDIControllerInput(0, 0, static_cast<CtrlNumber>(cc));
        ParamID id = 0;
        if (!mapping || mapping->getMidiControllerAssignment(0, 0, static_cast<CtrlNumber>(cc),
                                                             id) != Steinberg::kResultTrue)
            return;
        vst3test::ParamChanges changes;
        changes.add(id, 0, value / 127.0);
        pair.process(64, nullptr, &changes);
        pair.process(64); // the next block, which takes the stores of one kept out
    }
    int32_t told() override { return pair.handler.dirtied.load(); }
    float notePeak() override { return pair.notePeak(); }
    std::vector<uint8_t> state() override { return pair.state(); }
    bool restore(const std::vector<uint8_t>& s) override
    {
        auto stream = Steinberg::owned(new Steinberg::MemoryStream());
        stream->write(const_cast<uint8_t*>(s.data()), static_cast<Steinberg::int32>(s.size()),
                      nullptr);
        stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        const bool processor = pair.component->setState(stream) == Steinberg::kResultOk;
        stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        const bool controller = pair.controller->setComponentState(stream) == Steinberg::kResultOk;
        pair.renderPeak(24000, 480);
        return processor && controller;
    }

    vst3test::PluginPair pair;
    Steinberg::IPtr<Steinberg::IPlugView> view;
};

struct Plugin
{
    const char* name;
    std::function<std::unique_ptr<Instance>()> open;
    // Whose host maps a controller to one parameter (Marlow), where Quillon decodes MIDI itself.
    bool hostMapped;
};

// Both plug-ins, Quillon first.
inline std::vector<Plugin> bothPlugins()
{
    return {{"Quillon", [] { return std::make_unique<QuillonInstance>(); }, false},
            {"Marlow", [] { return std::make_unique<MarlowInstance>(); }, true}};
}
} // namespace builtplugins
