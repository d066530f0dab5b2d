// Messages: the ids, payload forms and text fields of the messages that the processor and the
// controller of the VST 3 plug-in send each other through the host's connection.
//
// A message carries one attribute named like the message: an integer, a block of bytes, or a text
// sent as bytes with its terminating NUL, whose fields end with "#". Receivers read every payload
// defensively: a block of the wrong size, a text without its NUL, a field of 32 characters or more
// or a missing "#" makes the message be ignored. Senders allocate the message from the host and
// send nothing when the host gives none.
#pragma once

#include "pluginterfaces/vst/ivstmessage.h"

#include <cstddef>
#include <cstdint>

namespace Steinberg::Vst
{
class ComponentBase;
}

namespace marlow
{
namespace msg
{
// Processor to controller.
inline constexpr const char* kKeyboardChanged = "GuiClavierChanged";
inline constexpr const char* kArpCurrentStep = "StepArpCurrent";
inline constexpr const char* kArpStepCount = "GetNbrStepArpActif";
inline constexpr const char* kMixerPoints = "MiseAJourMemoModul";
inline constexpr const char* kKeyState = "MajClavier";
inline constexpr const char* kInvalidateKeyboard = "InvalidClavier";
inline constexpr const char* kEffectRoutes = "MajRoutage";
inline constexpr const char* kRouteMenus = "MajMenuRoutage";
// Data: the processor's state after it loaded a preset by itself (as getState writes it).
inline constexpr const char* kPresetLoaded = "PresetChargeProcesseur";
// Text "id#value#": a learned controller moved its parameter to that host value (0..1).
inline constexpr const char* kControllerMoved = "ControleurAppris";
// Controller to processor.
inline constexpr const char* kIdle = "IdleIntMessage";
inline constexpr const char* kReprogram = "Reprogrammation";
inline constexpr const char* kPresetChunk = "ChunkPreset";
inline constexpr const char* kArpSequence = "MiseAJourArpSequence";
inline constexpr const char* kModul2DX = "MiseAJourModul2D_X";
inline constexpr const char* kModul2DY = "MiseAJourModul2D_Y";
inline constexpr const char* kSpace2DX = "MiseAJourSpace2D_X";
inline constexpr const char* kSpace2DY = "MiseAJourSpace2D_Y";
inline constexpr const char* kTrajectoryX = "MiseAJourTrajectoireX";
inline constexpr const char* kTrajectoryY = "MiseAJourTrajectoireY";
inline constexpr const char* kUpdateParameter = "UpdateParameter";
inline constexpr const char* kNoteEvent = "TraitEvenement";
inline constexpr const char* kArpSteps = "MiseAjourArpeggiateur";
inline constexpr const char* kPresetRequest = "DemandeChgtPreset";
// Data: the controller map's record (as the state keeps it), whenever it changed.
inline constexpr const char* kControllerMap = "AssignationsMidi";
// Int 1: the editor's catalogue changed with the preset files (a save, a copy, a delete, an
// import, or another instance's change read in); the processor reads the folder again before
// its next preset step.
inline constexpr const char* kPresetCatalogue = "MajCataloguePresets";

inline constexpr int32_t kKeyFlags = 127;
inline constexpr size_t kMaxTextBytes = 4096;
inline constexpr size_t kMaxFieldChars = 31;
} // namespace msg

// True when the message's id is `id`.
bool isMessage(Steinberg::Vst::IMessage* message, const char* id);

// Sending: each allocates one message from the component's host, sends it and releases it;
// false when nothing could be sent.
bool sendInt(const Steinberg::Vst::ComponentBase& from, const char* id, int64_t value);
bool sendData(const Steinberg::Vst::ComponentBase& from, const char* id, const void* data,
              uint32_t size);
bool sendText(const Steinberg::Vst::ComponentBase& from, const char* id, const char* text);
// The SDK's text message ("TextMessage" with the text as the UTF-16 string "Text", at most 255
// units) for a text of ASCII characters, widened here: the SDK's own sendTextMessage converts
// through one converter that the whole process shares, which two host threads would use at once.
bool sendTextMessage(const Steinberg::Vst::ComponentBase& from, const char* text);

// Reading the payload of a received message (its attribute of the same name).
bool readInt(Steinberg::Vst::IMessage* message, const char* id, int64_t& value);
// The block and its size; false when the attribute is missing.
bool readData(Steinberg::Vst::IMessage* message, const char* id, const void*& data, uint32_t& size);
// Copies a text payload into `out` (`capacity` bytes); false unless the block holds its NUL and
// fits.
bool readText(Steinberg::Vst::IMessage* message, const char* id, char* out, size_t capacity);

// Reads the "#"-separated fields of a text payload, left to right.
class FieldReader
{
public:
    explicit FieldReader(const char* text) : p_(text) {}

    // A field ended by "#"; false (and the reader fails for good) when the "#" is missing or
    // the field has 32 characters or more.
    bool nextInt(int64_t& value);
    bool nextFloat(double& value);
    // The last field: the rest of the text.
    bool restInt(int64_t& value);
    bool ok() const { return ok_; }

private:
    bool nextField(char* out);

    const char* p_;
    bool ok_ = true;
};

// Writes fields into a text of fixed capacity; the text is cut (and marked) rather than overrun.
class FieldWriter
{
public:
    void addInt(int64_t value, bool hash = true);
    void addExp(double value, bool hash = true);
    void addFixed(double value, bool hash = true);
    const char* text() const { return text_; }
    bool overflowed() const { return overflowed_; }

private:
    void append(const char* piece, size_t n);

    char text_[msg::kMaxTextBytes] = {};
    size_t length_ = 0;
    bool overflowed_ = false;
};
} // namespace marlow
