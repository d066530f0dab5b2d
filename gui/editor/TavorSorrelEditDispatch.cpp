#include "gui/editor/TavorSorrelEdit.h"

void TavorSorrelEdit::valueChanged(CControl*) {}
void TavorSorrelEdit::controlBeginEdit(CControl*) {}
void TavorSorrelEdit::controlEndEdit(CControl*) {}
int32_t TavorSorrelEdit::selectFile(char*, int32_t, int32_t, int32_t)
{
    return 0;
}
void TavorSorrelEdit::getFileName(const char*, char* name)
{
    name[0] = '\0';
}
void TavorSorrelEdit::closeDialogs() {}
void TavorSorrelEdit::refreshSettingsMenu() {}
void TavorSorrelEdit::refreshPresetMenus() {}
void TavorSorrelEdit::refreshPresetInfoPanel(int32_t) {}
void TavorSorrelEdit::refreshPresetBrowser(int32_t) {}
void TavorSorrelEdit::updatePresetMenuActions(int32_t) {}
void TavorSorrelEdit::openPresetBrowser(int32_t) {}
bool TavorSorrelEdit::isValidName(const char*, int32_t)
{
    return false;
}
bool TavorSorrelEdit::parseChordSequence(const char*, char*, int32_t)
{
    return false;
}
