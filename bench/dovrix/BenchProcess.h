#pragma once
// Process measurements for the benchmark: memory counters, time, and running this program again
// in a child process so that each library's peak memory is its own.
#include <windows.h>

#include <string>

struct MemorySample {
  SIZE_T workingSet;
  SIZE_T peakWorkingSet;
  SIZE_T privateBytes;
  SIZE_T peakPrivateBytes;
};

MemorySample SampleMemory();
double Seconds();
// Runs this executable with `arguments` and collects what it prints; false when it fails.
bool RunChild(const std::wstring& arguments, std::string* output);
