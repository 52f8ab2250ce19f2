#pragma once
#include <windows.h>
#include <commctrl.h>
#include "ProjectFile.h"

// The project's items in the frame's tree view: the root carries no entry, each file item
// carries its file entry in the item's parameter.

// Adds an item as the last child of `parent`; null with the thread's last error on failure.
HTREEITEM InsertProjectTreeItem(HWND tree, HTREEITEM parent, const wchar_t* text, int image, int selectedImage,
                                CProjectFile* file);
// The file entry of a tree item; null for the root, for no item and for an item the tree does
// not know.
CProjectFile* ProjectFileOfTreeItem(HWND tree, HTREEITEM item);
