// CTavorSorrel: MIDI decoding, the note path to the engine, the sustain pedal's two behaviours
// and the pseudo-controllers. A controller the decoder gives no meaning goes to the controller
// map (CTavorSorrelLearn.cpp).
//
// Note events and the sustain pedal are queued and played at their offsets by block processing;
// controllers, pressure, pitch bend and program changes act at once (or, while another thread
// holds the memories, at the next call that owns them). Every data byte is taken as seven bits, so
// a malformed message can never reach the engine or the preset steps out of range. Only the audio
// thread pushes into the engine's note ring.
#include "params/ParamIds.h"
#include "synth/CTavorSorrel.h"
#include "synth/VstHostTypes.h"

#include "dsp/engine/CMoteurSynthese.h"

namespace
{
constexpr float kDataScale = 1.0f / 127.0f;
} // namespace

int32_t CTavorSorrel::processEvents(const void* events)
{
    const auto* list = static_cast<const VstEvents*>(events);
    if (list == nullptr || list->numEvents <= 0) return 1;
    const AudioScope scope(*this);
    for (int32_t i = 0; i < list->numEvents; ++i)
    {
        const VstMidiEvent* e = list->events[i];
        if (e != nullptr && e->type == VstMidiEvent::kMidiType) processMidiEvent(e);
    }
    return 1;
}

void CTavorSorrel::processMidiEvent(const VstMidiEvent* event)
{
    if (event == nullptr) return;
    uint8_t bytes[3];
    for (int32_t k = 0; k < 3; ++k) bytes[k] = static_cast<uint8_t>(event->midiData[k]);
    decodeMidi(bytes, event->deltaFrames);
}

void CTavorSorrel::decodeMidi(const uint8_t* bytes, int32_t deltaFrames)
{
    if (bytes == nullptr) return;
    const AudioScope scope(*this);
    const bool owned = scope.ownsMemory();
    const int32_t s = bytes[0];
    const int32_t kind = s == 0xF8 ? s : (s & 0xF0);
    const int32_t channel = s & 0x0F;
    const int32_t d1 = bytes[1] & 0x7F;
    const int32_t d2 = bytes[2] & 0x7F;
    const int32_t delta = deltaFrames > 0 ? deltaFrames : 0;
    auto queue = [&](int32_t key, int32_t velocity, int32_t pedal) {
        midiEventQueue_.append(MidiQueueEvent{delta, key, velocity, channel, pedal});
    };

    switch (kind)
    {
    case 0x90:
        queue(d1, d2, -1);
        break;
    case 0x80:
        queue(d1, 0, -1);
        break;
    case 0xA0:
        movePressure(static_cast<float>(d2) * kDataScale, d1, owned);
        break;
    case 0xB0:
        // The controllers decoded here are refused when learn is armed (with a notice).
        if (midiLearn_.isReserved(d1)) hearLearnController(d1);
        switch (d1)
        {
        case 1:
            controlsRefresh_ = 1;
            movePlayedController(pid::kModWheel, static_cast<float>(d2) * kDataScale, owned);
            break;
        case 2:
            if (expressionAsAftertouch_.load() != 0)
                movePressure(static_cast<float>(d2) * kDataScale, -1, owned);
            handleControllerChange(2, d2, channel);
            break;
        case 11:
            if (expressionAsAftertouch_.load() != 0)
                movePressure(static_cast<float>(d2) * kDataScale, -1, owned);
            moveExpression(static_cast<float>(d2) * kDataScale, owned);
            break;
        case 64:
            queue(-1, 0, d2 >= 64 ? 1 : 0);
            break;
        case 123:
            break;
        case 124:
        case 125:
        case 126:
        case 127:
            queue(-1, 0, -1);
            break;
        default:
            handleControllerChange(d1, d2, channel);
            break;
        }
        break;
    case 0xC0:
        // The program is looked for in the bank selected when it came, whatever a restore or a
        // load on another thread selects before the idle tick loads it.
        programChangeBank_.store(bankSelect_.look());
        midiProgram_.store(d1);
        // Counted after the program is stored, so a load that sees the count loads this one.
        programChangesHeard_.fetch_add(1);
        // Before anything else the block does: the load runs beside it.
        wakeHousekeepingForProgramChange();
        break;
    case 0xD0:
        movePressure(static_cast<float>(d1) * kDataScale, -1, owned);
        break;
    case 0xE0:
        controlsRefresh_ = 1;
        movePlayedController(pid::kPitchBend,
                             static_cast<float>((d2 << 7) | d1) * (1.0f / 16384.0f), owned);
        break;
    default:
        break;
    }
}

