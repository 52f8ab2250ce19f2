// The library's exports, bound by ordinal through VantraParser.def.
#include "VantraParser.h"

VPAPI VpCompile(const wchar_t* sourcePath, INT_PTR reserved1, ISequentialStream* output,
                INT_PTR reserved2, IVantraCompilerStatus* status, INT_PTR reserved3) {
  (void)sourcePath; (void)reserved1; (void)output; (void)reserved2; (void)status; (void)reserved3;
  return E_NOTIMPL;
}

VPAPI VpFindDefinitions(const wchar_t* startFile, const wchar_t* name,
                        IVantraDefinitionList** list) {
  (void)startFile; (void)name;
  if (list) *list = nullptr;
  return E_NOTIMPL;
}
