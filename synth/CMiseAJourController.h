// CMiseAJourController: how the synth object reaches the processor side of its plug-in binding.
//
// Each plug-in binding implements it and hands it to CTavorSorrel::initialize; a null pointer
// means the object has no processor side (the VST 3 controller's). The synth object calls the
// route notices from its idle handler on the user-interface thread, never from the audio thread,
// and the time information from block processing.
#pragma once

#include <cstdint>

struct VstTimeInfo;

class CMiseAJourController
{
public:
    virtual ~CMiseAJourController() = default;

    // Echo of a played key to the GUI side.
    virtual void setKeyState(int32_t tag, int32_t key, int32_t state) = 0;
    virtual void invalidateKeyboard() = 0;
    // The route values of reverb, phaser, delay, equaliser and resonator.
    virtual void sendEffectRoutes(int32_t reverb, int32_t phaser, int32_t delay, int32_t equaliser,
                                  int32_t resonator) = 0;
    // The 25 entry states of the five route menus.
    virtual void sendRouteMenus(const int32_t states[25]) = 0;
    // The host's time information, or null.
    virtual const VstTimeInfo* getTimeInfo(int32_t filter) = 0;
    // Only the VST 2 binding forwards it to the host.
    virtual void sendHostVendorNotification(bool on, int32_t codeIndex) = 0;
};
