/*
 * Gives the editor benchmarks a millisecond clock, the median and worst of a timing array, and
 * report lines marked ok or OVER against a bar. It also provides counters that work inside
 * Scrivel.dll by rewriting that module's import table. PatchImport swaps one imported function's
 * slot for a wrapper and returns the original, which the wrapper then calls. CountScrollCalls and
 * TrackEditorHeap need Scrivel.dll already loaded, and they keep the originals in file-level
 * pointers that also show the patching is done.
 */
#include "BenchSupport.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Returns -1, 0 or 1 rather than a difference, which would be truncated to int and make 0.4 and
// 0.9 compare equal.
int CompareTimes(const void* a, const void* b) {
  double x = *static_cast<const double*>(a);
  double y = *static_cast<const double*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

using SetScrollInfoProc = int(WINAPI*)(HWND, int, LPCSCROLLINFO, BOOL);
// Stays null until CountScrollCalls patches the import; once it is set, later calls return at
// once.
SetScrollInfoProc realSetScrollInfo = nullptr;
volatile long scrollCalls = 0;
volatile long scrollRedraws = 0;

int WINAPI CountingSetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  InterlockedIncrement(&scrollCalls);
  if (redraw) InterlockedIncrement(&scrollRedraws);
  return realSetScrollInfo(window, bar, info, redraw);
}

using MallocProc = void*(__cdecl*)(size_t);
using ReallocProc = void*(__cdecl*)(void*, size_t);
using FreeProc = void(__cdecl*)(void*);
MallocProc realMalloc = nullptr;
ReallocProc realRealloc = nullptr;
FreeProc realFree = nullptr;
// The editor runs on one thread; its allocations are counted without locks.
long long heapBytes = 0;
// Highest heapBytes since tracking began or since the last ResetHeapPeak.
long long heapPeak = 0;

void Grew(long long bytes) {
  heapBytes += bytes;
  if (heapBytes > heapPeak) heapPeak = heapBytes;
}

// Counts _msize of the block, the heap's usable size, which can be larger than the size asked for.
void* __cdecl TrackedMalloc(size_t size) {
  void* block = realMalloc(size);
  if (block) Grew(static_cast<long long>(_msize(block)));
  return block;
}

// Takes the old block's size off and the new one's on, so growing a 16-byte block to 64 gives -16
// then +64. A null result for size 0 is taken as the block freed, so only its size comes off. Any
// other null result leaves the count alone.
void* __cdecl TrackedRealloc(void* block, size_t size) {
  long long before = block ? static_cast<long long>(_msize(block)) : 0;
  void* grown = realRealloc(block, size);
  if (grown) {
    heapBytes -= before;
    Grew(static_cast<long long>(_msize(grown)));
  } else if (size == 0) {
    heapBytes -= before;
  }
  return grown;
}

void __cdecl TrackedFree(void* block) {
  if (block) heapBytes -= static_cast<long long>(_msize(block));
  realFree(block);
}

}  // namespace

// The frequency is read once and kept in a static, and the counter is scaled to milliseconds.
double Now() {
  static LARGE_INTEGER frequency = {};
  if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Sorts the array in place; for an even count it takes the upper middle value, index 2 of 4.
double Median(double* times, int count) {
  qsort(times, static_cast<size_t>(count), sizeof(double), CompareTimes);
  return times[count / 2];
}

// Starts from 0, so an empty array gives 0.
double Worst(const double* times, int count) {
  double worst = 0;
  for (int i = 0; i < count; ++i)
    if (times[i] > worst) worst = times[i];
  return worst;
}

void Report(const char* what, double value, const char* unit, double bar) {
  printf("%-62s %10.3f %-3s (bar %g %s) %s\n", what, value, unit, bar, unit, value <= bar ? "ok" : "OVER");
}

void ReportRatio(const char* what, double value, double bar) {
  printf("%-62s %10.3f x   (bar %gx) %s\n", what, value, bar, value <= bar ? "ok" : "OVER");
}

// Walks the import descriptors until one has no name, matching the DLL name case-insensitively.
// OriginalFirstThunk lists the names and FirstThunk the parallel address slots, and the two are
// stepped together.
void* PatchImport(HMODULE module, const char* dll, const char* name, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!directory.VirtualAddress) return nullptr;
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); entry->Name;
       ++entry) {
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
      DWORD protection = 0;
      // The slot is made writable only for the one write, and its old protection is then put back.
      if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection)) return nullptr;
      void* original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
      return original;
    }
  }
  return nullptr;
}

// Returns false when Scrivel.dll is not loaded or does not import SetScrollInfo by name from
// USER32.dll.
bool CountScrollCalls() {
  if (realSetScrollInfo) return true;
  HMODULE scrivel = GetModuleHandleW(L"Scrivel.dll");
  if (!scrivel) return false;
  realSetScrollInfo = reinterpret_cast<SetScrollInfoProc>(
      PatchImport(scrivel, "USER32.dll", "SetScrollInfo", reinterpret_cast<void*>(CountingSetScrollInfo)));
  return realSetScrollInfo != nullptr;
}

long ScrollCalls() { return scrollCalls; }
long ScrollRedraws() { return scrollRedraws; }

bool TrackEditorHeap() {
  if (realMalloc) return true;
  HMODULE scrivel = GetModuleHandleW(L"Scrivel.dll");
  if (!scrivel) return false;
  // Blocks taken before tracking began are freed through the same path: start the count from
  // zero and read differences only.
  realMalloc = reinterpret_cast<MallocProc>(
      PatchImport(scrivel, "msvcrt.dll", "malloc", reinterpret_cast<void*>(TrackedMalloc)));
  realRealloc = reinterpret_cast<ReallocProc>(
      PatchImport(scrivel, "msvcrt.dll", "realloc", reinterpret_cast<void*>(TrackedRealloc)));
  realFree = reinterpret_cast<FreeProc>(PatchImport(scrivel, "msvcrt.dll", "free", reinterpret_cast<void*>(TrackedFree)));
  return realMalloc && realRealloc && realFree;
}

long long EditorHeapBytes() { return heapBytes; }
long long EditorHeapPeak() { return heapPeak; }
// Setting the peak to the current level makes EditorHeapPeak report the highest point reached
// after this call.
void ResetHeapPeak() { heapPeak = heapBytes; }
