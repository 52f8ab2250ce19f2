/*
 * Takes the found definitions by move at construction and keeps them until the last Release
 * deletes the object.
 */
#pragma once
// The list of definitions that ordinal 5 hands out: a plain reference-counted COM object.
#include <vector>

#include "VantraParser.h"
#include "core/Definitions.h"

class CDefinitionList final : public IVantraDefinitionList {
 public:
  explicit CDefinitionList(std::vector<vantra::Definition>&& items) : items_(std::move(items)) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP_(unsigned int) Count() override;
  STDMETHODIMP GetDefinition(unsigned int index, RStr* file, unsigned int* line, const wchar_t** type) override;

 private:
  // Private, so the object can be destroyed only through Release, never on the stack or by a
  // direct delete.
  ~CDefinitionList() = default;
  // Starts at 1: the object handed out after new already carries the caller's reference, so no
  // AddRef is needed.
  LONG refs_ = 1;
  std::vector<vantra::Definition> items_;
};
