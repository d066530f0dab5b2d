// EditorUpdateBridge: each update is the editor window's own operation.
#include "gui/editor/EditorUpdateBridge.h"

#include "gui/editor/TavorSorrelEdit.h"
#include "params/ParamIds.h"
#include "params/PresetMemory.h"

bool EditorUpdateBridge::isStepRow(ParamId id)
{
    static_assert(kStepRowLength * 3 == PresetMemory::kStepRowWords);
    return id >= pid::kStepRowExt1 && id <= pid::kStepRowMute;
}

int32_t EditorUpdateBridge::findTagAt(int32_t x, int32_t y)
{
    TavorSorrelEdit* e = updatedEditor();
    return e != nullptr ? e->findTagAt(x, y) : -1;
}

void EditorUpdateBridge::showParameterValue(int32_t tag, float value)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->setParameter(tag, value);
}

void EditorUpdateBridge::set2DPadPointValue(int32_t point, int32_t axis, float value)
{
    if (TavorSorrelEdit* e = updatedEditor())
        e->set2DPadPointValue(point, axis, value >= 0.5f ? 1 : 0);
}

void EditorUpdateBridge::set2DPadFlags(float trajectorySwitch, float unused)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->set2DPadFlags(trajectorySwitch, unused);
}

void EditorUpdateBridge::set2DPadMode(int32_t mode)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->set2DPadMode(mode);
}

void EditorUpdateBridge::set2DPadPoint(int32_t point, float x, float y)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->set2DPadPoint(point, x, y);
}

void EditorUpdateBridge::set2DPadPointState(int32_t point, int32_t state)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->set2DPadPointState(point, state);
}

void EditorUpdateBridge::set2DPadTrajectory(int32_t point, float* x, float* y, int32_t count)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->set2DPadTrajectory(point, x, y, count);
}

void EditorUpdateBridge::showMidiAssignPanel(int32_t on, int32_t learnTarget)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->showMidiAssignPanel(on, learnTarget);
}

void EditorUpdateBridge::redraw()
{
    if (TavorSorrelEdit* e = updatedEditor()) e->redraw();
}

void EditorUpdateBridge::updatePresetMenuActions(int32_t flag)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->updatePresetMenuActions(flag);
}

int32_t EditorUpdateBridge::takeRefreshRequest()
{
    TavorSorrelEdit* e = updatedEditor();
    return e != nullptr ? e->takeRefreshRequest() : 0;
}

void EditorUpdateBridge::showValuePopup(int32_t tag, int32_t withName, int32_t keep)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->showValuePopup(tag, withName, keep);
}

void EditorUpdateBridge::refreshPresetMenus()
{
    if (TavorSorrelEdit* e = updatedEditor()) e->refreshPresetMenus();
}

int32_t EditorUpdateBridge::isPresetBrowserOpen()
{
    TavorSorrelEdit* e = updatedEditor();
    return e != nullptr ? e->isPresetBrowserOpen() : 0;
}

int32_t EditorUpdateBridge::isOverlayOpen()
{
    TavorSorrelEdit* e = updatedEditor();
    return e != nullptr ? e->isOverlayOpen() : 0;
}

void EditorUpdateBridge::refreshPresetInfoPanel(int32_t index)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->refreshPresetInfoPanel(index);
}

void EditorUpdateBridge::setShown(int32_t tag, int32_t shown)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->setShown(tag, shown);
}

void EditorUpdateBridge::selectLook(int32_t tag, int32_t look)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->selectLook(tag, look);
}

void EditorUpdateBridge::refreshPresetBrowser(int32_t list)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->refreshPresetBrowser(list);
}

void EditorUpdateBridge::showTrappePanel(float open)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->showTrappePanel(open);
}

void EditorUpdateBridge::showGrillePanel(float page)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->showGrillePanel(page);
}

void EditorUpdateBridge::showLineControls(int32_t line, int32_t off)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->showLineControls(line, off);
}

void EditorUpdateBridge::updateRouteMenu(ParamId routeId, const int32_t states[5])
{
    TavorSorrelEdit* e = updatedEditor();
    if (e != nullptr && states != nullptr)
        e->updateRouteMenu(routeId, states[0], states[1], states[2], states[3], states[4]);
}

void EditorUpdateBridge::setKeyState(int32_t tag, int32_t key, int32_t state)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->setKeyState(tag, key, state);
}

void EditorUpdateBridge::invalidateKeyboard()
{
    if (TavorSorrelEdit* e = updatedEditor()) e->invalidateKeyboard();
}

float* EditorUpdateBridge::getArpStepValues(int32_t row)
{
    TavorSorrelEdit* e = updatedEditor();
    return e != nullptr ? e->getArpStepValues(row) : nullptr;
}

void EditorUpdateBridge::setArpStepValues(const float* values, int32_t count, int32_t row)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->setArpStepValues(values, count, row);
}

void EditorUpdateBridge::setArpCurrentStep(int32_t step)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->setArpCurrentStep(step);
}

void EditorUpdateBridge::getChordSequenceText(char* out)
{
    if (TavorSorrelEdit* e = updatedEditor(); e != nullptr && out != nullptr)
        e->getChordSequenceText(out);
}

void EditorUpdateBridge::showPresetFolderError()
{
    if (TavorSorrelEdit* e = updatedEditor()) e->showPresetFolderError();
}

void EditorUpdateBridge::showPresetLoadError()
{
    if (TavorSorrelEdit* e = updatedEditor()) e->showPresetLoadError();
}

void EditorUpdateBridge::showOptionsNotSaved(const char* reason)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->showOptionsNotSaved(reason);
}

void EditorUpdateBridge::showPresetTagsNotKept(int32_t lost, int32_t hideAsked)
{
    if (TavorSorrelEdit* e = updatedEditor()) e->showPresetTagsNotKept(lost, hideAsked);
}
