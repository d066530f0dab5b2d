// FileSystem: whole-file reads and crash-safe whole-file writes of the system's small text files.
//
// Every settings and preset file is written in one piece: the bytes go to a temporary file in the
// same folder, are flushed to the disk, and the temporary file is then renamed over the old one.
// A write that fails at any step answers false and leaves the old file as it was; nothing ever
// sees a half-written file. Reads take the file as raw bytes (no line-end or encoding translation).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{
// The most a read takes: 4 MiB, a hundred times the largest file the system writes (a data file
// with every key is about 40 KiB).
inline constexpr size_t kReadLimitBytes = size_t{4} << 20;

// Reads the whole file into `bytes`; false (with `bytes` empty) when it cannot be opened or read,
// when it is not a regular file (a folder, a FIFO, a device, or a link to one: opening never
// waits), or when it holds more than `limit` bytes.
bool readFile(const std::string& path, std::string& bytes, size_t limit = kReadLimitBytes);

// Writes `bytes` as the whole content of `path`. `beforeRename`, when given, runs once the
// temporary file is complete and flushed; answering false abandons the write there (the
// temporary file is removed and the old file kept), as an interrupted write would.
bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         const std::function<bool()>& beforeRename = {});

bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);

// The names of the regular files in a folder (no order); false when it cannot be listed.
bool listFiles(const std::string& folder, std::vector<std::string>& names);

// Renames a file; false when it failed (the old name then still holds the file).
bool renameFile(const std::string& from, const std::string& to);

// Creates the folder and its missing parents; true when it exists as a folder afterwards.
bool makeDirectories(const std::string& path);

// True when a file can be created in the folder (checked by creating and removing one, so that
// it holds for every user, the super-user included).
bool canCreateFilesIn(const std::string& folder);

// Creates an empty file only when no file of that name exists, in one step that no other
// process or thread can interleave with; false when it existed or could not be created. Two
// callers racing for one name never both succeed.
bool createFileExclusively(const std::string& path);

// Removes a file; false when it could not be removed (or was not there).
bool removeFile(const std::string& path);
// Creates a new folder with a unique name starting with `prefix` inside `parent`; answers its
// path ending with '/', or "" when none could be created.
std::string makeUniqueFolder(const std::string& parent, const std::string& prefix);
// The system's folder for temporary files.
std::string temporaryFolder();
} // namespace platform
