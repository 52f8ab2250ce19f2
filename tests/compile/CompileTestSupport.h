#pragma once
#include <windows.h>
#include <string>
#include <vector>

// Paths the build passes in: the ImageMagick icons, the folder the host-side reader checks, and
// the stand-in engines and templates.
std::wstring IconPath(const wchar_t* name);
std::wstring WrittenPath(const wchar_t* name);
std::wstring EnginePath(const wchar_t* name);

std::vector<BYTE> ReadAll(const std::wstring& path);
bool WriteAll(const std::wstring& path, const std::vector<BYTE>& bytes);
bool FileExists(const std::wstring& path);

// A resource of a program read back through the system's own loader; empty when absent.
std::vector<BYTE> ReadResource(const std::wstring& path, const wchar_t* type, const wchar_t* name);
inline std::vector<BYTE> ReadResource(const std::wstring& path, const wchar_t* type, WORD id) {
  return ReadResource(path, type, MAKEINTRESOURCEW(id));
}
// The integer names of a program's resources of one type, ascending.
std::vector<WORD> ResourceIds(const std::wstring& path, const wchar_t* type);

// Runs a program and collects what it writes to its standard output (UTF-8 as is).
struct ProgramRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;
};
ProgramRun RunProgram(const std::wstring& path);

// The 64-bit FNV-1a hash as 16 lower-case hexadecimal digits, as the stand-in templates print it.
std::string Fnv1aText(const std::vector<BYTE>& bytes);
std::string ToUtf8(const std::wstring& text);
