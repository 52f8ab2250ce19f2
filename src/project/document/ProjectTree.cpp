// The project's items in the frame's tree view.
#include "ProjectTree.h"

HTREEITEM InsertProjectTreeItem(HWND tree, HTREEITEM parent, const wchar_t* text, int image, int selectedImage,
                                CProjectFile* file) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = const_cast<wchar_t*>(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  insert.item.lParam = reinterpret_cast<LPARAM>(file);
  // Clearing the last error means a failed insert reports its own error, not a stale one, to
  // callers using HResultFromLastError.
  SetLastError(0);
  // The message returns the new item's handle, or null on failure.
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

CProjectFile* ProjectFileOfTreeItem(HWND tree, HTREEITEM item) {
  if (!item) return nullptr;
  TVITEMW tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  // The tree view returns FALSE for an item it does not know; the root's parameter is null, so it
  // yields null too.
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return nullptr;
  return reinterpret_cast<CProjectFile*>(tv.lParam);
}
