#pragma once
#include <windows.h>

// Copies every file under `from` (sub-folders included) into `to`, making the folders it needs.
// Nothing that already exists in `to` is ever overwritten: the whole tree is checked first, and
// when a file of the same relative path is there the copy does not start and the call fails with
// HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), naming that path in `clash` (may be null). A file named
// `skip` (a bare file name, case-insensitive, only at the top level; may be null) is left out.
HRESULT CopyFolderFiles(const wchar_t* from, const wchar_t* to, const wchar_t* skip, wchar_t* clash,
                        size_t clashCapacity);
