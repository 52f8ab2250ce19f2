#pragma once
#include <windows.h>

// The answer when the copy folder would be the project folder or one inside it: a copy there
// lays the scripts of subfolders over the sources of the same name.
constexpr HRESULT kCopyIntoProject = HRESULT_FROM_WIN32(ERROR_CANNOT_COPY);

// The copy folder that "copyPath" names: `typed` resolved against the project folder (never
// against the process's current folder), as the dialog and the run both read it. *folder is a
// malloc'd string the caller frees.
HRESULT ResolveCopyFolder(const wchar_t* projectFolder, const wchar_t* typed, wchar_t** folder);

// S_OK for a folder outside the project folder; kCopyIntoProject for the folder itself or one
// inside it, however either is spelled (case, short names, "." and "..", a trailing backslash).
HRESULT CheckCopyFolder(const wchar_t* projectFolder, const wchar_t* folder);

// Whether two paths name one file on disk (false when either cannot be opened).
bool IsSameFile(const wchar_t* first, const wchar_t* second);
