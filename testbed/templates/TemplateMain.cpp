// A binary template stand-in. Run as a compiled program, it reports what the compile embedded:
//   ARGS <the "ARGS" text>
//   ARG <n> <each argument that CommandLineToArgvW finds in it>
//   VXB <byte count> <64-bit FNV-1a hash of the "VXB" bytes, 16 hexadecimal digits>
// on its standard output in UTF-8, and exits with 0, or with 2 when a resource is missing.
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <cstring>

namespace {
void Print(const wchar_t* text, int length) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!out || out == INVALID_HANDLE_VALUE || length <= 0) return;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return;
  char* utf8 = new char[bytes];
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, bytes, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(out, utf8, static_cast<DWORD>(bytes), &written, nullptr);
  delete[] utf8;
}

void Print(const wchar_t* text) { Print(text, static_cast<int>(wcslen(text))); }

bool Find(const wchar_t* type, WORD name, const BYTE** data, DWORD* size) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(name), type);
  if (!found) return false;
  HGLOBAL loaded = LoadResource(nullptr, found);
  *data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  *size = SizeofResource(nullptr, found);
  return *data != nullptr || *size == 0;
}

unsigned long long Fnv1a(const BYTE* data, DWORD size) {
  unsigned long long hash = 0xcbf29ce484222325ull;
  for (DWORD i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}
}  // namespace

int wmain() {
  const BYTE* args = nullptr;
  DWORD argsSize = 0;
  if (!Find(L"ARGS", 102, &args, &argsSize)) {
    Print(L"ARGS missing\n");
    return 2;
  }
  const int length = static_cast<int>(argsSize / sizeof(wchar_t));
  wchar_t* text = new wchar_t[length + 1];
  if (length) memcpy(text, args, length * sizeof(wchar_t));
  text[length] = 0;
  Print(L"ARGS ");
  Print(text, length);
  Print(L"\n");
  int count = 0;
  wchar_t** list = length ? CommandLineToArgvW(text, &count) : nullptr;
  for (int i = 0; list && i < count; ++i) {
    wchar_t line[32];
    swprintf(line, 32, L"ARG %d ", i);
    Print(line);
    Print(list[i]);
    Print(L"\n");
  }
  if (list) LocalFree(list);
  delete[] text;

  const BYTE* code = nullptr;
  DWORD codeSize = 0;
  if (!Find(L"VXB", 101, &code, &codeSize)) {
    Print(L"VXB missing\n");
    return 2;
  }
  wchar_t line[64];
  swprintf(line, 64, L"VXB %lu %016llx\n", static_cast<unsigned long>(codeSize), Fnv1a(code, codeSize));
  Print(line);
  return 0;
}
