#pragma once
// What the engine hands IActiveScriptSite::OnScriptError: the message, where it happened in the
// host's numbering, and the text of that line.
#include <windows.h>
#include <activscp.h>

#include <string>

namespace vantra {

struct ScriptErrorInfo {
  std::wstring source;       // "VantraScript compile error" or "VantraScript runtime error"
  std::wstring description;  // the message
  DWORDLONG context = 0;     // the host's cookie of the block
  ULONG line = 0;            // 0-based, in the host's numbering (the block's starting line added)
  LONG column = 0;           // the compiler reports no columns: always 0
  std::wstring lineText;
};

// One reference for the caller.
IActiveScriptError* NewScriptError(const ScriptErrorInfo& info);

}  // namespace vantra
