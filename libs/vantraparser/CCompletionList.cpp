/*
 * Serves the completion list's COM calls from the items vector the constructor took over.
 * QueryInterface and the reference count keep the object alive. GetItem and GetParameter hand out
 * pointers straight into the items' own strings, with nothing copied, so those pointers are valid
 * only while the caller still holds a reference.
 */
#include "CCompletionList.h"

namespace {
// Reinterprets char16_t storage as wchar_t, which lines up because wchar_t is 16 bits on Windows.
const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
}  // namespace

STDMETHODIMP CCompletionList::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Only IUnknown and the completion-list interface are answered; on refusal *object has already
  // been set to null.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVantraCompletionList)) return E_NOINTERFACE;
  *object = static_cast<IVantraCompletionList*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CCompletionList::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CCompletionList::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  // The count starts at 1 for the creator, so the object is deleted here when the last reference
  // goes.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP_(unsigned int) CCompletionList::Count() { return static_cast<unsigned int>(items_.size()); }

STDMETHODIMP CCompletionList::GetItem(unsigned int index, const wchar_t** name, const wchar_t** kind, int* paramCount) {
  if (!name || !kind || !paramCount) return E_POINTER;
  *name = nullptr;
  *kind = nullptr;
  *paramCount = -1;
  // The outputs are set to null and -1 before this check, so a bad index still leaves the caller
  // defined values.
  if (index >= items_.size()) return E_INVALIDARG;
  const vantra::CompletionItem& item = items_[index];
  *name = Wide(item.name);
  *kind = reinterpret_cast<const wchar_t*>(vantra::CompletionKindText(item.kind));
  // A callable item with no parameters gives 0; anything not callable keeps -1.
  if (item.callable) *paramCount = static_cast<int>(item.params.size());
  return S_OK;
}

STDMETHODIMP CCompletionList::GetParameter(unsigned int index, unsigned int param, const wchar_t** text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (index >= items_.size() || param >= items_[index].params.size()) return E_INVALIDARG;
  *text = Wide(items_[index].params[param]);
  return S_OK;
}
