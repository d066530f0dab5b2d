// The GUI side of the synth object in the VST 2 build: display updates go straight to the editor
// window (which answers for itself while closed); what the VST 3 build sends to its processor
// acts on the one synth object at once or is not needed. While the synth object is initialised
// inside the plug-in object's constructor there is no editor yet: the operations then do nothing
// and answer -1 (mouse, wheel, tag) or 0 (null for a step row).
#include "formats/vst2/CTavorSorrelVST2.h"

#include "formats/vst2/TavorSorrelEditVST2.h"

#include "synth/CTavorSorrel.h"

#include <algorithm>
#include <cmath>

TavorSorrelEdit* CTavorSorrelVST2::updatedEditor() const
{
    TavorSorrelEditVST2* e = vst2Editor();
    return e != nullptr ? e->window() : nullptr;
}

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

int32_t CTavorSorrelVST2::sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel,
                                            int32_t pedal, int32_t)
{
    synth_->handleNoteEvent(key, velocity, channel, pedal);
    return 1;
}

void CTavorSorrelVST2::setKeyState(int32_t tag, int32_t key, int32_t state)
{
    EditorUpdateBridge::setKeyState(tag, key, state);
}

void CTavorSorrelVST2::invalidateKeyboard()
{
    EditorUpdateBridge::invalidateKeyboard();
}

void CTavorSorrelVST2::sendArpStepValues(ParamId id, const float* values)
{
    if (values == nullptr || !isStepRow(id)) return;
    // The values may be the very row they are copied into.
    float row[kStepRowLength];
    std::copy(values, values + kStepRowLength, row);
    synth_->setArpStepValues(id, row);
}

void CTavorSorrelVST2::updateHostDisplay()
{
    updateDisplay();
}
