// UserManual: the carried document, its version stamp and the install beside the directory.
#include "presets/UserManual.h"

#include "platform/FileSystem.h"

#include <atomic>

namespace
{
std::atomic<const unsigned char*> gBytes{nullptr};
std::atomic<size_t> gSize{0};

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
} // namespace

void UserManual::setDocument(const unsigned char* bytes, size_t size)
{
    gSize.store(bytes != nullptr ? size : 0);
    gBytes.store(bytes);
}

std::string_view UserManual::document()
{
    const unsigned char* bytes = gBytes.load();
    if (bytes == nullptr) return {};
    return {reinterpret_cast<const char*>(bytes), gSize.load()};
}

std::string UserManual::versionOf(std::string_view document)
{
    // FNV-1a, 64 bits: any change of the bytes changes the version.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : document)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<size_t>(i)] = kDigits[hash & 15];
    return text;
}

int32_t UserManual::install(const std::string& path, std::string_view document)
{
    if (document.empty() || path.empty()) return 0;
    const std::string stampPath = path + kStampSuffix;
    const std::string version = versionOf(document);
    std::string stamp;
    if (platform::fileExists(path) && platform::readFile(stampPath, stamp) && stamp == version)
        return 0;
    const std::string folder = folderOf(path);
    if (!folder.empty() && !platform::makeDirectories(folder)) return -1;
    // The document first: a stamp never names a manual that is not there.
    if (!platform::writeFileAtomically(path, document)) return -1;
    return platform::writeFileAtomically(stampPath, version) ? 1 : -1;
}
