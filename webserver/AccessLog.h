#pragma once
// The console log: the ready line, one line per request and script errors. Lines from many threads
// never interleave, and each is flushed at once so that a reading parent (the IDE, a test) sees it.
#include <string>

void LogLine(const std::string& line);
void LogRequest(const std::string& method, const std::string& path, int status, unsigned long long bytes,
                unsigned milliseconds);
