/*
 * Interns integer, money, double and string constants so that each distinct value gets one index
 * in items_. The typed entry points hash their value and call Find. Find probes linearly in an
 * open-addressing table, where a slot holds index+1 and 0 marks it empty. A string keeps its text
 * in texts_ and stores that text's position in bits.
 */
#include <cstring>

#include "ByteCodeFormat.h"
#include "CompileUnit.h"

namespace vantra {

namespace {

// A final mixing step that spreads nearby inputs over all bits, because only the low bits pick a
// slot.
uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

uint64_t HashText(const char16_t* p, uint32_t n) {
  uint64_t h = 0xCBF29CE484222325ull;
  // FNV-1a over the UTF-16 units. Mixing in CK_STRING keeps a string's hash apart from the number
  // hashes, which fold in their own kind.
  for (uint32_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return Mix(h ^ CK_STRING);
}

uint64_t HashNumber(uint32_t kind, uint64_t bits) { return Mix(bits * 31 + kind); }

}  // namespace

// Must give the same hash that was used when the entry was inserted, because Grow re-places every
// item by it.
uint64_t ConstPool::HashOf(const Constant& k, const std::u16string* text) {
  return text ? HashText(text->data(), static_cast<uint32_t>(text->size())) : HashNumber(k.kind, k.bits);
}

bool ConstPool::Same(const Constant& k, uint32_t kind, uint64_t bits, const char16_t* p, uint32_t n) const {
  if (k.kind != kind) return false;
  // Numbers compare by raw bits. So 0.0 and -0.0 are two different constants, while two NaNs with
  // identical bits are one.
  if (kind != CK_STRING) return k.bits == bits;
  const std::u16string& t = Text(k);
  return t.size() == n && (n == 0 || memcmp(t.data(), p, n * sizeof(char16_t)) == 0);
}

void ConstPool::Grow() {
  // Starts at 256 slots and doubles, staying a power of two so that "& mask" replaces a modulo.
  std::vector<uint32_t> slots(slots_.empty() ? 256 : slots_.size() * 2, 0);
  size_t mask = slots.size() - 1;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Constant& k = items_[i];
    size_t at = static_cast<size_t>(HashOf(k, k.kind == CK_STRING ? &Text(k) : nullptr)) & mask;
    while (slots[at]) at = (at + 1) & mask;
    slots[at] = static_cast<uint32_t>(i + 1);
  }
  slots_.swap(slots);
}

uint32_t ConstPool::Find(uint32_t kind, uint64_t bits, const char16_t* p, uint32_t n, uint64_t hash) {
  // At most half full, so a probe meets an empty slot soon.
  if ((items_.size() + 1) * 2 > slots_.size()) Grow();
  size_t mask = slots_.size() - 1;
  size_t at = static_cast<size_t>(hash) & mask;
  for (; slots_[at]; at = (at + 1) & mask)
    if (Same(items_[slots_[at] - 1], kind, bits, p, n)) return slots_[at] - 1;
  uint32_t index = static_cast<uint32_t>(items_.size());
  if (kind == CK_STRING) {
    bits = texts_.size();
    texts_.emplace_back(p, n);
  }
  items_.push_back(Constant{kind, bits});
  // The probe ended on an empty slot, and the new entry takes exactly that slot.
  slots_[at] = index + 1;
  return index;
}

uint32_t ConstPool::Int(int64_t v) {
  uint64_t bits = static_cast<uint64_t>(v);
  return Find(CK_INT, bits, nullptr, 0, HashNumber(CK_INT, bits));
}

uint32_t ConstPool::Money(int64_t v) {
  uint64_t bits = static_cast<uint64_t>(v);
  return Find(CK_MONEY, bits, nullptr, 0, HashNumber(CK_MONEY, bits));
}

uint32_t ConstPool::Double(double v) {
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  return Find(CK_DOUBLE, bits, nullptr, 0, HashNumber(CK_DOUBLE, bits));
}

uint32_t ConstPool::String(const char16_t* p, uint32_t n) { return Find(CK_STRING, 0, p, n, HashText(p, n)); }

}  // namespace vantra
