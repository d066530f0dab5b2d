// PrivateLibraryCopy: a shared library loaded a second time into one process, from a copy of its
// file beside it, so that the copy comes with statics of its own in their pristine state (the
// dynamic loader shares one loaded object among all that open the same file). The copy is
// removed from the folder once loaded. Used by tests that fork children from a process whose
// earlier tests already used a plug-in library.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace privatelibrary
{
// The handle of the new copy (RTLD_NOW | RTLD_LOCAL), or null when it could not be made.
inline void* open(const std::string& path)
{
    static std::atomic<int> copies{0};
    const std::filesystem::path original(path);
    const std::filesystem::path copy =
        original.parent_path() /
        (".private-" + std::to_string(getpid()) + "-" + std::to_string(copies.fetch_add(1)) + "-" +
         original.filename().string());
    std::error_code error;
    if (!std::filesystem::copy_file(original, copy,
                                    std::filesystem::copy_options::overwrite_existing, error))
        return nullptr;
    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::filesystem::remove(copy, error);
    return handle;
}
} // namespace privatelibrary
