// PresetManagerRig: a preset manager on a temporary install folder, with a recording callback,
// identifiers from a fixed clock and generator, and a fixed date.
#pragma once

#include "TempFolder.h"

#include "params/CClassePresetCallback.h"
#include "platform/FileSystem.h"
#include "platform/PortableRandom.h"
#include "presets/CClassePreset.h"
#include "presets/PresetIdentifier.h"
#include "presets/PresetInfoRecord.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Answers identifiers made by the standard formula from a clock that moves 1 ms per read and a
// portable generator, on a fixed date; records the data files it is asked to load.
class RecordingPresetCallback : public CClassePresetCallback
{
public:
    RecordingPresetCallback()
    {
        sources.tickMs = [this] { return ++tick; };
        sources.random = [this] { return generator.next(); };
        sources.today = [this] { return date; };
    }
    int32_t savePresetData(int32_t, int32_t, const char*) override { return 0; }
    int32_t loadPresetData(int32_t, int32_t number, const char*) override
    {
        loaded.push_back(number);
        return 0;
    }
    int32_t newPresetIdentifier() override
    {
        ++identifiersMade;
        return PresetIdentifier::make(sources);
    }
    void beginPresetInfo(PresetInfo*) override { ++begun; }
    int32_t endPresetInfo(PresetInfo* info) override
    {
        ++ended;
        return refuseName == info->name ? kInfoRefused : kInfoAccepted;
    }
    int32_t readPresetInfoEntry(PresetInfoSource& file, PresetInfo* info) override
    {
        const int32_t answer = PresetInfoRecord::readEntry(file, *info);
        answers.push_back(answer);
        return answer;
    }
    int32_t writePresetInfoExtra(void*, PresetInfo*) override { return 0; }

    uint32_t tick = 1000;
    platform::PortableRandom generator;
    platform::LocalDate date{5, 3, 2024};
    IdentifierSources sources;
    std::vector<int32_t> loaded;
    int32_t identifiersMade = 0;
    int32_t begun = 0;
    int32_t ended = 0;
    // The record of this name is refused at its end.
    std::string refuseName = "(none)";
    // What the entry reader answered, call by call.
    std::vector<int32_t> answers;
};

struct PresetFields
{
    int32_t number;
    const char* name;
    const char* bank = "Bank";
    const char* author = "Author";
    const char* type = "Type";
    const char* style = "Style";
    const char* feeling = "Feeling";
    const char* project = "Project";
    int32_t identifier = -1; // -1: the number plus 100000
    int32_t factory = -1;    // -1: from the number
};

class PresetManagerRig
{
public:
    PresetManagerRig() { reset(); }

    // A new manager on the same folder (the old one is destroyed first).
    void reset()
    {
        manager.reset();
        manager = std::make_unique<CClassePreset>(&callback, 1);
        manager->setFolders(dir(), dir());
        manager->setInstanceNumber(17);
        manager->setDateSource([this] { return callback.date; });
        manager->setCurrent(&current);
    }

    std::string dir() const { return folder.path() + "/"; }
    std::string path(int32_t number, const char* extension) const
    {
        return dir() + CClassePreset::slotFileName(number, extension);
    }
    std::string read(const std::string& name) const
    {
        std::string bytes;
        platform::readFile(dir() + name, bytes);
        return bytes;
    }
    void writeFile(const std::string& name, const std::string& bytes) const
    {
        platform::writeFileAtomically(dir() + name, bytes);
    }
    bool exists(const std::string& name) const { return platform::fileExists(dir() + name); }

    static PresetInfo record(const PresetFields& fields)
    {
        PresetInfo info{};
        PresetInfoRecord::resetForReading(info, fields.number);
        PresetInfoRecord::copyText(info.name, fields.name);
        PresetInfoRecord::copyText(info.bank, fields.bank);
        PresetInfoRecord::copyText(info.author, fields.author);
        PresetInfoRecord::copyText(info.type, fields.type);
        PresetInfoRecord::copyText(info.style, fields.style);
        PresetInfoRecord::copyText(info.feeling, fields.feeling);
        PresetInfoRecord::copyText(info.project, fields.project);
        info.identifier = fields.identifier == -1 ? fields.number + 100000 : fields.identifier;
        info.factory = fields.factory == -1 ? (fields.number < 1000 ? 1 : 0) : fields.factory;
        return info;
    }

    // Writes the information and data files of a preset as an installer would, so that the
    // manager under test sees only the files.
    void addPreset(const PresetFields& fields) const
    {
        CClassePreset writer(nullptr, 1);
        PresetInfo info = record(fields);
        writeFile(CClassePreset::slotFileName(fields.number, ".inf"),
                  writer.presetInfoText(info, " 01/02/2020"));
        writeFile(CClassePreset::slotFileName(fields.number, ".prt"),
                  "!VERSION_PRESET#1.040000e+00#\n");
    }

    TempFolder folder;
    RecordingPresetCallback callback;
    PresetInfo current{};
    std::unique_ptr<CClassePreset> manager;
};

// Another instance over the same preset folder (as two tracks of one project have them) deletes
// the user preset `deleted` at its place, then copies `copied` to a user slot: answers the number
// the copy took (the freed one, when it is the lowest free), or -1 when either step failed.
inline PresetNumber anotherInstanceReusesANumber(const std::string& folder, PresetNumber deleted,
                                                 PresetNumber copied)
{
    RecordingPresetCallback callback;
    PresetInfo current{};
    CClassePreset other(&callback, 1);
    other.setFolders(folder, folder);
    other.setInstanceNumber(23);
    other.setCurrent(&current);
    other.scanPresets();
    CClassePreset::Place place;
    if (!other.placeOf(deleted, place)) return -1;
    other.deletePreset(place.subGroup, place.group, place.index);
    return other.copyToUser(copied);
}
