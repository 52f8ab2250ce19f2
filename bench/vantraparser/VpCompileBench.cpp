// vpcompile_bench: compiles one file through VantraParser.dll ordinal 1, as the IDE and the
// engines do, and prints lines per second (best of the rounds), the byte code's size and the
// process's peak working set. The byte code goes to a stream that only counts it, so the figure
// is the compiler's own. Usage: vpcompile_bench.exe <file> [rounds]   (run by run-bench.sh)
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>

#include "VantraParser.h"

namespace {

// An ISequentialStream that counts what is written and keeps none of it.
class CCountingStream final : public ISequentialStream {
 public:
  ULONGLONG bytes = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream) {
      *out = static_cast<ISequentialStream*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the caller's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override {
    if (read) *read = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG count, ULONG* written) override {
    bytes += count;
    if (written) *written = count;
    return S_OK;
  }
};

class CErrorCounter final : public IVantraCompilerStatus {
 public:
  int errors = 0;
  void STDMETHODCALLTYPE BeginFile(const wchar_t*) override {}
  void STDMETHODCALLTYPE EndCompile(HRESULT) override {}
  void STDMETHODCALLTYPE ReportError(HRESULT, int line, const wchar_t*, const wchar_t* message) override {
    if (!errors++) printf("first error, line %d: %ls\n", line, message);
  }
  HRESULT STDMETHODCALLTYPE QueryOption(unsigned int, unsigned int*) override { return E_NOTIMPL; }
};

// The process's processor time (user + kernel) in seconds: it moves less with the load than the clock.
double ProcessorSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

long long CountLines(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  static char buffer[1 << 16];
  long long lines = 0;
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got)
    for (DWORD i = 0; i < got; ++i) lines += buffer[i] == '\n';
  CloseHandle(file);
  return lines;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    printf("usage: vpcompile_bench.exe <file> [rounds]\n");
    return 2;
  }
  int rounds = argc > 2 ? _wtoi(argv[2]) : 3;
  if (rounds < 1) rounds = 1;
  long long lines = CountLines(argv[1]);
  if (lines < 0) {
    printf("cannot read %ls\n", argv[1]);
    return 1;
  }
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  // What the process holds before compiling (Wine, the program and the DLL), to read the peak against.
  double baseline = memory.WorkingSetSize / 1048576.0;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  double best = 1e30, bestCpu = 1e30;
  ULONGLONG bytes = 0;
  for (int round = 0; round < rounds; ++round) {
    CCountingStream output;
    CErrorCounter status;
    LARGE_INTEGER start, end;
    double cpuStart = ProcessorSeconds();
    QueryPerformanceCounter(&start);
    HRESULT hr = VpCompile(argv[1], 0, &output, 0, &status, 0);
    QueryPerformanceCounter(&end);
    double cpu = ProcessorSeconds() - cpuStart;
    if (FAILED(hr)) {
      printf("VpCompile failed: 0x%08lX (%d errors)\n", static_cast<unsigned long>(hr), status.errors);
      return 1;
    }
    double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    printf("round %d: %.3f s (%.3f s CPU)\n", round + 1, seconds, cpu);
    if (seconds < best) best = seconds;
    if (cpu < bestCpu) bestCpu = cpu;
    bytes = output.bytes;
  }
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  printf("VpCompile (VantraParser.dll under Wine): %.0f lines/s (best %.3f s of %d; %.0f lines/s of CPU), "
         "peak working set %.1f MB (%.1f MB before the first compile), byte code %.1f MB\n",
         static_cast<double>(lines) / best, best, rounds, bestCpu > 0 ? static_cast<double>(lines) / bestCpu : 0.0,
         memory.PeakWorkingSetSize / 1048576.0, baseline, bytes / 1e6);
  return 0;
}
