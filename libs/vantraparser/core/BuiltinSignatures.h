#pragma once
// The parameter lists of the built-in functions and of the arrays' and maps' methods, as the
// language document writes them, for completion and signature help. One row per built-in of
// the byte-code table; a test holds both tables against the document so they cannot drift.
#include <cstdint>

namespace vantra {

struct BuiltinSignature {
  const char16_t* name;
  const char16_t* params;  // "s, start[, length]": optional parts in brackets, "values..." any number
};

enum CollectionKind : uint8_t { kOnArray = 1, kOnMap = 2, kOnString = 4 };

struct CollectionMethod {
  const char16_t* name;
  const char16_t* params;
  uint8_t on;  // CollectionKind bits
};

extern const BuiltinSignature kBuiltinSignatures[];
extern const unsigned kBuiltinSignatureCount;
extern const CollectionMethod kCollectionMethods[];
extern const unsigned kCollectionMethodCount;

}  // namespace vantra
