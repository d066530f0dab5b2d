// CClassePreset: construction, folders and slot paths, the information files and the tokenizer.
#include "presets/CClassePreset.h"

#include "params/CClassePresetCallback.h"
#include "params/TextWriter.h"
#include "platform/FileSystem.h"
#include "presets/PresetIdentifier.h"
#include "presets/PresetInfoRecord.h"

#include <cstring>
#include <set>
#include <string>

namespace
{
constexpr int32_t kFirstTokenCapacity = 128;
// Values are read up to their field: 63 characters.

bool isNameCharacter(unsigned char c, bool withDot)
{
    if (c >= '0' && c <= '9') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return true;
    switch (c)
    {
    case ' ':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '+':
    case '-':
    case '/':
    case '_':
        return true;
    case '.':
        return withDot;
    default:
        return false;
    }
}

// "!KEY#value#" and a line feed.
void appendRecord(std::string& text, const char* key, const char* value)
{
    text += '!';
    text += key;
    text += '#';
    text += value;
    text += "#\n";
}

void appendInteger(std::string& text, const char* key, long value, int minDigits)
{
    char digits[32];
    TextWriter(digits, sizeof digits).integer(value, minDigits);
    appendRecord(text, key, digits);
}
} // namespace

CClassePreset::CClassePreset(CClassePresetCallback* callback, PresetKind kind)
    : callback_(callback), kind_(kind), today_(platform::today)
{
    PresetInfoRecord::resetForReading(ownCurrent_, -1);
}

CClassePreset::~CClassePreset()
{
    // A manager that never read the catalogue knows no marks; its file would erase the marks
    // that other instances keep.
    if (!scanned_) return;
    // Marks another instance set since the last scan are taken in before the file is written,
    // so they survive this manager.
    if (pollInstanceFile()) readFavorites();
    writeFavorites();
}

void CClassePreset::setFolders(const std::string& factoryFolder, const std::string& userFolder)
{
    factoryFolder_ = factoryFolder;
    userFolder_ = userFolder;
}

void CClassePreset::setCurrent(PresetInfo* record)
{
    current_ = record != nullptr ? record : &ownCurrent_;
}

void CClassePreset::setDateSource(std::function<platform::LocalDate()> today)
{
    today_ = today ? std::move(today) : std::function<platform::LocalDate()>(platform::today);
}

std::string CClassePreset::slotFileName(PresetNumber number, const char* extension)
{
    char digits[32];
    TextWriter(digits, sizeof digits).integer(number, 4);
    std::string name = "preset";
    name += digits;
    name += extension;
    return name;
}

const std::string& CClassePreset::folderOf(PresetNumber number) const
{
    return isFactoryNumber(number) ? factoryFolder_ : userFolder_;
}

std::string CClassePreset::slotPath(PresetNumber number, const char* extension) const
{
    return folderOf(number) + slotFileName(number, extension);
}

int32_t CClassePreset::readToken(std::string_view bytes, size_t& position, char* buffer,
                                 int32_t capacity)
{
    if (buffer == nullptr || capacity < 1) return 1;
    int32_t length = 0;
    bool started = false;
    // "##": the previous token's closing mark, then the closing mark of an empty one (an empty
    // text in a record), so that the value is read as empty and the next key stays a key.
    if (position > 0 && position < bytes.size() && bytes[position - 1] == '#' &&
        bytes[position] == '#')
    {
        ++position;
        buffer[0] = '\0';
        return 0;
    }
    for (;;)
    {
        if (position >= bytes.size())
        {
            buffer[length] = '\0';
            return 1;
        }
        const auto c = static_cast<unsigned char>(bytes[position++]);
        if (c == 0)
        {
            buffer[length] = '\0';
            return 1;
        }
        const bool lineEnd = c == '\r' || c == '\n';
        if (started && (c == '#' || lineEnd))
        {
            buffer[length] = '\0';
            return 0;
        }
        if (c == '#' || c == '!' || lineEnd) continue;
        started = true;
        if (c < 32) continue;
        if (length == capacity - 1)
        {
            // The byte past the capacity is lost; the rest is the next token.
            buffer[length] = '\0';
            return 0;
        }
        buffer[length++] = static_cast<char>(c);
    }
}

