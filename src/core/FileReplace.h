#pragma once
#include <windows.h>

// Saving a file whole without ever leaving it half written: the new content goes to a temporary
// file beside the target, which then takes the target's place.

// Creates a new, empty temporary file in the folder of `path` (CREATE_NEW, write access) and
// returns its name and handle. The name is made here rather than by GetTempFileNameW, which
// refuses folders of more than MAX_PATH - 14 characters: it is short enough that any folder
// holding a path of up to MAX_PATH - 1 characters can hold it too.
HRESULT CreateTemporaryBeside(const wchar_t* path, wchar_t* temporary, size_t capacity, HANDLE* file);

// Puts the complete temporary file in the target's place. An existing target is replaced with
// ReplaceFileW, which keeps its attributes, security and creation time; a missing one is made by
// renaming. On failure the target is as it was and the caller deletes the temporary file, unless
// *keepTemporary is set: the target was already gone and the temporary file holds the only copy
// of the text.
HRESULT ReplaceWithTemporary(const wchar_t* temporary, const wchar_t* path, bool* keepTemporary);
