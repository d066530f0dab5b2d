// InstanceNotice: the shared instance file through which running instances learn that another
// one changed the preset files.
//
// One small file, "Modif" in the user folder, holds the latest notice: the number of the instance
// that posted it ("NUM_INSTANCE_MOD") and a notice count ("NUM_MODIF") one above the count the
// poster found. An instance posts after it wrote preset files; the whole file is replaced through
// a temporary file and a rename, so a reader never sees half a notice. Every instance polls the
// file from its idle handler and remembers the notice it last saw; a notice it has not seen means
// that preset files changed and the catalogue must be rescanned. No live notice is ever deleted,
// so an instance that polls late, in this process or another, still finds it; a newer notice
// replaces an older one, and the one rescan it causes shows both changes. An instance's own
// notice causes no rescan unless another notice came in unseen before it.
//
// Runs on the user-interface thread (idle handler and preset operations); never on the audio
// thread.
#pragma once

#include <cstdint>
#include <string>

class InstanceNotice
{
public:
    static constexpr const char* kFileName = "Modif";

    InstanceNotice() = default;
    // `userFolder` ends with '/'; an empty folder disables the notice. With `presentIsSeen` the
    // notice the file holds now counts as seen (the instance has just scanned the folders);
    // otherwise the first poll that finds a notice answers a rescan.
    void setUp(const std::string& userFolder, int32_t instanceNumber, bool presentIsSeen = true);
    int32_t instanceNumber() const { return instanceNumber_; }

    // Posts a notice of this instance; false when the file could not be written.
    bool post();
    // True once per notice that this instance has not seen yet (then rescan). A missing file or a
    // finished notice ("!removed#") is no notice.
    bool poll();

    // The notice count of a file's bytes (0 when it has none).
    static int64_t countOf(const std::string& bytes);

private:
    std::string path() const { return folder_ + kFileName; }
    bool readNotice(std::string& bytes) const;

    std::string folder_;
    int32_t instanceNumber_ = 0;
    std::string seen_;
};
