#include <cstring>

#include "gui/editor/TavorSorrelEdit.h"

void TavorSorrelEdit::idle() {}
void TavorSorrelEdit::setParameter(int32_t, float) {}
void TavorSorrelEdit::setKeyState(int32_t, int32_t, int32_t) {}
int32_t TavorSorrelEdit::findTagAt(int32_t, int32_t)
{
    return -1;
}
int32_t TavorSorrelEdit::getTagOfView(CView*, int32_t, int32_t)
{
    return -1;
}
int32_t TavorSorrelEdit::takeRefreshRequest()
{
    const int32_t request = refreshRequest_;
    refreshRequest_ = 0;
    return request;
}
void TavorSorrelEdit::getChordSequenceText(char* out) const
{
    if (isOpen_ != 0) std::memcpy(out, chordText_, sizeof(chordText_));
}
void TavorSorrelEdit::showGrillePanel(float) {}
void TavorSorrelEdit::showGrillePage(float) {}
void TavorSorrelEdit::showTrappePanel(float) {}
void TavorSorrelEdit::showLineControls(int32_t, int32_t) {}
void TavorSorrelEdit::updateRouteMenu(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void TavorSorrelEdit::set2DPadMode(int32_t) {}
void TavorSorrelEdit::set2DPadFlags(float, float) {}
void TavorSorrelEdit::set2DPadPointState(int32_t, int32_t) {}
void TavorSorrelEdit::set2DPadPointValue(int32_t, int32_t, int32_t) {}
void TavorSorrelEdit::set2DPadPoint(int32_t, float, float) {}
void TavorSorrelEdit::set2DPadTrajectory(int32_t, const float*, const float*, int32_t) {}
float* TavorSorrelEdit::getArpStepValues(int32_t)
{
    return nullptr;
}
void TavorSorrelEdit::setArpStepValues(const float*, int32_t, int32_t) {}
void TavorSorrelEdit::setArpCurrentStep(int32_t) {}
void TavorSorrelEdit::showMidiAssignPanel(int32_t, int32_t) {}
void TavorSorrelEdit::showPresetFolderError() {}
void TavorSorrelEdit::showValuePopup(int32_t, int32_t, int32_t) {}
bool TavorSorrelEdit::hasHoverPopup(int32_t, TagNumbering)
{
    return false;
}
bool TavorSorrelEdit::pointInView(const CPoint&, int32_t*, int32_t*, CView*)
{
    return false;
}
