#pragma once
// Starts an engine or a compiled program beside the test and collects what it writes.
#include <windows.h>

#include <string>
#include <vector>

struct TProcessResult {
  bool started = false;
  DWORD exitCode = 0;
  std::string out, err;  // as written (UTF-8)
};

std::wstring BinFolder();
// Runs "program" args, with standard input from `input`; ends it after a minute at most.
TProcessResult RunProcess(const std::wstring& program, const std::wstring& args,
                          const std::string& input = std::string());
// Starts a windowed program without waiting; the handle is the caller's.
HANDLE StartProcess(const std::wstring& program, const std::wstring& args);
// Copies a template to path and writes the "VXB" 101 and (when args is not null) "ARGS" 102
// resources into it.
bool MakeProgram(const std::wstring& templateName, const std::wstring& path,
                 const std::vector<uint8_t>& byteCode, const wchar_t* args);
std::string Utf8(const std::wstring& text);
