#pragma once
// Dates in HTTP headers (the IMF-fixdate form), as seconds since 1601 like a FILETIME / 10^7.
#include <string>

std::string FormatHttpDate(unsigned long long seconds);
// False when the text is not a date this server writes; callers then ignore the header.
bool ParseHttpDate(const std::string& text, unsigned long long* seconds);
unsigned long long CurrentSeconds();
