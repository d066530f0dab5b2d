// FactoryLibrary: the instrument's own presets, built into the library and written into the
// install directory at first use.
//
// Each preset is a short list of the values in which it differs from a neutral base (the init
// memory made plain and playable: see the table), given by preset key either as a normalized
// value or as a physical value (hertz, milliseconds, ...) that the key's parameter curve turns
// into its normalized value. A key ending in '*' sets that parameter on all three sound lines.
// From the list the library builds the preset's memory, its data file and its information file
// ("presetNNNN.prt" and "presetNNNN.inf", factory flag set, identifier fixed).
//
// Installing writes every file that is missing. A stamp file in the folder names the factory set
// that wrote the files (a fingerprint of all its files) and a fingerprint of each file as
// written: when the set has changed since, every factory file that still reads as written is
// replaced by the new one; a file the user changed stays, and a user preset is never touched. A
// folder filled before stamps existed counts a factory file as the library's while its information
// file still carries the factory flag, the library's identifier and the library's modification
// date.
#pragma once

#include "platform/InstallDirectory.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

struct PresetMemory;

enum class FactoryUnit : uint8_t
{
    Normalized, // the value as stored
    Physical,   // a value of the key's curve: Hz, ms, semitones, dB as the curve has it
};

struct FactorySetting
{
    const char* key;
    float value;
    FactoryUnit unit = FactoryUnit::Normalized;
};

// What a preset is meant to do, for the checks that play every factory preset: a sound whose
// partials do not follow the played note, a deliberate one-voice sound, an attack whose click is
// part of the sound, a sound that plays a pattern by itself from one held key.
enum FactoryTrait : uint8_t
{
    kTraitNone = 0,
    kTraitInharmonic = 1,
    kTraitMono = 2,
    kTraitClickAttack = 4,
    kTraitPattern = 8,
};

struct FactoryPreset
{
    int32_t number;
    const char* name;
    const char* bank;
    const char* type;
    const char* style;
    const char* feeling;
    std::initializer_list<FactorySetting> settings;
    const char* chord = nullptr; // arpeggiator chord text
    const char* steps = nullptr; // 16 digits 0-9: the first step row, in ninths
    const char* mutes = nullptr; // 16 of 'x' (the step plays) and '.' (muted)
    uint8_t traits = kTraitNone; // FactoryTrait bits
    // Why the sound is not the same at 96 kHz as at 48 kHz, where that is the instrument's own
    // doing (null: it is the same).
    const char* rateNote = nullptr;
};

class FactoryLibrary
{
public:
    static constexpr int32_t kStartupPreset = 485;
    static constexpr const char* kAuthor = "TAVOR-works";
    static constexpr const char* kProject = "Factory";
    static constexpr const char* kDate = " 12/12/2026";
    static constexpr const char* kStampFile = "factory_set.stamp";

    static std::span<const FactoryPreset> presets();
    // The set's fingerprint as the stamp writes it (16 hexadecimal digits): it changes with any
    // file of the set, so that installed factory files are renewed.
    static std::string setStamp();
    // The values every preset starts from before its own (applied to the init memory first).
    static std::span<const FactorySetting> neutralBase();

    // "preset" followed by the number in at least four digits and the extension (".prt").
    static std::string fileName(int32_t number, const char* extension);
    // The identifier of a factory preset: the form of a generated identifier, made on the
    // library's date, with the preset number as its random part.
    static int32_t identifierOf(const FactoryPreset& preset);

    // Builds the preset's memory: `init` (the factory init sound), the neutral base, then the
    // preset's settings.
    // Answers false, with a description in `problem`, for a key the files do not know, a value
    // that is not finite, or a physical value outside its curve.
    static bool buildMemory(const FactoryPreset& preset, const PresetMemory& init,
                            PresetMemory& memory, std::string* problem = nullptr);
    static std::string dataText(const FactoryPreset& preset);
    static std::string infoText(const FactoryPreset& preset);

    // Writes each missing file of every factory preset into the folder (text ending with '/'),
    // and renews the library's own files when the stamp names another set. Answers the
    // number of preset files written, or -1 when a file could not be written (the others are
    // written all the same).
    static int32_t installMissing(const std::string& folder);
    // The fingerprint the stamp keeps of a file as the library wrote it (FNV-1a, 64 bits).
    static uint64_t fingerprint(std::string_view bytes);
    // Writes every file, replacing existing ones (for the developer tool).
    static int32_t writeAll(const std::string& folder);

    // First use: names and creates the install directory (from the environment) and installs
    // the missing factory files. A folder that cannot be created or written is reported once and
    // answered as not usable; a factory file that cannot be written leaves the folder in use.
    static platform::InstallLocation prepareInstallDirectory();
    static platform::InstallLocation prepareInstallDirectory(platform::InstallLocation location);
    // The folder a plug-in's preset manager works on: the prepared install directory, else (no
    // folder can be used there) a folder of this process under the system's temporary folder,
    // filled with the factory library, so that the factory sounds still play; it is removed when
    // the process ends. Prepared once per process; empty when neither can be used.
    static const std::string& presetFolder();
    // The same choice from a given location and temporary folder (for tests).
    static std::string choosePresetFolder(const platform::InstallLocation& location,
                                          const std::string& temporaryParent);
    // Whether a folder is the temporary one chosen above: nothing saved there outlives the
    // process, so saves into it are refused.
    static bool isTemporaryFolder(const std::string& folder);
};
