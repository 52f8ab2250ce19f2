/*
 * Converts between HTTP date strings and whole seconds on the FILETIME scale, through the Win32
 * calendar conversions in UTC.
 */
#include "HttpDate.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

FILETIME ToFileTime(unsigned long long seconds) {
  ULARGE_INTEGER value;
  // One second is 10^7 FILETIME ticks of 100 ns; 0 maps to the start of 1601.
  value.QuadPart = seconds * 10000000ull;
  FILETIME time;
  time.dwLowDateTime = value.LowPart;
  time.dwHighDateTime = value.HighPart;
  return time;
}
}  // namespace

std::string FormatHttpDate(unsigned long long seconds) {
  FILETIME time = ToFileTime(seconds);
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&time, &st)) return std::string();
  char text[40];
  // Example: FormatHttpDate(0) gives "Mon, 01 Jan 1601 00:00:00 GMT"; a time the conversion
  // rejects gives an empty string.
  snprintf(text, sizeof(text), "%s, %02u %s %04u %02u:%02u:%02u GMT", kDays[st.wDayOfWeek], st.wDay,
           kMonths[st.wMonth - 1], st.wYear, st.wHour, st.wMinute, st.wSecond);
  return text;
}

bool ParseHttpDate(const std::string& text, unsigned long long* seconds) {
  char day[4] = {}, month[4] = {}, zone[4] = {};
  unsigned date = 0, year = 0, hour = 0, minute = 0, second = 0;
  // All eight fields must be read; the weekday name is taken but never checked against the date.
  if (sscanf(text.c_str(), "%3s, %u %3s %u %u:%u:%u %3s", day, &date, month, &year, &hour, &minute, &second, zone) != 8)
    return false;
  SYSTEMTIME st = {};
  for (int i = 0; i < 12; ++i)
    if (strcmp(month, kMonths[i]) == 0) st.wMonth = static_cast<WORD>(i + 1);
  // Month names compare with case, and the zone must be exactly GMT.
  if (!st.wMonth || strcmp(zone, "GMT") != 0) return false;
  st.wYear = static_cast<WORD>(year);
  st.wDay = static_cast<WORD>(date);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  FILETIME time;
  // Impossible fields, such as day 31 of February, fail here.
  if (!SystemTimeToFileTime(&st, &time)) return false;
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  *seconds = value.QuadPart / 10000000ull;
  return true;
}

unsigned long long CurrentSeconds() {
  FILETIME time;
  GetSystemTimeAsFileTime(&time);
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return value.QuadPart / 10000000ull;
}
