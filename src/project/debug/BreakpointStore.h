#pragma once
#include <windows.h>
#include "Dovrix.h"
#include "ProjectFile.h"
#include "TRStrMap.h"

// The project file's "breakpoints": [{"path": <the file's path as "files" gives it>, "line": N}]
// with lines from 1, so that breakpoints outlive the project's window. An older project without
// the key has none.

// Gives each file of the table the breakpoints the document stores for it. An entry that is not an
// object, names no file of the project, or has no whole line from 1 is skipped.
void ReadStoredBreakpoints(IJSONObject* document, TRStrMap<CProjectTab*>& files);
// Puts the files' breakpoints (the shown file's from the editor) into the document in place of
// what was there, leaving every other key as it was; without any, the key is removed (S_FALSE
// when there was none to remove).
HRESULT StoreBreakpoints(IJSONObject* document, TRStrMap<CProjectTab*>& files, IEditorControl* editor, CProjectTab* shown);
