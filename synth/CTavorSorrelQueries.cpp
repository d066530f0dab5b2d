// CTavorSorrel: the engine read-outs, the data the GUI side hands in, and the small answers to the
// host: names, capabilities, pins, program names and the vendor-specific queries.
#include "synth/CTavorSorrel.h"

#include "presets/CClassePreset.h"
#include "presets/UserManual.h"

#include "params/ParamDisplay.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/TextWriter.h"
#include "synth/PresetBrowserTexts.h"
#include "synth/VstHostTypes.h"

#include "dsp/engine/CMoteurSynthese.h"

#include <chrono>
#include <cstring>

namespace
{
// canDo answers 1 only for a text exactly equal to one of these (the comparison is
// case-sensitive), and -1 for any other text or for null.
constexpr const char* kCapabilities[] = {"NKSCallbacks", "receiveVstEvents", "receiveVstMidiEvent",
                                         "2in2out",      "1in1out",          "1in2out"};

// Vendor-specific prefixes of the NKS extension.
constexpr int32_t kPrefixNI = 0x4E49;
// The three prefixes are told apart by vendorSpecific, which compares them with the top 16 bits of
// arg1; each prefix has its own answer layout there.
constexpr int32_t kPrefixNi = 0x4E69;
constexpr int32_t kPrefixni = 0x6E69;
} // namespace

// A null or zero-sized destination gets nothing, and a null source is written as an empty text;
// TextWriter bounds the copy by size.
void CTavorSorrel::copyText(char* text, size_t size, const char* source) const
{
    if (text == nullptr || size == 0) return;
    TextWriter(text, size).text(source != nullptr ? source : "");
}

// Both arrays must hold 16 floats; without an engine they are left as they were, so the caller
// keeps its old points.
void CTavorSorrel::getMixerPoints(float x[16], float y[16])
{
    if (engine_ == nullptr || x == nullptr || y == nullptr) return;
    for (int32_t i = 0; i < 16; ++i)
    {
        x[i] = engine_->getMixerPointX(i);
        y[i] = engine_->getMixerPointY(i);
    }
}

int32_t CTavorSorrel::getArpStepCount()
{
    return engine_ != nullptr ? engine_->getArpStepCount() : 0;
}

int32_t CTavorSorrel::getArpCurrentStep()
{
    return engine_ != nullptr ? engine_->getArpCurrentStep() : 0;
}

int32_t CTavorSorrel::takeKeyboardChanged()
{
    return engine_ != nullptr ? engine_->takeKeyboardChanged() : 0;
}

int32_t CTavorSorrel::isKeyHeld(int32_t key)
{
    // Keys outside 0..127 answer 0 without asking the engine.
    if (engine_ == nullptr || key < 0 || key > 127) return 0;
    return engine_->isKeyHeld(key);
}

// Unlike setParameter, a text that arrives while the memories cannot be held is dropped rather
// than handed over.
void CTavorSorrel::setArpChordSequence(const char* text)
{
    if (record_ == nullptr || text == nullptr) return;
    MemoryHold hold(*this);
    if (!hold.held()) return;
    PresetMemory& m = record_->current();
    // A longer text is cut to the field; the field always ends with its terminator.
    const size_t length = strnlen(text, PresetMemory::kChordTextBytes - 1);
    std::memset(m.chordText, 0, sizeof m.chordText);
    std::memcpy(m.chordText, text, length);
    // Only an object with an engine applies the sequence; the memory keeps the text either way.
    if (engine_ != nullptr) applyParameterAs(pid::kArpChordSequence, false, 0);
}

void CTavorSorrel::setArpStepValues(ParamId id, const float* values)
{
    // Only the step-row ids from kStepRowExt1 to kStepRowMute are accepted, and values must point
    // to kStepRowLength floats; each one is held to that row's range. No editor notice is sent
    // from here.
    if (record_ == nullptr || values == nullptr || id < pid::kStepRowExt1 || id > pid::kStepRowMute)
        return;
    MemoryHold hold(*this);
    if (!hold.held()) return;
    float* row = stepRow(record_->current(), id);
    for (int32_t k = 0; k < ParamTable::kStepRowLength; ++k)
        row[k] = ParamTable::heldToRange(id, values[k]);
}

PresetMemory& CTavorSorrel::getCurrentMemory()
{
    return record_->current();
}

