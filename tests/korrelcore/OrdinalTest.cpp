// The program binds KorrelCore.dll by ordinal only: each operation must sit at its number, and
// no names are exported that a caller could bind to instead.
#include <gtest/gtest.h>
#include <cstring>
#include "KorrelCore.h"

namespace {

// The address of an imported function may be the program's own jump stub ("jmp [import slot]")
// rather than the function: follow the stub to what the loader bound.
void* Bound(void* function) {
  const unsigned char* code = static_cast<const unsigned char*>(function);
  if (code && code[0] == 0xFF && code[1] == 0x25) {
    int displacement;
    memcpy(&displacement, code + 2, sizeof(displacement));
    void* const* slot = reinterpret_cast<void* const*>(code + 6 + displacement);
    return *slot;
  }
  return function;
}

TEST(KorrelCoreExports, EveryOrdinalIsItsOperationAndNoNamesAreExported) {
  HMODULE dll = GetModuleHandleW(L"KorrelCore.dll");
  ASSERT_NE(nullptr, dll);
  struct Export {
    int ordinal;
    void* function;
    const char* name;
  };
  const Export exports[] = {
      {5, reinterpret_cast<void*>(&RStrLength), "RStrLength"},
      {6, reinterpret_cast<void*>(&RStrRelease), "RStrRelease"},
      {8, reinterpret_cast<void*>(&RStrNewBuffer), "RStrNewBuffer"},
      {10, reinterpret_cast<void*>(&RStrCreate), "RStrCreate"},
      {16, reinterpret_cast<void*>(&RStrFormat), "RStrFormat"},
      {24, reinterpret_cast<void*>(&RStrCompareLiteral), "RStrCompareLiteral"},
      {25, reinterpret_cast<void*>(&RStrCompare), "RStrCompare"},
      {29, reinterpret_cast<void*>(&RStrCopyOut), "RStrCopyOut"},
      {35, reinterpret_cast<void*>(&RStrToAnsi), "RStrToAnsi"},
      {36, reinterpret_cast<void*>(&RStrFromCodePage), "RStrFromCodePage"},
      {51, reinterpret_cast<void*>(&KcFormatToBufferV), "KcFormatToBufferV"},
      {61, reinterpret_cast<void*>(&KcEncodeBytes), "KcEncodeBytes"},
      {62, reinterpret_cast<void*>(&KcRenderBody), "KcRenderBody"},
      {66, reinterpret_cast<void*>(&KcDecodeBytes), "KcDecodeBytes"},
  };
  bool used[80] = {};
  for (const Export& e : exports) {
    EXPECT_NE(nullptr, e.function) << e.name;
    EXPECT_EQ(Bound(e.function), reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(e.ordinal)))) << e.name;
    EXPECT_EQ(nullptr, reinterpret_cast<void*>(GetProcAddress(dll, e.name))) << e.name;
    used[e.ordinal] = true;
  }
  // Every other ordinal up to the highest is empty.
  for (int ordinal = 1; ordinal < 80; ++ordinal) {
    if (used[ordinal]) continue;
    EXPECT_EQ(nullptr, reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(ordinal)))) << ordinal;
  }
}

}  // namespace
