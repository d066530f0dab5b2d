// OptionsFile: the plug-in options that the editor's Display and Misc menus set, kept in the file
// "options" of the user folder.
//
// Each option is a float under its ParamId (the VST 3 numbering; the file is the same for both
// plug-in formats). Reading also sets the integer copies the synth object works with. Values from
// the file are outside input: a value that is not finite leaves its option as it was, and the
// menu choices (GUI size, wheel increment, sustain pedal) are held within their menus. An on/off
// option kept as a whole number is written as its state (on from 0.5), so that it reads back as
// it acted.
#pragma once

#include "params/ParamId.h"
#include "params/ParamIds.h"

#include <cstdint>
#include <string>
#include <string_view>

struct PluginOptions
{
    static constexpr ParamId kFirstId = pid::kMemorySelector;
    static constexpr ParamId kLastId = pid::kSecondGroupSortOption;

    // The options and the values they have when no options file exists.
    PluginOptions();

    // The option of an id 289..308; 0 for any other id.
    float value(ParamId id) const;
    void setValue(ParamId id, float v);

    float values[kLastId - kFirstId + 1];
    int32_t downsizeAtLaunch = 0; // 1 when DISABLE_DOWNSIZEATLAUNCH is below 0.5, once read
    int32_t guiSizeIndex = 4;
    int32_t guiFollowPreset = 1;
    int32_t freqAsBpm = 0;
    int32_t expressionAsAftertouch = 0;
};

class OptionsFile
{
public:
    static constexpr const char* kFileName = "options";
    static constexpr const char* kLockFileName = "options.lock";

    static std::string write(const PluginOptions& options);
    // Reads the records over the options; options without a record keep their values.
    static void read(std::string_view bytes, PluginOptions& options);

    // The file in a folder whose text ends with '/'. A missing file leaves the options as they
    // are and answers false.
    static bool save(const std::string& folder, const PluginOptions& options);
    static bool load(const std::string& folder, PluginOptions& options);

    // Several instances, in one process or in several, share the file. Writes one instance's
    // changes: the options that differ between `mine` and `known` (what the instance last read
    // or wrote) go over what the file holds now, the others stay as another instance left them.
    // The read, the merge and the write are one step for every instance that writes this way
    // (an advisory lock on a lock file beside the options file), so that no change is lost
    // between two writers; without the lock nothing is written. Waits for another writer: never
    // call it on the audio thread. False when the file was not written, with the reason in
    // `problem` (words for a message) when one is given.
    static bool saveChanges(const std::string& folder, const PluginOptions& known,
                            const PluginOptions& mine, std::string* problem = nullptr);
};