bool CClassePreset::isValidName(const char* text, bool withDot)
{
    if (text == nullptr) return false;
    size_t n = 0;
    for (; text[n] != '\0'; ++n)
    {
        if (n >= static_cast<size_t>(kTextChars)) return false;
        if (!isNameCharacter(static_cast<unsigned char>(text[n]), withDot)) return false;
    }
    return n > 0;
}

namespace
{
SlotState stateOfInformation(std::string_view bytes)
{
    size_t position = 0;
    char token[kFirstTokenCapacity];
    CClassePreset::readToken(bytes, position, token, kFirstTokenCapacity);
    if (!CClassePreset::isValidName(token)) return SlotState::Damaged;
    if (std::strcmp(token, "removed") == 0) return SlotState::Removed;
    return SlotState::Valid;
}
} // namespace

SlotState CClassePreset::slotState(bool informationFile, PresetNumber number,
                                   const std::string& folder) const
{
    if (folder.empty()) return SlotState::Missing;
    std::string bytes;
    if (!platform::readFile(folder + slotFileName(number, informationFile ? ".inf" : ".init"),
                            bytes))
        return SlotState::Missing;
    if (!platform::fileExists(folder + slotFileName(number, ".prt"))) return SlotState::Missing;
    return stateOfInformation(bytes);
}

int32_t CClassePreset::checkPresetSlot(bool informationFile, PresetNumber number,
                                       const std::string& folder) const
{
    const SlotState state = slotState(informationFile, number, folder);
    return state == SlotState::Damaged ? 2 : static_cast<int32_t>(state);
}

int32_t CClassePreset::readPresetInfo(PresetNumber number, PresetInfo* record,
                                      const std::string& folder, bool* readWhole)
{
    if (record == nullptr || folder.empty()) return 1;
    std::string bytes;
    if (!platform::readFile(folder + slotFileName(number, ".inf"), bytes)) return 1;
    if (!platform::fileExists(folder + slotFileName(number, ".prt"))) return 1;
    if (stateOfInformation(bytes) != SlotState::Valid) return 2;
    if (readWhole != nullptr) *readWhole = isReadInFull(bytes);
    return readPresetInfoText(bytes, number, record);
}

bool CClassePreset::isReadInFull(std::string_view bytes)
{
    // The dates are not needed: the writer dates the file itself, and a file without them loses
    // nothing by a rewrite.
    if (bytes.find('\0') != std::string_view::npos) return false;
    static constexpr const char* kNeeded[] = {"NOM_PRESET",  "NOM_BANQUE", "NOM_AUTEUR",
                                              "NOM_PROJET",  "NOM_GENRE",  "NOM_TYPE",
                                              "NOM_FEELING", "USINE"};
    // Every token counts as a key: a key written with an empty value is followed by the next
    // key directly.
    std::set<std::string> tokens;
    char token[kTextChars + 1];
    size_t position = 0;
    for (bool end = false; !end;)
    {
        end = readToken(bytes, position, token, static_cast<int32_t>(sizeof token)) != 0;
        if (token[0] != '\0') tokens.insert(token);
    }
    for (const char* needed : kNeeded)
        if (tokens.count(needed) == 0) return false;
    return true;
}

bool CClassePreset::isFactoryPreset(const PresetInfo& record) const
{
    if (isFactoryRecord(record)) return true;
    if (!isFactoryNumber(record.number)) return false;
    // A file that cannot be read now tells nothing of its flag either.
    const std::string& folder = folderOf(record.number);
    std::string bytes;
    return folder.empty() ||
           !platform::readFile(folder + slotFileName(record.number, ".inf"), bytes) ||
           !isReadInFull(bytes);
}