uint32_t CTavorSorrel::tickCount()
{
    // Milliseconds of the steady clock, cut to 32 bits, so the count wraps; differences taken by
    // unsigned subtraction stay right across the wrap.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void CTavorSorrel::getProgramName(char* text, size_t size)
{
    char name[CClassePreset::kTextChars + 1] = "-";
    // The name stays "-" when there is no manager, before initialisation, or when the manager
    // writes an empty name. The result passes through textBuffer_, which keeps the last name
    // given.
    if (presetManager_ != nullptr && initialised_.load() != 0)
        presetManager_->getSelectedPresetName(name);
    name[sizeof name - 1] = '\0';
    copyText(textBuffer_, sizeof textBuffer_, name[0] != '\0' ? name : "-");
    copyText(text, size, textBuffer_);
}

bool CTavorSorrel::getProgramNameIndexed(int32_t, int32_t index, char* text, size_t size)
{
    // Only index 0 (or a negative index) has a name, and it is always the current program's; 1 and
    // above answer false.
    if (index >= 1) return false;
    getProgramName(text, size);
    return true;
}

void CTavorSorrel::getParameterShortName(ParamId id, char* text, size_t size)
{
    copyText(text, size, ParamTable::shortName(id));
}

ParamDisplayContext CTavorSorrel::displayContext() const
{
    ParamDisplayContext context;
    context.memory = &record_->current();
    // The option is a 0..1 value; 0.5 and above counts as on.
    context.freqAsBpm = record_->optionValue(pid::kFreqAsBpmOption) >= 0.5f;
    context.mouseModifiers = mouseModifiers_;
    // Both VST 3 objects lack one side; the VST 2 object has both.
    context.versionWithFormatName = guiUpdater_ == nullptr || controllerUpdater_ == nullptr;
    context.presetTexts = browserTexts_.get();
    return context;
}

void CTavorSorrel::getParameterDisplay(ParamId id, char* text, size_t size)
{
    if (text == nullptr || size == 0) return;
    // The buffer is zeroed and one longer than kHostTextLength, so it ends with a terminator even
    // when nothing is written; copyText then cuts it to the caller's size.
    char hostText[ParamDisplay::kHostTextLength + 1] = {};
    ParamDisplay::hostText(id, getParameter(id), displayContext(), hostText);
    copyText(text, size, hostText);
}

void CTavorSorrel::getParameterText(ParamId id, float value, char* text, size_t size)
{
    if (text == nullptr || size == 0) return;
    ParamDisplay::text(id, value, displayContext(), text, size);
}

void CTavorSorrel::getCurrentValueText(ParamId id, char* text, size_t size)
{
    // The MIDI assignment panel's texts follow the parameter being assigned.
    if (id == pid::kLearnController || id == pid::kLearnParameterName ||
        id == pid::kLearnBoundList || id == pid::kLearnNotice)
    {
        // These panel texts come from the learn state rather than from a stored value.
        if (text != nullptr && size > 0) getLearnPanelText(id, text, size);
        return;
    }
    getParameterText(id, getParameter(id), text, size);
}

const char* CTavorSorrel::getParameterUnit(ParamId id)
{
    return ParamDisplay::unit(id, displayContext());
}

bool CTavorSorrel::setBypass(bool bypass)
{
    // The flag is inverted: bypass true stores 0 in kGeneralOn. The change goes through
    // setParameter, so it is stored, applied and shown like any other.
    setParameter(pid::kGeneralOn, bypass ? 0.0f : 1.0f);
    return true;
}

bool CTavorSorrel::getOutputProperties(int32_t index, VstPinProperties* properties)
{
    // Indices from 0 to outputCount_-1 are valid. Index 0 is labelled with the product name and "
    // 1". Pins 0 and 1 are flagged active and stereo; later pins are only active.
    if (index < 0 || index >= outputCount_.load() || properties == nullptr) return false;
    TextWriter(properties->label, sizeof properties->label)
        .text(kProductName)
        .character(' ')
        .integer(index + 1);
    properties->flags = index < 2 ? VstPinProperties::kIsActive | VstPinProperties::kIsStereo
                                  : VstPinProperties::kIsActive;
    return true;
}

bool CTavorSorrel::getEffectName(char* text, size_t size)
{
    copyText(text, size, kProductName);
    return true;
}

bool CTavorSorrel::getVendorString(char* text, size_t size)
{
    copyText(text, size, kVendorName);
    return true;
}

bool CTavorSorrel::getProductString(char* text, size_t size)
{
    if (text != nullptr && size > 0)
        TextWriter(text, size).text(kVendorName).character(' ').text(kProductName).character(' ');
    return true;
}

int32_t CTavorSorrel::canDo(const char* text)
{
    if (text == nullptr) return -1;
    for (const char* capability : kCapabilities)
        if (std::strcmp(text, capability) == 0) return 1;
    return -1;
}

int32_t CTavorSorrel::getIoCount(int32_t outputs)
{
    return outputs != 0 ? outputCount_.load() : inputCount_.load();
}

float CTavorSorrel::getWheelIncrement()
{
    // Option 0 gives 0.01, 1 gives 0.05, and any other value gives 0.1, including fractions such
    // as 0.5. Without a record the choice is 0, so 0.01.
    const float choice = record_ != nullptr ? record_->optionValue(pid::kWheelStepOption) : 0.0f;
    if (choice == 0.0f) return 0.01f;
    if (choice == 1.0f) return 0.05f;
    return 0.1f;
}

const char* CTavorSorrel::getInstallDirectory()
{
    return installDirectory_.c_str();
}

const char* CTavorSorrel::getUserManualPath()
{
    // Asked for when the manual is to be opened: a manual the musician removed (or replaced by
    // another version) since the start is written again first, so the path names a manual.
    if (!userManualPath_.empty()) UserManual::install(userManualPath_);
    return userManualPath_.c_str();
}

int32_t CTavorSorrel::isPresetModified()
{
    return record_ != nullptr && record_->current().modified != 0 ? 1 : 0;
}

intptr_t CTavorSorrel::vendorSpecific(int32_t arg1, intptr_t arg2, void* ptr, float)
{
    // The high 16 bits of arg1 select the prefix and the low 16 bits the code: arg1 = 0x4E49000C
    // gives kPrefixNI with code 12.
    const int32_t prefix = (arg1 >> 16) & 0xFFFF;
    const int32_t code = arg1 & 0xFFFF;
    auto* bytes = static_cast<unsigned char*>(ptr);
    if (prefix == kPrefixNI)
    {
        switch (code)
        {
        case 12:
        case 13:
        {
            if (ptr == nullptr) return 0;
            // Codes 12 and 13 write a 4-byte integer (3 for 12, 0 for 13), so ptr must hold at
            // least 4 bytes.
            const int32_t answer = code == 12 ? 3 : 0;
            std::memcpy(ptr, &answer, sizeof answer);
            return 1;
        }
        case 28:
            // Code 28 answers only while nksFlag_ is set, and then writes a single byte 1.
            if (nksFlag_ == 0 || ptr == nullptr) return 0;
            bytes[0] = 1;
            return 1;
        case 32:
            // Code 32 writes nothing and only reports whether a buffer was given.
            return ptr != nullptr ? 1 : 0;
        default:
            return 0;
        }
    }
    if (prefix == kPrefixNi)
    {
        // This prefix writes an 8-byte n followed by the byte b at offset 8, so ptr needs at least
        // 9 bytes. A known code still answers 1 when ptr is null.
        int64_t n;
        uint8_t b;
        switch (code)
        {
        case 12:
            n = 4, b = 0;
            break;
        case 13:
            n = 4, b = 1;
            break;
        case 28:
            // As with the first prefix, code 28 is answered only while nksFlag_ is set.
            if (nksFlag_ == 0) return 0;
            n = 1, b = 0;
            break;
        case 32:
            n = 8, b = 1;
            break;
        default:
            return 0;
        }
        if (ptr != nullptr)
        {
            std::memcpy(bytes, &n, sizeof n);
            bytes[8] = b;
        }
        return 1;
    }
    if (prefix == kPrefixni)
    {
        // This prefix writes nothing: it answers 1 only when a buffer is given and arg2 equals the
        // size the code expects (4 or 8).
        if (code == 13) return ptr != nullptr && arg2 == 4 ? 1 : 0;
        if (code == 32) return ptr != nullptr && arg2 == 8 ? 1 : 0;
    }
    return 0;
}
