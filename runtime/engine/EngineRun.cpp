/*
 * Loads byte code into a fresh machine, applies an optional memory limit taken from the
 * environment, runs the program, and can report the collector's work afterwards.
 */
#include "EngineRun.h"

#include <cstdio>
#include <cwchar>

namespace vantra {

int RunByteCode(const std::vector<uint8_t>& bytes, const std::vector<std::u16string>& args,
                CEngineHost* host, std::u16string* error) {
  error->clear();
  Program program;
  std::string loadError;
  if (!LoadProgram(bytes.data(), bytes.size(), &program, &loadError)) {
    *error = Widen(loadError.c_str()) + u"\n";
    return 3;
  }
  VmLimits limits;
  // VANTRA_MEMORY_LIMIT_MB lowers (or raises) the allocation limit, e.g. for tests.
  wchar_t value[32];
  DWORD n = GetEnvironmentVariableW(L"VANTRA_MEMORY_LIMIT_MB", value, 32);
  // n counts characters without the terminator: 0 means the variable is unset and 32 or more that
  // the buffer is too small, and both keep the default. Non-numbers give 0 and are ignored; e.g.
  // "64" sets 64 << 20 = 67108864 bytes.
  if (n > 0 && n < 32) {
    unsigned long mb = wcstoul(value, nullptr, 10);
    if (mb >= 1 && mb <= (1ul << 20)) limits.memoryLimit = size_t(mb) << 20;
  }
  CVm vm(host, limits);
  vm.Load(std::move(program));
  // The exit code is returned as the machine gives it; the report of an uncaught exception goes to
  // *error.
  int code = vm.Run(args);
  *error = vm.UncaughtReport();
  // VANTRA_GC_STATS=1 reports the collector's work on standard error when the script ends.
  if (GetEnvironmentVariableW(L"VANTRA_GC_STATS", value, 32) > 0 && value[0] == L'1') {
    const CHeap& heap = vm.Heap();
    char line[160];
    snprintf(line, sizeof line, "gc: %u collections, longest pause %.2f ms, total %.1f ms\n",
             unsigned(heap.collections), heap.longestPauseMs, heap.totalPauseMs);
    host->WriteError(Widen(line));
  }
  return code;
}

}  // namespace vantra
