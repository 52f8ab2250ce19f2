#pragma once
// The completion items that ordinal 9 hands out: a plain reference-counted COM object that
// owns the items' texts.
#include <vector>

#include "VantraParser.h"
#include "core/Completion.h"

class CCompletionList final : public IVantraCompletionList {
 public:
  explicit CCompletionList(std::vector<vantra::CompletionItem>&& items) : items_(std::move(items)) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP_(unsigned int) Count() override;
  STDMETHODIMP GetItem(unsigned int index, const wchar_t** name, const wchar_t** kind, int* paramCount) override;
  STDMETHODIMP GetParameter(unsigned int index, unsigned int param, const wchar_t** text) override;

 private:
  ~CCompletionList() = default;
  LONG refs_ = 1;
  std::vector<vantra::CompletionItem> items_;
};
