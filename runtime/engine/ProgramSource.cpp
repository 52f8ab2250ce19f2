/*
 * Fills a ProgramSource either by compiling the script named by the first command-line argument or
 * from the byte code and argument resources of the running executable. Both paths split arguments
 * with CommandLineToArgvW and convert them to UTF-16 strings for the script; for an embedded
 * program the built-in arguments come before those typed on the command line.
 */
#include "ProgramSource.h"

#include <shellapi.h>

#include "EngineHost.h"
#include "ScriptCompiler.h"

namespace vantra {

std::vector<std::wstring> SplitArguments(const std::wstring& text) {
  std::vector<std::wstring> out;
  std::wstring trimmed = text;
  while (!trimmed.empty() && (trimmed.back() == L' ' || trimmed.back() == L'\t')) trimmed.pop_back();
  // Blank text yields no arguments without calling CommandLineToArgvW.
  if (trimmed.empty()) return out;
  // CommandLineToArgvW reads its first argument as a program path (no escapes); a leading
  // placeholder keeps every real argument under the ordinary rules.
  std::wstring line = L"x " + trimmed;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  if (!argv) return out;
  // Skips the placeholder at index 0.
  for (int i = 1; i < count; ++i) out.push_back(argv[i]);
  LocalFree(argv);
  return out;
}

std::vector<std::wstring> CommandLineArguments() {
  std::vector<std::wstring> out;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return out;
  for (int i = 0; i < count; ++i) out.push_back(argv[i]);
  LocalFree(argv);
  return out;
}

static std::wstring FileName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool LoadScriptSource(ProgramSource* source, std::wstring* error) {
  std::vector<std::wstring> argv = CommandLineArguments();
  if (argv.size() < 2) {
    *error = L"usage: " + FileName(argv.empty() ? L"VRX.exe" : argv[0]) + L" \"script path\" [arguments...]\n";
    return false;
  }
  wchar_t full[MAX_PATH * 4];
  // GetFullPathNameW returns the length written, or the size needed when the buffer is too small;
  // in that case or on failure the path is used as typed.
  DWORD n = GetFullPathNameW(argv[1].c_str(), MAX_PATH * 4, full, nullptr);
  std::wstring path = n && n < MAX_PATH * 4 ? std::wstring(full, n) : argv[1];
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *error = path + L": cannot open the script\n";
    return false;
  }
  // Only the part after the last slash or backslash is kept.
  source->name = FileName(path);
  if (FAILED(CompileScript(path, &source->bytes, error))) return false;
  // argv[0] is the engine and argv[1] the script, so the script's arguments start at 2.
  for (size_t i = 2; i < argv.size(); ++i) source->args.push_back(ToU16String(argv[i].c_str()));
  return true;
}

bool LoadEmbeddedSource(ProgramSource* source, std::wstring* error) {
  std::vector<std::wstring> argv = CommandLineArguments();
  source->name = FileName(argv.empty() ? L"program" : argv[0]);
  HRSRC code = FindResourceW(nullptr, MAKEINTRESOURCEW(101), L"VXB");
  HGLOBAL loaded = code ? LoadResource(nullptr, code) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) {
    *error = L"This program holds no compiled script: its \"VXB\" resource 101 is missing.\n";
    return false;
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  source->bytes.assign(p, p + SizeofResource(nullptr, code));
  // The embedded argument text: the quoted source path, then the embedded arguments.
  HRSRC args = FindResourceW(nullptr, MAKEINTRESOURCEW(102), L"ARGS");
  if (args) {
    HGLOBAL argsLoaded = LoadResource(nullptr, args);
    const wchar_t* text = argsLoaded ? static_cast<const wchar_t*>(LockResource(argsLoaded)) : nullptr;
    DWORD size = SizeofResource(nullptr, args);
    // An odd byte count cannot hold whole UTF-16 units.
    if (!text || size % 2) {
      *error = L"This program's \"ARGS\" resource 102 is damaged.\n";
      return false;
    }
    std::vector<std::wstring> embedded = SplitArguments(std::wstring(text, size / 2));
    // Element 0 is the quoted source path, so embedded arguments start at 1; built-in "s.vx" a b
    // run as prog.exe c gives a, b, c.
    for (size_t i = 1; i < embedded.size(); ++i) source->args.push_back(ToU16String(embedded[i].c_str()));
  }
  for (size_t i = 1; i < argv.size(); ++i) source->args.push_back(ToU16String(argv[i].c_str()));
  return true;
}

}  // namespace vantra
