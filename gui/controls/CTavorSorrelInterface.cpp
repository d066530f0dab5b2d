/*
 * Forwards the product's additional editor calls to the extended function interface it was built
 * with, which is also the object the base effect interface receives. Most calls pass straight
 * through. Learn indexes and parameter ids are checked first, empty preset and map paths are
 * answered here, and a listed-preset delete tries the product's checked delete before the base
 * one.
 */
#include "gui/controls/CTavorSorrelInterface.h"

CTavorSorrelInterface::CTavorSorrelInterface(CTavorSorrelFonctions* functions)
    : CInterfaceEffetVst(functions), product_(functions)
{
}

bool CTavorSorrelInterface::isLearnableIndex(int32_t index)
{
    // The bound is asked of the plug-in side on each call, so a changed learnable count is
    // followed.
    return index >= 0 && index < product_->getLearnableCount();
}

void CTavorSorrelInterface::setMidiLearnTarget(int32_t index)
{
    // -1 passes through to disarm; any other index must lie in 0 to count - 1, or the call is
    // dropped.
    if (index == -1 || isLearnableIndex(index)) product_->setMidiLearnTarget(index);
}

void CTavorSorrelInterface::writeOptions()
{
    product_->writeOptions();
}

void CTavorSorrelInterface::readOptions()
{
    product_->readOptions();
}

int32_t CTavorSorrelInterface::isPresetModified()
{
    return product_->isPresetModified();
}

void CTavorSorrelInterface::writeOptionsAlias()
{
    // Same as writeOptions: both names reach the one function.
    product_->writeOptions();
}

void CTavorSorrelInterface::readOptionsAlias()
{
    product_->readOptions();
}

const char* CTavorSorrelInterface::getInstallDirectory()
{
    return product_->getInstallDirectory();
}

const char* CTavorSorrelInterface::getUserManualPath()
{
    return product_->getUserManualPath();
}

int32_t CTavorSorrelInterface::getLearnableCount()
{
    return product_->getLearnableCount();
}

ParamId CTavorSorrelInterface::getLearnableId(int32_t index)
{
    // An out-of-range index answers -1 without asking the plug-in side.
    return isLearnableIndex(index) ? product_->getLearnableId(index) : -1;
}

int32_t CTavorSorrelInterface::getLearnableIndex(ParamId id)
{
    // An id that isParamId rejects answers -1 before the plug-in side sees it.
    return isParamId(id) ? product_->getLearnableIndex(id) : -1;
}

int32_t CTavorSorrelInterface::spareQueryE()
{
    return product_->spareQueryE();
}

int32_t CTavorSorrelInterface::spareQueryF()
{
    return product_->spareQueryF();
}

int32_t CTavorSorrelInterface::exportPresetFiles(PresetKind kind, int32_t subGroup, int32_t group,
                                                 int32_t index, const char* folder)
{
    // A null or empty folder answers -1, the same answer as an export that is not offered.
    if (folder == nullptr || folder[0] == '\0') return -1;
    return product_->exportPresetFiles(kind, subGroup, group, index, folder);
}

PresetNumber CTavorSorrelInterface::importPresetFile(PresetKind kind, const char* path)
{
    if (path == nullptr || path[0] == '\0') return -1;
    return product_->importPresetFile(kind, path);
}

int32_t CTavorSorrelInterface::importMidiMap(const char* path)
{
    // A null or empty path answers 0, which the function interface defines as refused rather than
    // not offered; the same holds for export below.
    if (path == nullptr || path[0] == '\0') return 0;
    return product_->importMidiMap(path);
}

int32_t CTavorSorrelInterface::exportMidiMap(const char* path)
{
    if (path == nullptr || path[0] == '\0') return 0;
    return product_->exportMidiMap(path);
}

PresetNumber CTavorSorrelInterface::saveCurrentSound(PresetKind kind)
{
    return product_->saveCurrentSound(kind);
}

PresetNumber CTavorSorrelInterface::saveCurrentSoundAsNew(PresetKind kind)
{
    return product_->saveCurrentSoundAsNew(kind);
}

PresetNumber CTavorSorrelInterface::getPresetNumberAt(PresetKind kind, int32_t subGroup,
                                                      int32_t group, int32_t index)
{
    return product_->getPresetNumberAt(kind, subGroup, group, index);
}

int32_t CTavorSorrelInterface::getPresetIdentifierAt(PresetKind kind, int32_t subGroup,
                                                     int32_t group, int32_t index)
{
    return product_->getPresetIdentifierAt(kind, subGroup, group, index);
}

int32_t CTavorSorrelInterface::deletePresetNumber(PresetKind kind, PresetNumber number,
                                                  int32_t identifier, const char* name)
{
    return product_->deletePresetNumber(kind, number, identifier, name);
}

int32_t CTavorSorrelInterface::deleteListedPreset(PresetKind kind, PresetSelections selections,
                                                  PresetNumber number, int32_t identifier,
                                                  const char* name)
{
    // A non-negative answer (0 deleted, 1 no longer there as named, 2 kept) is final. -1, the
    // answer of a plug-in side without this delete, falls back to the base interface, which also
    // receives the selection lists.
    const int32_t answer = product_->deletePresetNumber(kind, number, identifier, name);
    if (answer >= 0) return answer;
    return CInterfaceEffetVst::deleteListedPreset(kind, selections, number, identifier, name);
}

int32_t CTavorSorrelInterface::deleteSubGroupOf(PresetKind kind, int32_t subGroup, int32_t group)
{
    return product_->deleteSubGroupOf(kind, subGroup, group);
}
