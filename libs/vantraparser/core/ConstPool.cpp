#include <cstring>

#include "ByteCodeFormat.h"
#include "CompileUnit.h"

namespace vantra {

uint32_t ConstPool::Number(uint32_t kind, uint64_t bits) {
  auto& map = kind == CK_INT ? ints_ : kind == CK_DOUBLE ? doubles_ : money_;
  auto it = map.find(bits);
  if (it != map.end()) return it->second;
  uint32_t index = static_cast<uint32_t>(items_.size());
  items_.push_back(Constant{kind, bits, std::u16string()});
  map.emplace(bits, index);
  return index;
}

uint32_t ConstPool::Int(int64_t v) { return Number(CK_INT, static_cast<uint64_t>(v)); }
uint32_t ConstPool::Money(int64_t v) { return Number(CK_MONEY, static_cast<uint64_t>(v)); }
uint32_t ConstPool::Double(double v) {
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  return Number(CK_DOUBLE, bits);
}

uint32_t ConstPool::String(const char16_t* p, uint32_t n) {
  auto it = strings_.find(std::u16string_view(p, n));
  if (it != strings_.end()) return it->second;
  uint32_t index = static_cast<uint32_t>(items_.size());
  items_.push_back(Constant{CK_STRING, 0, std::u16string(p, n)});
  strings_.emplace(std::u16string_view(items_.back().text), index);
  return index;
}

}  // namespace vantra