int32_t CClassePreset::readPresetInfoText(std::string_view bytes, PresetNumber number,
                                          PresetInfo* record)
{
    PresetInfoRecord::resetForReading(*record, number);
    if (callback_ != nullptr) callback_->beginPresetInfo(record);
    InfoTokens file(bytes);
    int32_t answer = CClassePresetCallback::kEntryRead;
    while (!file.atEnd() && answer != CClassePresetCallback::kEntryEndOfFile)
    {
        answer = callback_ != nullptr ? callback_->readPresetInfoEntry(file, record)
                                      : PresetInfoRecord::readEntry(file, *record);
    }
    // Whatever the entry reader did, the record's texts end inside their fields.
    PresetInfoRecord::cleanTexts(*record);
    record->number = number;
    const int32_t verdict = callback_ != nullptr ? callback_->endPresetInfo(record)
                                                 : CClassePresetCallback::kInfoAccepted;
    return verdict == CClassePresetCallback::kInfoAccepted ? 0 : 2;
}

std::string CClassePreset::todayText() const
{
    const platform::LocalDate date = today_();
    char text[32];
    TextWriter(text, sizeof text)
        .character(' ')
        .integer(date.day, 2)
        .character('/')
        .integer(date.month, 2)
        .character('/')
        .integer(date.year, 4);
    text[kDateChars] = '\0';
    return text;
}

std::string CClassePreset::presetInfoText(PresetInfo& record, const char* today)
{
    PresetInfoRecord::cleanTexts(record);
    std::string text;
    text.reserve(640);
    appendRecord(text, "NOM_PRESET", record.name);
    appendRecord(text, "NOM_BANQUE", record.bank);
    appendRecord(text, "NOM_AUTEUR", record.author);
    appendRecord(text, "NOM_PROJET", record.project);
    appendRecord(text, "NOM_GENRE", record.style);
    appendRecord(text, "NOM_TYPE", record.type);
    appendRecord(text, "NOM_FEELING", record.feeling);
    appendRecord(text, "DATE_CREATION", record.creationDate);
    appendRecord(text, "DATE_MODIFICATION", record.modificationDate);
    appendInteger(text, "STEREO", record.stereo, 2);
    appendInteger(text, "FREQECH", record.sampleRate, 1);
    appendInteger(text, "NBRSAMPLETOTAL", record.sampleTotal, 1);
    char pitch[48];
    TextWriter(pitch, sizeof pitch).scientific(record.pitch, 6);
    appendRecord(text, "PITCH", pitch);
    appendInteger(text, "IDENTIFICATEUR", record.identifier, 1);
    // The synth object may add records of its own (the text being built is handed over).
    if (callback_ != nullptr) callback_->writePresetInfoExtra(&text, &record);
    char date[kDateChars + 1];
    PresetInfoRecord::copyText(date, today);
    appendRecord(text, "DATE_MODIFICATION", date);
    appendInteger(text, "USINE", record.factory, 2);
    appendInteger(text, "NUMERO_PRESET", record.number, 4);
    return text;
}

int32_t CClassePreset::writePresetInfo(PresetInfo* record)
{
    // A factory preset's file is written too (its tags, the identifier a scan gives it), in its
    // own folder and with its factory flag; deleting and renaming are what skip it. A folder that
    // cannot be written leaves the old file whole: the temporary file is never renamed.
    if (record == nullptr) return 1;
    const std::string& folder = folderOf(record->number);
    if (folder.empty()) return 1;
    if (record->identifier <= 0 || (record->identifier == 32766 && record->number > 1000))
        record->identifier = newIdentifier();
    const std::string today = todayText();
    const std::string text = presetInfoText(*record, today.c_str());
    if (!platform::writeFileAtomically(folder + slotFileName(record->number, ".inf"), text))
        return 1;
    PresetInfoRecord::copyText(record->modificationDate, today.c_str());
    writeInstanceFile();
    return 0;
}

int32_t CClassePreset::newIdentifier()
{
    // Draws again when the catalogue already holds the value, so that two presets of this
    // manager never share one.
    int32_t identifier = 0;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        identifier = callback_ != nullptr ? callback_->newPresetIdentifier()
                                          : PresetIdentifier::make(IdentifierSources::system());
        bool taken = false;
        for (const auto& entry : catalogue_)
        {
            if (entry.second.identifier == identifier)
            {
                taken = true;
                break;
            }
        }
        if (!taken && identifier > 0) break;
    }
    return identifier;
}
