#include "gui/toolkit/Toolkit.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

void exitToolkit()
{
    cairo_debug_reset_static_data();
    FcFini();
}
