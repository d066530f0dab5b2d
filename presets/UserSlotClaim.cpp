#include "presets/UserSlotClaim.h"

#include "params/TextWriter.h"
#include "platform/FileSystem.h"

std::string UserSlotClaim::fileName(int32_t number, const char* extension)
{
    char text[32];
    TextWriter w(text, sizeof text);
    w.text("preset").integer(number, 4).text(extension);
    return std::string(text, w.length());
}

int32_t UserSlotClaim::claim(const std::string& userFolder,
                             const std::function<bool(int32_t)>& isFree)
{
    if (userFolder.empty() || !platform::isDirectory(userFolder)) return -1;
    for (int32_t n = kFirstNewNumber; n <= kLastNumber; ++n)
    {
        if (isFree && !isFree(n)) continue;
        if (platform::createFileExclusively(userFolder + fileName(n, ".prt"))) return n;
    }
    return -1;
}
