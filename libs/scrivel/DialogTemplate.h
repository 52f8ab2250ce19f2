#pragma once
#include <windows.h>

// An in-memory dialog template for the editor's small dialogs, so that the library carries no
// resource script. Sizes are in dialog units; the font is the shell dialog font.
class CDialogTemplate {
 public:
  CDialogTemplate() = default;
  CDialogTemplate(const CDialogTemplate&) = delete;
  CDialogTemplate& operator=(const CDialogTemplate&) = delete;
  ~CDialogTemplate();

  bool Begin(const wchar_t* title, short width, short height);
  // systemClass: 0x0080 button, 0x0081 edit, 0x0082 static.
  bool Add(WORD systemClass, const wchar_t* text, WORD id, short x, short y, short width, short height, DWORD style);
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(data); }

 private:
  bool Reserve(size_t bytes);
  bool Align(size_t alignment);
  bool Put(const void* bytes, size_t count);
  bool PutWord(WORD value) { return Put(&value, sizeof(value)); }
  bool PutString(const wchar_t* text);

  BYTE* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
};

#define DIALOG_BUTTON 0x0080
#define DIALOG_EDIT 0x0081
#define DIALOG_STATIC 0x0082
