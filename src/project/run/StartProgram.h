#pragma once
#include <windows.h>

// Starts `program` (a full path) with `parameters` in `directory`, in a console of its own when
// it is a console program, and lets it run on. Unlike ShellExecuteW, nothing in the folder or the
// parameters is read as an environment variable: a start folder such as "%OS% notes" stays the
// folder the user named.
HRESULT StartProgram(const wchar_t* program, const wchar_t* parameters, const wchar_t* directory);
