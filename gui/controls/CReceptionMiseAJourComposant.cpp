#include "gui/controls/CReceptionMiseAJourComposant.h"

void CReceptionMiseAJourComposant::selectSubEntry(int32_t, float, float) {}
void CReceptionMiseAJourComposant::selectEntryPath(int32_t, float, float, float) {}
void CReceptionMiseAJourComposant::enableEntry(float, int32_t) {}
void CReceptionMiseAJourComposant::selectLook(int32_t, int32_t) {}
void CReceptionMiseAJourComposant::setShown(int32_t, int32_t) {}
void CReceptionMiseAJourComposant::setKeyState(int32_t, int32_t, int32_t) {}
void CReceptionMiseAJourComposant::setAuxState(int32_t, int32_t, int32_t) {}

int32_t CReceptionMiseAJourComposant::findTagAt(int32_t, int32_t)
{
    return -1;
}

CBitmap* CReceptionMiseAJourComposant::getLookBitmap()
{
    return nullptr;
}

int32_t CReceptionMiseAJourComposant::getReceiverTag()
{
    return -1;
}

const char* CReceptionMiseAJourComposant::getEntryText(int32_t)
{
    return nullptr;
}

void CReceptionMiseAJourComposant::enableMouse(int32_t, int32_t) {}

void CReceptionMiseAJourComposant::getGeometryAt(int32_t, int32_t, int32_t, int32_t& a, int32_t& b,
                                                 int32_t& c, int32_t& d)
{
    a = b = c = d = -1;
}
