// CClassePreset: the notice in the shared instance file that this instance changed preset files,
// and the poll that learns of the other instances' changes. The change listener hears of each
// notice this instance posts.
#include "presets/CClassePreset.h"

void CClassePreset::setUpInstanceNotice()
{
    if (noticeFolder_ == userFolder_ && noticeNumber_ == instanceNumber_) return;
    noticeFolder_ = userFolder_;
    noticeNumber_ = instanceNumber_;
    // A notice already in the file may be one this manager's catalogue does not show yet: one
    // rescan too many does no harm, one too few would hide a change.
    notice_.setUp(userFolder_, instanceNumber_, false);
}

void CClassePreset::writeInstanceFile()
{
    if (userFolder_.empty()) return;
    setUpInstanceNotice();
    notice_.post();
    if (changeListener_) changeListener_();
}

bool CClassePreset::pollInstanceFile()
{
    if (userFolder_.empty()) return false;
    setUpInstanceNotice();
    return notice_.poll();
}
