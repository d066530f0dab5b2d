#include "presets/InstanceNotice.h"

#include "params/TextWriter.h"
#include "platform/FileSystem.h"
#include "presets/RecordReader.h"

#include <cstdlib>
#include <cstring>

void InstanceNotice::setUp(const std::string& userFolder, int32_t instanceNumber,
                           bool presentIsSeen)
{
    folder_ = userFolder;
    instanceNumber_ = instanceNumber;
    seen_.clear();
    if (!folder_.empty() && presentIsSeen) readNotice(seen_);
}

bool InstanceNotice::readNotice(std::string& bytes) const
{
    bytes.clear();
    return platform::readFile(path(), bytes);
}

int64_t InstanceNotice::countOf(const std::string& bytes)
{
    RecordReader reader(bytes);
    RecordReader::Token token;
    while (!reader.atEnd())
    {
        reader.readToken(token);
        if (std::strcmp(token, "NUM_MODIF") != 0) continue;
        reader.readToken(token);
        const long long count = std::strtoll(token, nullptr, 10);
        return count > 0 ? count : 0;
    }
    return 0;
}

bool InstanceNotice::post()
{
    if (folder_.empty()) return false;
    std::string before;
    readNotice(before);
    char text[96];
    TextWriter w(text, sizeof text);
    w.text("!NUM_INSTANCE_MOD#").integer(instanceNumber_, 6).text("#\n");
    w.text("!NUM_MODIF#").integer(static_cast<long>(countOf(before) + 1)).text("#\n");
    const std::string notice(text, w.length());
    if (!platform::writeFileAtomically(path(), notice)) return false;
    // Up to date before posting: the own notice is seen. Otherwise a notice of another instance
    // came in unseen, and the next poll must still answer a rescan.
    if (before == seen_) seen_ = notice;
    return true;
}

bool InstanceNotice::poll()
{
    if (folder_.empty()) return false;
    std::string bytes;
    if (!readNotice(bytes)) return false;
    RecordReader reader(bytes);
    RecordReader::Token first;
    reader.readToken(first);
    // A finished notice of an older writer is left alone: removing it here could remove a
    // notice posted in the meantime.
    if (std::strcmp(first, "removed") == 0) return false;
    if (bytes == seen_) return false;
    seen_ = bytes;
    return true;
}
