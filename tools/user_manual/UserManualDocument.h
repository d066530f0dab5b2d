// UserManualDocument: the user manual PDF compiled into a plug-in library. The library's entry
// hands it to the preset side once, which writes it beside the install directory at first use.
#pragma once

void registerUserManual();
