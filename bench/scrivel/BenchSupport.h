#pragma once
#include <windows.h>

#include <cstddef>

// Clock, figures and the counters that the editor benchmarks share.
double Now();
double Median(double* times, int count);
double Worst(const double* times, int count);
void Report(const char* what, double value, const char* unit, double bar);
void ReportRatio(const char* what, double value, double bar);

// Replaces an imported function in `module`'s import table, so that every call the module makes
// goes through the replacement; returns the original or null when the module does not import it.
void* PatchImport(HMODULE module, const char* dll, const char* name, void* replacement);

// Counts the editor's SetScrollInfo calls by wrapping the call in Scrivel.dll's import table, and
// apart the calls that redraw the bar (the costly part in a shown window).
bool CountScrollCalls();
long ScrollCalls();
long ScrollRedraws();

// Tracks the bytes that Scrivel.dll holds from the C heap (malloc, realloc, free through its
// import table) and the highest level since the last ResetHeapPeak.
bool TrackEditorHeap();
long long EditorHeapBytes();
long long EditorHeapPeak();
void ResetHeapPeak();