void CTavorSorrel::applyPedal(int32_t channel, int32_t pedal)
{
    if (record_ == nullptr) return;
    const bool inverted = record_->optionValue(pid::kSustainPedalOption) > 0.5f;
    const int32_t down = (inverted ? pedal != 1 : pedal != 0) ? 1 : 0;
    PresetMemory& m = record_->current();
    if (m.values[PresetMemory::kSustainOnSlot] > 0.5f ||
        m.values[PresetMemory::kPortamentoOnSlot] > 0.5f)
    {
        if (engine_ != nullptr) engine_->setSustainPedal(down, channel);
        return;
    }
    m.values[PresetMemory::kHoldPedalSlot] = down != 0 ? 1.0f : 0.0f;
    keyboardRefreshCount_ = 1;
    controlsRefresh_ = 1;
    guiPending_.store(1);
    if (engine_ != nullptr) engine_->setKeyHold(down);
}

void CTavorSorrel::playNoteEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal)
{
    const auto push = [this](int32_t k, int32_t on, int32_t c, int32_t v)
    { pushNoteEvent(k, on, c, v); };
    if (pedal != -1)
    {
        // A pedal event after a release that the keys' wait holds back waits behind it, so that
        // the release ends its note as it would have without the wait, not held by the pedal.
        if (waitingNotes_.pedalWaits())
            waitingNotes_.holdPedal(channel, pedal);
        else
            applyPedal(channel, pedal);
    }
    if (key == -1 && pedal != -1) return;
    // An all-notes-off leaves nothing waiting (the pedal events before it still count); a key
    // that waited and was released meanwhile ends before it is played again.
    if (key < 0)
    {
        waitingNotes_.playHeldPedals([this](int32_t c, int32_t p) { applyPedal(c, p); });
        waitingNotes_.clear();
    }
    else
    {
        waitingNotes_.playOwedRelease(key, push);
    }
    // While a new sound is being taken, the keys pressed wait for it: handed to the engine now,
    // they would be held at rest by the reset that puts the new sound in place.
    if (key >= 0 && engine_ != nullptr && newSoundAwaited())
    {
        if (velocity > 0)
        {
            waitingNotes_.press(key, velocity, channel, eventAt_);
            controlsRefresh_ = 1;
            return;
        }
        if (waitingNotes_.release(key, channel, eventAt_)) return;
    }
    // A key that began late, with the sound it waited for, is released as long after its start
    // as it is held, however soon after that start its release comes; any other release waits
    // behind a pedal event that waits.
    if (key >= 0 && waitingNotes_.releaseLate(key, velocity, channel, eventAt_)) return;
    if (key >= 0 && velocity <= 0 && waitingNotes_.holdRelease(key, channel, eventAt_)) return;
    pushNoteEvent(key, velocity > 0 ? 1 : 0, channel, velocity);
}

int32_t CTavorSorrel::pushNoteEvent(int32_t key, int32_t on, int32_t channel, int32_t velocity)
{
    if (engine_ != nullptr) engine_->pushNoteEvent(key, on, channel, velocity);
    controlsRefresh_ = 1;
    return 0;
}

void CTavorSorrel::handleControllerChange(int32_t cc, int32_t value, int32_t)
{
    if (cc == 0) bankSelect_.receiveMsb(value & 0x7F);
    if (cc == 32) bankSelect_.receiveLsb(value & 0x7F);
    // A host that maps controllers to parameters hands them over as parameters: what reaches
    // the decoder then is bank select, from the host's program selection.
    if (midiLearn_.kind() == MidiLearn::Kind::HostMapped) return;
    // Any other controller is learned while learn is armed, else moves what it is bound to.
    if (midiLearn_.isReserved(cc) || hearLearnController(cc)) return;
    applyController(cc, value);
}

void CTavorSorrel::sendPseudoController(ParamId id, float value)
{
    if (id < pid::kSustain || id > pid::kAftertouch) return;
    const int32_t k = id - pid::kSustain;
    pseudoValue_[k].store(value == value ? value : 0.0f);
    pseudoPending_[k].store(1);
}
