#pragma once
#include <windows.h>

// Resolves `relative` against the folder `base` (backslash is the only separator; nothing is
// looked up on disk). Drive-qualified and UNC paths stand for themselves, a leading backslash
// keeps the base's drive, "." segments vanish and a run of n dots climbs n - 1 levels.
// Neither input needs a terminator at its length. *result is a malloc'd string the caller frees.
HRESULT ResolvePath(const wchar_t* base, int baseLength, const wchar_t* relative, int relativeLength,
                    wchar_t** result, int* resultLength);
