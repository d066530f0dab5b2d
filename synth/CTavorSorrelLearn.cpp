// CTavorSorrel: the controller map. Learning a controller, a bound controller moving its
// parameters, the MIDI panel's actions (the controller field, remove, remove all) and texts, the
// map's record in the host's state and its text file.
//
// The map is one MidiLearn of this object. The audio thread reads it (a bound controller moves
// its parameters: decoded here from MIDI, or delivered by a host that maps the controller to its
// parameter) and tells what it heard while learn was armed; only the user-interface thread
// changes it: the GUI idle tick binds a heard controller, the panel's actions, a restored state
// and an imported file. After every change the panel is shown the new map and the GUI updater is
// told (the VST 3 controller hands the map to its processor and the host's MIDI mapping).
#include "params/HostParamMapping.h"
#include "params/ParamBehaviour.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/FileSystem.h"
#include "synth/CMiseAJourGraphisme.h"
#include "synth/CTavorSorrel.h"
#include "synth/MidiLearnFile.h"
#include "synth/StateChunk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace
{
constexpr float kDataScale = 1.0f / 127.0f;

// What MIDI decoding makes of a reserved controller, for the notice that refuses it.
const char* reservedMeaning(int32_t cc)
{
    switch (cc)
    {
    case 0:
    case 32:
        return "bank select";
    case 1:
        return "the modulation wheel";
    case 11:
        return "expression";
    case 64:
        return "the sustain pedal";
    default:
        return "a channel mode message";
    }
}

std::string fileNameOf(const char* path)
{
    const std::string p = path != nullptr ? path : "";
    const size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// How the panel names a controller: its number, or aftertouch and pitch bend by name.
std::string controllerName(int32_t cc)
{
    if (cc == MidiLearn::kAftertouch) return "Aftertouch";
    if (cc == MidiLearn::kPitchBend) return "Pitch bend";
    return "CC " + std::to_string(cc);
}

std::string plural(int32_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
} // namespace

// ---- learning ----

void CTavorSorrel::setMidiLearnTarget(int32_t index)
{
    midiLearnTarget_.store(index < 0 ? -1 : MidiLearn::learnableId(index));
}

int32_t CTavorSorrel::selectMidiLearnParameter(ParamId id)
{
    const int32_t index = MidiLearn::learnableIndex(id);
    midiLearnTarget_.store(index >= 0 ? id : -1);
    return index;
}

bool CTavorSorrel::bindMidiController(ParamId id, int32_t cc)
{
    if (midiLearn_.bind(id, cc) != MidiLearn::BindResult::Bound) return false;
    controllerMapChanged();
    return true;
}

bool CTavorSorrel::unbindMidiController(ParamId id)
{
    if (!midiLearn_.unbind(id)) return false;
    controllerMapChanged();
    return true;
}

bool CTavorSorrel::hearLearnController(int32_t cc)
{
    if (midiLearnArmed_.load() == 0 || MidiLearn::learnableIndex(midiLearnTarget_.load()) < 0 ||
        cc < 0 || cc >= midiLearn_.controllerCount())
        return false;
    (midiLearn_.isReserved(cc) ? learnRefused_ : learnHeard_).store(cc);
    return true;
}

void CTavorSorrel::takeHeardController()
{
    const int32_t refused = learnRefused_.exchange(-1);
    const int32_t heard = learnHeard_.exchange(-1);
    if (midiLearnArmed_.load() == 0) return;
    if (heard >= 0)
    {
        // Learning ends with the first controller it takes.
        midiLearnArmed_.store(0);
        show(pid::kLearnSwitch, 0.0f);
        assignController(midiLearnTarget_.load(), heard);
    }
    else if (refused >= 0)
    {
        setLearnNotice("Controller " + std::to_string(refused) + " is " + reservedMeaning(refused) +
                       ": it cannot be learned. Move another controller.");
    }
}

// ---- a bound controller moves its parameters (audio thread) ----

float CTavorSorrel::learnedValue(ParamId id, float hostValue)
{
    const float value = HostParamMapping::fromHost(id, hostValue);
    return ParamBehaviour::of(id).store == ParamStoreKind::GlobalTune ? semitoneTuning(value)
                                                                      : value;
}

void CTavorSorrel::applyLearnedValue(ParamId id, float value, bool apply)
{
    // Stored and applied as the editor's change of the same value is, and marked as one; the
    // editor shows it at its next tick.
    if (ParamBehaviour::of(id).marksModified) setModifiedFlag();
    storeAndApplyChange(id, learnedValue(id, value), apply);
    dirtyFlags_->mark(id);
    guiPending_.store(1);
}

void CTavorSorrel::applyController(int32_t cc, int32_t value)
{
    if (record_ == nullptr) return;
    int32_t indices[MidiLearn::kRowEntries];
    const int32_t n = midiLearn_.row(cc, indices);
    if (n == 0) return;
    const AudioScope scope(*this);
    const float v = static_cast<float>(value & 0x7F) * kDataScale;
    for (int32_t k = 0; k < n; ++k) moveLearned(indices[k], v, scope.ownsMemory());
}

bool CTavorSorrel::applyMappedParameter(ParamId id, float hostValue)
{
    const int32_t index = MidiLearn::learnableIndex(id);
    if (record_ == nullptr || index < 0 || midiLearn_.controllerOf(index) < 0) return false;
    if (!std::isfinite(hostValue)) return true;
    const AudioScope scope(*this);
    const float v = std::clamp(hostValue, 0.0f, 1.0f);
    // A value the memory holds already changes nothing, unless a staged preset is to replace
    // the memory: then it is kept for after the take.
    if (scope.ownsMemory() && !stagedPreset_.pending() &&
        learnedValue(id, v) == ParamTable::storedValue(record_->current(), id))
        return true;
    moveLearned(index, v, scope.ownsMemory());
    return true;
}

void CTavorSorrel::moveLearned(int32_t index, float hostValue, bool ownsMemory)
{
    if (!ownsMemory)
    {
        // Another thread holds the memories: the next block that owns them stores the value.
        deferredLearned_[index] = hostValue;
        anyDeferred_ = true;
        return;
    }
    // A preset staged for the block loop is about to replace the memory the value goes into: it
    // was moved after the preset was chosen, so it is stored again once the preset is taken.
    if (stagedPreset_.pending()) stagedLearned_[index] = hostValue;
    applyLearnedValue(MidiLearn::learnableId(index), hostValue, true);
    movedValue_[index].store(hostValue);
}

bool CTavorSorrel::takeMovedParameter(ParamId& id, float& hostValue)
{
    for (int32_t i = 0; i < MidiLearn::kLearnableCount; ++i)
    {
        const float v = movedValue_[i].exchange(std::numeric_limits<float>::quiet_NaN());
        if (std::isnan(v)) continue;
        id = MidiLearn::learnableId(i);
        hostValue = v;
        return true;
    }
    return false;
}

// ---- the MIDI panel ----

void CTavorSorrel::setLearnNotice(std::string text)
{
    // An empty notice clears the panel's line for its list of what the controller moves.
    if (text.empty() && learnNotice_.empty()) return;
    learnNotice_ = std::move(text);
    if (guiUpdater_ != nullptr) show(pid::kLearnNotice, 1.0f);
}

void CTavorSorrel::controllerMapChanged()
{
    if (guiUpdater_ == nullptr) return;
    // The panel shows the new map at the GUI's next tick: a state restored by the host may
    // arrive on another thread than the editor's.
    markDirty(pid::kLearnController);
    markDirty(pid::kLearnBoundList);
    guiUpdater_->notifyMidiMappingChanged();
}

void CTavorSorrel::assignController(ParamId id, int32_t cc)
{
    const char* name = ParamTable::name(id);
    switch (midiLearn_.bind(id, cc))
    {
    case MidiLearn::BindResult::Bound:
        // An earlier refusal is over: the panel shows the new binding.
        setLearnNotice({});
        controllerMapChanged();
        return;
    case MidiLearn::BindResult::NotLearnable:
        setLearnNotice("Choose a parameter first, then its controller.");
        break;
    case MidiLearn::BindResult::NoController:
        setLearnNotice("A controller number is 0 to " +
                       std::to_string(midiLearn_.controllerCount() - 1) + ".");
        break;
    case MidiLearn::BindResult::Reserved:
        setLearnNotice("Controller " + std::to_string(cc) + " is " + reservedMeaning(cc) +
                       ": it cannot be learned.");
        break;
    case MidiLearn::BindResult::RowFull:
        setLearnNotice(controllerName(cc) + " moves " + std::to_string(MidiLearn::kRowEntries) +
                       " parameters already: remove one before adding " +
                       (name != nullptr ? name : "another") + ".");
        break;
    }
    // The field shows the controller the parameter keeps.
    markDirty(pid::kLearnController);
}

void CTavorSorrel::learnAction(ParamId id, float value)
{
    // The editor's side changes the map; the processor half of a VST 3 plug-in takes the whole
    // map from its controller instead.
    if (guiUpdater_ == nullptr) return;
    const ParamId target = midiLearnTarget_.load();
    if (id == pid::kLearnController)
    {
        // A plain controller number; -1 ("None") unbinds.
        if (value == -1.0f)
        {
            if (midiLearn_.unbind(target)) controllerMapChanged();
            return;
        }
        const bool whole = std::isfinite(value) && value == std::floor(value);
        const bool known =
            value >= 0.0f && value < static_cast<float>(midiLearn_.controllerCount());
        assignController(target, whole && known ? static_cast<int32_t>(value) : -1);
        return;
    }
    // The remove buttons act on their press.
    if (value <= 0.5f) return;
    if (id == pid::kLearnRemove)
    {
        if (midiLearn_.unbind(target)) controllerMapChanged();
    }
    else if (id == pid::kLearnRemoveAll)
    {
        midiLearn_.clear();
        controllerMapChanged();
    }
}

void CTavorSorrel::getLearnPanelText(ParamId id, char* text, size_t size)
{
    const ParamId target = midiLearnTarget_.load();
    const int32_t index = MidiLearn::learnableIndex(target);
    const int32_t cc = index >= 0 ? midiLearn_.controllerOf(index) : -1;
    if (id == pid::kLearnParameterName)
    {
        const char* name = index >= 0 ? ParamTable::name(target) : nullptr;
        copyText(text, size, name != nullptr ? name : "");
    }
    else if (id == pid::kLearnController)
    {
        if (cc >= 0)
            std::snprintf(text, size, "%d", static_cast<int>(cc));
        else
            copyText(text, size, "None");
    }
    else if (id == pid::kLearnNotice)
    {
        copyText(text, size, learnNotice_.c_str());
    }
    else if (cc < 0)
    {
        copyText(text, size, "");
    }
    else
    {
        // Every parameter the chosen controller moves: long names, or short ones when the long
        // ones do not fit.
        int32_t indices[MidiLearn::kRowEntries];
        const int32_t n = midiLearn_.row(cc, indices);
        for (const bool longNames : {true, false})
        {
            std::string list = controllerName(cc) + " moves: ";
            for (int32_t k = 0; k < n; ++k)
            {
                const ParamId bound = MidiLearn::learnableId(indices[k]);
                const char* name =
                    longNames ? ParamTable::name(bound) : ParamTable::shortName(bound);
                list += k > 0 ? ", " : "";
                list += name != nullptr ? name : "-";
            }
            if (list.size() < size || !longNames)
            {
                copyText(text, size, list.c_str());
                return;
            }
        }
    }
}

// ---- the host's state ----

size_t CTavorSorrel::getLearnRecord(unsigned char* out) const
{
    return out != nullptr ? StateChunk::writeLearnRecord(midiLearn_, out) : 0;
}

bool CTavorSorrel::setLearnRecord(const void* data, size_t size)
{
    // The GUI side and the host hear of a map that changed only.
    MidiLearn before(midiLearn_.kind());
    (void)before.copyFrom(midiLearn_);
    if (!StateChunk::readLearnRecord(data, size, midiLearn_)) return false;
    if (!before.sameAs(midiLearn_)) controllerMapChanged();
    return true;
}

void CTavorSorrel::takeLearnRecord(const unsigned char* data, size_t size)
{
    if (size > 0)
    {
        setLearnRecord(data, size);
    }
    else if (midiLearn_.boundCount() > 0)
    {
        midiLearn_.clear();
        controllerMapChanged();
    }
}

// ---- the text file ----

bool CTavorSorrel::importMidiMap(const char* path)
{
    const std::string name = fileNameOf(path);
    std::string text;
    if (path == nullptr || !platform::readFile(path, text, MidiLearnFile::kMaxBytes))
    {
        setLearnNotice(name + " could not be read: nothing was imported.");
        return false;
    }
    const MidiLearnFile::ReadResult r = MidiLearnFile::read(text, midiLearn_);
    if (!r.ok)
    {
        setLearnNotice(r.badLine == 1
                           ? name + " is no controller map: nothing was imported."
                           : name + " was not imported: line " + std::to_string(r.badLine) +
                                 " is not a controller number and a parameter name.");
        return false;
    }
    controllerMapChanged();
    std::string notice =
        "Imported " + plural(r.taken, "assignment", "assignments") + " from " + name + ".";
    if (r.skipped > 0)
        notice += " Skipped " + plural(r.skipped, "line", "lines") +
                  " naming no learnable parameter or a controller that cannot be learned.";
    setLearnNotice(notice);
    return true;
}

bool CTavorSorrel::exportMidiMap(const char* path)
{
    const std::string name = fileNameOf(path);
    if (path == nullptr || !platform::writeFileAtomically(path, MidiLearnFile::write(midiLearn_)))
    {
        setLearnNotice("The controller map could not be written to " + name + ".");
        return false;
    }
    setLearnNotice("Exported " + plural(midiLearn_.boundCount(), "assignment", "assignments") +
                   " to " + name + ".");
    return true;
}
