/*
 * Filters recorded plug-in calls down to changes, and feeds the editor a control value the way the
 * toolkit reports one.
 */
#include "support/gui/ControlReports.h"

#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CControl.h"

// rfind with position 0 only matches at the start, so names beginning with "get" or "is" are
// dropped.
Calls changes(const RecordingFonctions& fake)
{
    Calls out;
    for (const std::string& c : fake.calls)
        if (c.rfind("get", 0) != 0 && c.rfind("is", 0) != 0) out.push_back(c);
    return out;
}

void report(TavorSorrelEdit& editor, int32_t tag, float value)
{
    auto* control = new CControl(CRect(0, 0, 10, 10), &editor, tag);
    control->setValue(value);
    editor.valueChanged(control);
    control->forget();
}
