#pragma once
#include <windows.h>

// Writes the text as UTF-8 after the byte-order mark EF BB BF; a length of 0 or less writes
// nothing and succeeds.
HRESULT WriteUtf8Text(const wchar_t* text, int length, HANDLE file);

// Saves the text as a UTF-8 file with a byte-order mark (an empty text gives a 0-byte file).
// The text goes to a temporary file in the same folder, which replaces the target only once it
// is completely written and flushed (FileReplace.h): a failed or interrupted save leaves the
// previous file as it was and no temporary file behind, and a replaced file keeps its attributes.
HRESULT WriteUtf8File(const wchar_t* text, int length, const wchar_t* path);

// Writes the text in the ANSI code page without byte-order mark (the generated batch file).
HRESULT WriteAnsiFile(const wchar_t* text, int length, const wchar_t* path);

// The WriteFile the writers call; tests put a failing one in to prove a failed save loses nothing.
typedef BOOL(WINAPI* WriteFileFunction)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
WriteFileFunction SetWriteFileFunction(WriteFileFunction function);
