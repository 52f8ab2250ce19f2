#pragma once
// Where an engine's program comes from: a script named on the command line (compiled through
// VantraParser.dll) or the byte code and arguments embedded in the executable itself.
#include <windows.h>

#include <string>
#include <vector>

namespace vantra {

struct ProgramSource {
  std::vector<uint8_t> bytes;
  std::vector<std::u16string> args;
  std::wstring name;  // the script's file name, for captions
};

// The command line's arguments, argv[0] included.
std::vector<std::wstring> CommandLineArguments();

// VRX.exe "script" args...: false with *error (compile errors as "file(line): message" lines).
bool LoadScriptSource(ProgramSource* source, std::wstring* error);
// A compiled program: the "VXB" 101 and "ARGS" 102 resources of this executable, then the
// command line's own arguments.
bool LoadEmbeddedSource(ProgramSource* source, std::wstring* error);
// Splits text as the command line does (quotes group, backslashes before quotes escape).
std::vector<std::wstring> SplitArguments(const std::wstring& text);

}  // namespace vantra
