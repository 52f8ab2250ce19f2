#pragma once
// Compiles the script blocks a host hands the engine into one program, from memory, through
// VantraParser.dll beside this DLL.
#include <windows.h>

#include <string>
#include <vector>

namespace vantra {

struct ScriptBlock {
  std::wstring text;
  std::wstring path;        // the name the compiler and the traces give it (see BlockPath)
  DWORDLONG context = 0;    // the host's source context cookie
  ULONG startLine = 0;      // the host's line number of the text's first line (0-based)
};

struct CompileFailure {
  std::wstring file;        // full path as the compiler reports it
  ULONG line = 0;           // 1-based; 0 when the error has no line
  std::wstring message;
};

// The path a block is compiled under: the process's current folder (where its `#include`s
// resolve) and a name that cannot clash with a real script: "<folder>\[script block N].vantra",
// or ".asp" when the text is a page (it starts with the page directive "<%@").
std::wstring BlockPath(const std::wstring& text, unsigned index);

// Compiles the blocks as one program: the named items are declared as host objects (unless a
// block declares one itself), then each block is included in order. On failure *failure tells
// the first error. Byte code of a program compiled before from the same texts is reused while
// none of the files it included has changed.
HRESULT CompileBlocks(const std::vector<ScriptBlock>& blocks, const std::vector<std::wstring>& items,
                      std::vector<uint8_t>* bytes, CompileFailure* failure);

}  // namespace vantra
