/*
 * Takes the found uses by move and keeps them until the last Release. The count begins at 1, so a
 * new object already stands for the caller's reference.
 */
#pragma once
// The uses that ordinal 11 hands out: a plain reference-counted COM object.
#include <vector>

#include "VantraParser.h"
#include "core/Navigate.h"

class CReferenceList final : public IVantraReferenceList {
 public:
  explicit CReferenceList(std::vector<vantra::Reference>&& items) : items_(std::move(items)) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP_(unsigned int) Count() override;
  STDMETHODIMP GetReference(unsigned int index, const wchar_t** file, unsigned int* line, unsigned int* column,
                            unsigned int* length, const wchar_t** lineText) override;

 private:
  // Private, so only Release can delete the object.
  ~CReferenceList() = default;
  LONG refs_ = 1;
  // Owns the strings that GetReference's pointers point into.
  std::vector<vantra::Reference> items_;
};
