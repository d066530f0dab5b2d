// EffectsChain: the routed effects after the voice mix: delay, phaser, resonator, equaliser and
// reverb, each taking its input from the bus its route selects (the voice mix, another effect's
// bus, or nothing), and each writing its own bus, which reaches the output unless another effect
// takes it.
//
// Driven by the engine: bind once after the engine has allocated its buffers (the modules stay
// members of the engine, whose setters configure them directly), setRoute between blocks, and
// process once per internal block after the voice mix (and the ring modulator and chorus) has
// been written into the mix buffers, with the switches the engine's setters keep. The chain holds
// the routes, the buses' routed state, the resonator's gain glide and what runs of the resonator
// and the equaliser, so that a part that stops is reset once and starts again from rest.
#pragma once

#include <cstdint>

class CDelay;
class CPhaser;
class CReverb;
class CResonatorBand;
class CMatchedFilter;

// The input of each routed effect.
enum EffectRoute : int32_t
{
    kRouteOff = 0,
    kRouteMainOut = 1,
    kRoutePhaser = 2,
    kRouteDelay = 3,
    kRouteReverb = 4,
    kRouteEqualiser = 5,
    kRouteResonator = 6,
};

class EffectsChain
{
public:
    static constexpr int32_t kBuses = 5;
    static constexpr int32_t kResonatorFilters = 12;

    // The engine's effect modules and the buffers of one block the chain works in.
    struct Parts
    {
        CDelay* delay = nullptr;
        CPhaser* phaser = nullptr;
        CReverb* reverb = nullptr;
        CResonatorBand* resonatorBands = nullptr; // kResonatorFilters
        CMatchedFilter* equaliser = nullptr;      // band 0 L, band 0 R, band 1 L, band 1 R
        float* mixLeft = nullptr;
        float* mixRight = nullptr;
        float* scratchA = nullptr;
        float* scratchB = nullptr;
        float* busLeft[kBuses] = {}; // reverb, phaser, delay, equaliser, resonator
        float* busRight[kBuses] = {};
    };

    // What the engine's setters switched on, read once per block.
    struct Switches
    {
        int32_t bypass = 0;
        int32_t delayOn = 0;
        int32_t phaserOn = 0;
        int32_t reverbOn = 0;
        int32_t equaliserOn = 0;
        int32_t bandOn[2] = {0, 0};
        int32_t resonatorOn = 0;
        int32_t resonatorSecondStage = 0;
        float resonatorGlide = 0.0f;
    };

    // Takes the parts and puts the routes, the running state and the resonator gain back to
    // their start values. Parts with null buffers detach the chain (process must not run).
    void bind(const Parts& parts);
    // effect and route are EffectRoute codes; any other effect is ignored.
    void setRoute(int32_t effect, int32_t route);
    int32_t route(int32_t effect) const;
    // A delay switched off while it still sounds is emptied once its fade-out has ended.
    void requestDelayReset() { delayResetPending_ = 1; }

    // One internal block: left (and right, or null for mono) receive the chain's output.
    void process(const Switches& on, float* left, float* right, int32_t block);

    const float* bus(int32_t effect, int32_t channel) const;
    float resonatorGain() const { return resonatorGain_; }
    int32_t resonatorRunning() const { return resonatorRunning_; }
    int32_t bandRunning(int32_t band) const
    {
        return band == 0 || band == 1 ? bandRunning_[band] : 0;
    }

    // Whether the routes (as EffectRoute codes) feed an effect back into itself.
    static int32_t checkEffectRoutes(int32_t phaser, int32_t delay, int32_t equaliser,
                                     int32_t reverb, int32_t resonator);
    static int32_t checkRouteLoop(int32_t startRoute, int32_t route1, int32_t route2,
                                  int32_t route3, int32_t route4, int32_t startCode, int32_t code1,
                                  int32_t code2, int32_t code3, int32_t code4);

private:
    // The block being processed: each bus's input, whether each bus reaches the output, and
    // which of the effects with an on switch of their own take part.
    struct Block
    {
        const Switches* on = nullptr;
        float* left = nullptr;
        float* right = nullptr;
        int32_t length = 0;
        const float* inLeft[kBuses] = {};
        const float* inRight[kBuses] = {};
        bool busToOutput[kBuses] = {true, true, true, true, true};
        bool equaliserActive = false;
        bool reverbActive = false;
        bool resonatorActive = false;
    };
    // One effect's step: runs it into its bus and answers whether that bus sends.
    using Step = bool (EffectsChain::*)(Block&);

    bool selectInputs(Block& b);
    bool runDelay(Block& b);
    bool runPhaser(Block& b);
    bool runResonator(Block& b);
    bool runEqualiser(Block& b);
    bool runReverb(Block& b);
    // An effect that does not run passes its input through to its bus.
    void passThrough(Block& b, int32_t bus) const;
    void processResonator(const Switches& on, const float* inL, const float* inR, float* outL,
                          float* outR, int32_t n);
    void stopResonator();
    void stopBand(int32_t band);

    Parts parts_;
    int32_t reverbRoute_ = kRouteEqualiser;
    int32_t phaserRoute_ = kRouteDelay;
    int32_t delayRoute_ = kRouteMainOut;
    int32_t resonatorRoute_ = kRouteMainOut;
    int32_t equaliserRoute_ = kRoutePhaser;
    int32_t routed_[kBuses] = {0, 0, 0, 0, 0}; // phaser, delay, equaliser, reverb, resonator
    float resonatorGain_ = 0.0f;
    int32_t resonatorRunning_ = 0;
    int32_t bandRunning_[2] = {0, 0};
    int32_t delayResetPending_ = 0;
};
