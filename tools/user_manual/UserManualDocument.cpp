// UserManualDocument: the PDF's bytes, pulled in by the assembler from the build's output.
#include "tools/user_manual/UserManualDocument.h"

#include "presets/UserManual.h"

__asm__(".section .rodata\n"
        ".balign 16\n"
        ".global ts_user_manual_begin\n"
        ".hidden ts_user_manual_begin\n"
        "ts_user_manual_begin:\n"
        ".incbin \"" TS_USER_MANUAL_PDF "\"\n"
        ".global ts_user_manual_end\n"
        ".hidden ts_user_manual_end\n"
        "ts_user_manual_end:\n"
        ".previous\n");

extern "C" __attribute__((visibility("hidden"))) const unsigned char ts_user_manual_begin[];
extern "C" __attribute__((visibility("hidden"))) const unsigned char ts_user_manual_end[];

void registerUserManual()
{
    UserManual::setDocument(ts_user_manual_begin,
                            static_cast<size_t>(ts_user_manual_end - ts_user_manual_begin));
}
