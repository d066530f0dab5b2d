// The GUI side of the synth object in the VST 2 build: display updates go straight to the editor
// window (which answers for itself while closed); what the VST 3 build sends to its processor
// acts on the one synth object at once or is not needed. Tags and ids arrive in the internal
// numbering and reach the window in the VST 2 numbering. While the synth object is initialised
// inside the plug-in object's constructor there is no editor yet: the operations then do nothing
// and answer -1 (mouse, wheel, tag) or 0 (null for a step row).
#include "formats/vst2/CTavorSorrelVST2.h"

#include "formats/vst2/TavorSorrelEditVST2.h"

#include "gui/editor/EditorTags.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "synth/CTavorSorrel.h"

#include <algorithm>
#include <cmath>

namespace
{
int32_t tagOf(int32_t tag)
{
    return editorTag(tag, TagNumbering::Vst2);
}

constexpr ParamId kFirstStepRow = 232; // the three step rows, in the internal numbering
constexpr int32_t kStepRowLength = 16;
} // namespace

void CTavorSorrelVST2::draw(void* context)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->draw(static_cast<vst2::ERect*>(context));
}

int32_t CTavorSorrelVST2::onMouse(int32_t x, int32_t y, int32_t)
{
    TavorSorrelEditVST2* e = vst2Editor();
    return e != nullptr ? e->onMouse(x, y) : -1;
}

int32_t CTavorSorrelVST2::onWheel(float distance)
{
    TavorSorrelEditVST2* e = vst2Editor();
    if (e == nullptr) return -1;
    return std::isfinite(distance) && e->onWheel(distance) ? 1 : 0;
}

int32_t CTavorSorrelVST2::findTagAt(int32_t x, int32_t y)
{
    TavorSorrelEditVST2* e = vst2Editor();
    return e != nullptr ? e->window()->findTagAt(x, y) : -1;
}

void CTavorSorrelVST2::showParameterValue(int32_t tag, float value)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->setParameter(tagOf(tag), value);
}

void CTavorSorrelVST2::set2DPadPointValue(int32_t point, int32_t axis, float value)
{
    if (TavorSorrelEditVST2* e = vst2Editor())
        e->window()->set2DPadPointValue(point, axis, value >= 0.5f ? 1 : 0);
}

void CTavorSorrelVST2::set2DPadFlags(float trajectorySwitch, float unused)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->set2DPadFlags(trajectorySwitch, unused);
}

void CTavorSorrelVST2::set2DPadMode(int32_t mode)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->set2DPadMode(mode);
}

void CTavorSorrelVST2::set2DPadPoint(int32_t point, float x, float y)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->set2DPadPoint(point, x, y);
}

void CTavorSorrelVST2::set2DPadPointState(int32_t point, int32_t state)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->set2DPadPointState(point, state);
}

void CTavorSorrelVST2::set2DPadTrajectory(int32_t point, float* x, float* y, int32_t count)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->set2DPadTrajectory(point, x, y, count);
}

void CTavorSorrelVST2::showMidiAssignPanel(int32_t on, int32_t learnTarget)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->showMidiAssignPanel(on, learnTarget);
}

void CTavorSorrelVST2::redraw()
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->redraw();
}

int32_t CTavorSorrelVST2::sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel,
                                            int32_t pedal, int32_t)
{
    synth_->handleNoteEvent(key, velocity, channel, pedal);
    return 1;
}

void CTavorSorrelVST2::updatePresetMenuActions(int32_t flag)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->updatePresetMenuActions(flag);
}

int32_t CTavorSorrelVST2::takeRefreshRequest()
{
    TavorSorrelEditVST2* e = vst2Editor();
    return e != nullptr ? e->window()->takeRefreshRequest() : 0;
}

void CTavorSorrelVST2::showValuePopup(int32_t tag, int32_t withName, int32_t keep)
{
    if (TavorSorrelEditVST2* e = vst2Editor())
        e->window()->showValuePopup(tag < 0 ? tag : tagOf(tag), withName, keep);
}

void CTavorSorrelVST2::refreshPresetMenus()
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->refreshPresetMenus();
}

int32_t CTavorSorrelVST2::isPresetBrowserOpen()
{
    TavorSorrelEditVST2* e = vst2Editor();
    return e != nullptr ? e->window()->isPresetBrowserOpen() : 0;
}

int32_t CTavorSorrelVST2::isOverlayOpen()
{
    TavorSorrelEditVST2* e = vst2Editor();
    return e != nullptr ? e->window()->isOverlayOpen() : 0;
}

void CTavorSorrelVST2::refreshPresetInfoPanel(int32_t index)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->refreshPresetInfoPanel(index);
}

void CTavorSorrelVST2::setShown(int32_t tag, int32_t shown)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->setShown(tagOf(tag), shown);
}

void CTavorSorrelVST2::selectLook(int32_t tag, int32_t look)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->selectLook(tagOf(tag), look);
}

void CTavorSorrelVST2::refreshPresetBrowser(int32_t list)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->refreshPresetBrowser(list);
}

void CTavorSorrelVST2::showTrappePanel(float open)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->showTrappePanel(open);
}

void CTavorSorrelVST2::showGrillePanel(float page)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->showGrillePanel(page);
}

void CTavorSorrelVST2::showLineControls(int32_t line, int32_t off)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->showLineControls(line, off);
}

void CTavorSorrelVST2::updateRouteMenu(ParamId routeId, const int32_t states[5])
{
    TavorSorrelEditVST2* e = vst2Editor();
    if (e == nullptr || states == nullptr) return;
    e->window()->updateRouteMenu(tagOf(routeId), states[0], states[1], states[2], states[3],
                                 states[4]);
}

void CTavorSorrelVST2::setKeyState(int32_t tag, int32_t key, int32_t state)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->setKeyState(tagOf(tag), key, state);
}

void CTavorSorrelVST2::invalidateKeyboard()
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->invalidateKeyboard();
}

float* CTavorSorrelVST2::getArpStepValues(int32_t row)
{
    TavorSorrelEditVST2* e = vst2Editor();
    return e != nullptr ? e->window()->getArpStepValues(row) : nullptr;
}

void CTavorSorrelVST2::setArpStepValues(const float* values, int32_t count, int32_t row)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->setArpStepValues(values, count, row);
}

void CTavorSorrelVST2::setArpCurrentStep(int32_t step)
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->setArpCurrentStep(step);
}

void CTavorSorrelVST2::sendArpStepValues(ParamId id, const float* values)
{
    if (values == nullptr || id < kFirstStepRow || id > kFirstStepRow + 2) return;
    // The values may be the very row they are copied into.
    float row[kStepRowLength];
    std::copy(values, values + kStepRowLength, row);
    synth_->setArpStepValues(id, row);
}

void CTavorSorrelVST2::getChordSequenceText(char* out)
{
    if (TavorSorrelEditVST2* e = vst2Editor(); e != nullptr && out != nullptr)
        e->window()->getChordSequenceText(out);
}

void CTavorSorrelVST2::showPresetFolderError()
{
    if (TavorSorrelEditVST2* e = vst2Editor()) e->window()->showPresetFolderError();
}

void CTavorSorrelVST2::updateHostDisplay()
{
    updateDisplay();
}
