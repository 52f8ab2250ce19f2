#pragma once
#include <windows.h>

#include "Scrivel.h"

// Puts a script's text into the editor as a new document. Text with a byte-order mark of
// UTF-8 or UTF-16 is read a piece at a time and decoded straight into the new document, so
// that opening a large file holds neither its bytes whole nor a second copy of its text; text
// without a mark, and UTF-8 that is not well-formed, is read whole and decoded by DecodeText,
// whose rules tell its encoding and how malformed bytes are replaced. The
// results are those of ReadTextFile then SetText, failures included; after a failure the
// editor still shows what it showed before. `chunkBytes` (at least 16) is the size of a read.
HRESULT StreamTextFileIntoEditor(const wchar_t* path, IEditorControl* editor, DWORD chunkBytes = 1u << 20);
