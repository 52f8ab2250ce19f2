#include "EditorControl.h"
#include "Scrivel.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Registrations are counted, so that two users of the library in one process can each
// register and unregister without pulling the class from under the other.
LONG registrations = 0;

}  // namespace

extern "C" HRESULT WINAPI ScrivelRegisterClass() {
  if (InterlockedIncrement(&registrations) > 1) return S_OK;
  HRESULT hr = CEditorControl::Register(Module());
  if (FAILED(hr)) InterlockedDecrement(&registrations);
  return hr;
}

extern "C" HRESULT WINAPI ScrivelUnregisterClass() {
  LONG remaining = InterlockedDecrement(&registrations);
  if (remaining < 0) {
    InterlockedIncrement(&registrations);
    return S_FALSE;
  }
  if (remaining == 0) CEditorControl::Unregister(Module());
  return S_OK;
}

extern "C" HRESULT WINAPI ScrivelCreateEditor(HWND parent, const RECT* rect, int tabWidth, bool dark, bool systemColours,
                                              IEditorControl** editor) {
  return CEditorControl::CreateEditor(Module(), parent, rect, tabWidth, dark, systemColours, editor);
}
