// CReceptionMiseAJourComposant: the surface through which updates from the plug-in side reach a
// control: a new value, menu marks, a look, showing or hiding, a key state, and the hit-test and
// geometry questions of the GUI builder. Every own control derives from it beside its toolkit
// base. The builder holds receivers without owning them; the control's container owns the control.
//
// Operations a control does not override do nothing, or answer -1 or null. An update taken
// through this interface is never reported back to the listener or the plug-in.
#pragma once

#include <cstdint>

class CBitmap;

class CReceptionMiseAJourComposant
{
public:
    virtual ~CReceptionMiseAJourComposant() = default;

    virtual void updateValue(int32_t tag, float value) = 0;
    virtual void selectSubEntry(int32_t tag, float entry, float subEntry);
    virtual void selectEntryPath(int32_t tag, float entry, float subEntry, float subSubEntry);
    virtual void enableEntry(float entry, int32_t enabled);
    virtual void selectLook(int32_t tag, int32_t look);
    virtual void setShown(int32_t tag, int32_t shown);
    virtual void setKeyState(int32_t tag, int32_t key, int32_t state);
    virtual void setAuxState(int32_t tag, int32_t first, int32_t second);
    virtual int32_t findTagAt(int32_t x, int32_t y);
    virtual CBitmap* getLookBitmap();
    virtual int32_t getReceiverTag();
    virtual const char* getEntryText(int32_t index);
    virtual void enableMouse(int32_t tag, int32_t enabled);
    virtual void getGeometryAt(int32_t tag, int32_t x, int32_t y, int32_t& a, int32_t& b,
                               int32_t& c, int32_t& d);
};
