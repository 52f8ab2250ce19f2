#include "AccessLog.h"

#include <cstdio>

#include "SlimLock.h"

namespace {
CSlimLock& LogMutex() {
  static CSlimLock mutex;
  return mutex;
}
}  // namespace

void LogLine(const std::string& line) {
  std::lock_guard<CSlimLock> lock(LogMutex());
  fwrite(line.data(), 1, line.size(), stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

void LogRequest(const std::string& method, const std::string& path, int status, unsigned long long bytes,
                unsigned milliseconds) {
  // A path is logged as sent, but never with control characters that could forge a log line.
  std::string safePath;
  for (char c : path) safePath += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  char figures[96];
  snprintf(figures, sizeof(figures), " %d %llu %ums", status, bytes, milliseconds);
  LogLine(method + " " + safePath + figures);
}
