#pragma once
#include <windows.h>
#include "Dovrix.h"
#include "ProjectFile.h"
#include "TRStrMap.h"

// The parts of the project document that need no window: its "target", the "files" list written
// back from the file table, and the document's text on the disk. The window keeps the tree items
// and tabs; these keep the JSON in step with its file table.

// The document's "target" is "web"; false without a document or without a string target.
bool IsWebTarget(IJSONObject* document);
// The first entry of the table marked as the default, null without one.
CProjectFile* FindDefaultEntry(const TRStrMap<CProjectTab*>& files);
// Replaces the document's "files" with the table's entries in the table's order: each an object
// with its "path" and, for a default entry only, "default": true.
HRESULT WriteFileList(IJSONObject* document, const TRStrMap<CProjectTab*>& files);
// Writes the document as formatted UTF-8 text to `path`.
HRESULT WriteProjectDocument(IJSONObject* document, const wchar_t* path);
