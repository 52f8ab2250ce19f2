#pragma once
#include <windows.h>

#include "Scrivel.h"

// The parts of scrivel_bench, each printing its own figures next to their bars.

// 100 MB of code in 2 million lines of 50 characters (the widest are those of line % 4 == 3).
wchar_t* BuildLines(INT64 lines, INT64 lineLength, INT64* length);

// An editor in a real, visible 1000 x 800 window with its scroll bars: typing at the end of the
// widest line of the 100 MB text and of 2 million empty lines, each key painted as a user sees it.
void RunShownWindow();
// Keystrokes at the end of single lines of 10, 20, 40 and 80 MB.
void RunLongLines();
// The document's memory for 2 million empty lines, settled and at its peak while loading.
void RunEmptyLinesMemory();
