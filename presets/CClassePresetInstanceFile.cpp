// CClassePreset: the notice in the shared instance file that this instance changed preset files.
#include "presets/CClassePreset.h"

#include "platform/FileSystem.h"
#include "synth/TextWriter.h"

void CClassePreset::writeInstanceFile()
{
    if (userFolder_.empty()) return;
    char text[48];
    TextWriter writer(text, sizeof text);
    writer.text("!NUM_INSTANCE_MOD#").integer(instanceNumber_, 6).text("#\n");
    platform::writeFileAtomically(userFile(kInstanceFile), std::string_view(text, writer.length()));
}
