#pragma once
#include "Scrivel.h"

// A colouring of script lines like the one the program does for notification 503: one pass,
// keywords by binary search in a sorted table, strings, and // comments to the end of the line.
void ColourSampleLine(EDITOR_COLOUR_REQUEST* request, bool dark);
