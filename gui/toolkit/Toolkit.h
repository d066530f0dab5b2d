// Process-wide start and end of the toolkit. exitToolkit lets the drawing and font libraries
// free their process-wide caches; call it once, when no view, bitmap or context is left.
#pragma once

void exitToolkit();
