// factory_presets: writes the factory presets of the library's table as files into a folder,
// after checking that every preset builds from keys and values the files keep.
#include "params/PresetMemory.h"
#include "platform/FileSystem.h"
#include "presets/FactoryLibrary.h"
#include "presets/InitMemory.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    // Exit code 2 is for wrong usage; every later failure returns 1.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    // A trailing slash is added so that the folder can be used as a prefix for file names.
    if (folder.empty() || folder.back() != '/') folder += '/';

    auto init = std::make_unique<PresetMemory>();
    auto memory = std::make_unique<PresetMemory>();
    // The memory is zeroed before InitMemory::reset, so any bytes that reset leaves alone read as
    // zero.
    std::memset(init.get(), 0, sizeof(PresetMemory));
    InitMemory::reset(*init);
    int problems = 0;
    // Every preset is built, and each failure is printed, before the program gives up, so one run
    // lists all problems.
    for (const FactoryPreset& preset : FactoryLibrary::presets())
    {
        std::string problem;
        if (!FactoryLibrary::buildMemory(preset, *init, *memory, &problem))
        {
            std::fprintf(stderr, "%s\n", problem.c_str());
            ++problems;
        }
    }
    // No folder is created and no file is written unless every preset built.
    if (problems > 0) return 1;
    if (!platform::makeDirectories(folder))
    {
        std::fprintf(stderr, "cannot create %s\n", folder.c_str());
        return 1;
    }
    const int32_t written = FactoryLibrary::writeAll(folder);
    // A negative count means writing failed.
    if (written < 0)
    {
        std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
        return 1;
    }
    std::printf("%d files of %zu presets written to %s\n", written,
                FactoryLibrary::presets().size(), folder.c_str());
    return 0;
}
