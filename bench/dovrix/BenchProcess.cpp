/*
 * Supplies the benchmark's measurements: process memory counters, a clock in seconds, and a way to
 * rerun this executable as a child whose standard output comes back through a pipe.
 */
#include "BenchProcess.h"

#include <psapi.h>

MemorySample SampleMemory() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  // The extended structure, with cb set to its size, is what fills PrivateUsage; peakPrivateBytes
  // takes PeakPagefileUsage.
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof(counters));
  return MemorySample{counters.WorkingSetSize, counters.PeakWorkingSetSize, counters.PrivateUsage,
                      counters.PeakPagefileUsage};
}

double Seconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  // These are counter ticks from an arbitrary start, so only the difference between two calls
  // means anything.
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool RunChild(const std::wstring& arguments, std::string* output) {
  wchar_t path[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, path, MAX_PATH)) return false;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
  // Only the write end is handed to the child; the read end stays with the parent.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::wstring command = L"\"" + std::wstring(path) + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessW(path, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // Closing the parent's copy of the write end lets ReadFile report the end of output once the
  // child exits.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return false;
  }
  char buffer[4096];
  DWORD got;
  while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got) output->append(buffer, got);
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, INFINITE);
  // Starts at 1, so a failed GetExitCodeProcess counts as a failure.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code == 0;
}
