/*
 * Assembles a dialog template in a growing byte buffer, for use with the in-memory dialog
 * functions. Begin resets the buffer and writes the header, the title and the font. Each Add
 * appends one DWORD-aligned control and raises the header's control count, so Begin must run
 * before any Add.
 */
#include "DialogTemplate.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

CDialogTemplate::~CDialogTemplate() { free(data); }

bool CDialogTemplate::Reserve(size_t bytes) {
  if (length + bytes <= capacity) return true;
  // The buffer doubles when that is enough, and otherwise grows to the need plus 256: capacity 0
  // with 30 bytes needed gives 286.
  size_t grown = capacity * 2 > length + bytes ? capacity * 2 : length + bytes + 256;
  BYTE* buffer = static_cast<BYTE*>(realloc(data, grown));
  if (!buffer) return false;
  data = buffer;
  capacity = grown;
  return true;
}

bool CDialogTemplate::Put(const void* bytes, size_t count) {
  if (!Reserve(count)) return false;
  memcpy(data + length, bytes, count);
  length += count;
  return true;
}

bool CDialogTemplate::Align(size_t alignment) {
  static const BYTE zeros[4] = {};
  // This gives the bytes up to the next multiple: length 18 with alignment 4 gives (4 - 2) % 4 =
  // 2, and an already aligned length gives 0.
  size_t pad = (alignment - length % alignment) % alignment;
  return Put(zeros, pad);
}

bool CDialogTemplate::PutString(const wchar_t* text) { return Put(text, (wcslen(text) + 1) * sizeof(wchar_t)); }

bool CDialogTemplate::Begin(const wchar_t* title, short width, short height) {
  length = 0;
  DLGTEMPLATE header = {};
  header.style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  header.cx = width;
  header.cy = height;
  // The two zero words mean no menu and the default class. The 8 is the point size that DS_SETFONT
  // expects ahead of the face name.
  return Put(&header, sizeof(header)) && PutWord(0) && PutWord(0) && PutString(title) && PutWord(8) &&
         PutString(L"MS Shell Dlg");
}

bool CDialogTemplate::Add(WORD systemClass, const wchar_t* text, WORD id, short x, short y, short width, short height,
                          DWORD style) {
  if (!Align(sizeof(DWORD))) return false;
  DLGITEMTEMPLATE item = {};
  item.style = style | WS_CHILD | WS_VISIBLE;
  item.x = x;
  item.y = y;
  item.cx = width;
  item.cy = height;
  item.id = id;
  // 0xFFFF before the class word marks the class as a predefined ordinal, and the last zero word
  // gives an empty creation-data size.
  if (!Put(&item, sizeof(item)) || !PutWord(0xFFFF) || !PutWord(systemClass) || !PutString(text) || !PutWord(0))
    return false;
  reinterpret_cast<DLGTEMPLATE*>(data)->cdit++;
  return true;
}
