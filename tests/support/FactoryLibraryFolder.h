// FactoryLibraryFolder: the factory library as an installer writes it, in a temporary folder made
// once per test program, for the checks that load factory presets into a synth object.
#pragma once

#include "presets/FactoryLibrary.h"
#include "support/TempFolder.h"

#include <string>

namespace factory_folder
{
// The folder, with a trailing '/'.
inline const std::string& path()
{
    static TempFolder folder;
    static const std::string written = []
    {
        const std::string p = folder.path() + "/";
        FactoryLibrary::writeAll(p);
        return p;
    }();
    return written;
}
} // namespace factory_folder
