#include "MapTable.h"

#include <cmath>
#include <cstring>

namespace vantra {

bool IsKeyKind(uint8_t kind) {
  return kind == VK_INT || kind == VK_DOUBLE || kind == VK_BOOL || kind == VK_STRING ||
         kind == VK_MONEY;
}

// Integral doubles and whole money amounts are their Int, so that equal numbers are one key.
static bool AsIntKey(const Value& v, int64_t* out) {
  if (v.kind == VK_INT) { *out = v.i; return true; }
  if (v.kind == VK_DOUBLE) {
    if (v.d >= -9.2e18 && v.d <= 9.2e18 && std::floor(v.d) == v.d) { *out = int64_t(v.d); return true; }
    return false;
  }
  if (v.kind == VK_MONEY && v.i % kMoneyScale == 0) { *out = v.i / kMoneyScale; return true; }
  return false;
}

static double AsDoubleKey(const Value& v) {
  if (v.kind == VK_DOUBLE) return v.d;
  if (v.kind == VK_MONEY) return double(v.i) / kMoneyScale;
  return double(v.i);
}

bool SameKey(const Value& a, const Value& b) {
  if (a.kind == VK_INT && b.kind == VK_INT) return a.i == b.i;
  if (a.kind == VK_STRING || b.kind == VK_STRING) {
    if (a.kind != b.kind) return false;
    auto* sa = static_cast<GcString*>(a.o);
    auto* sb = static_cast<GcString*>(b.o);
    if (sa == sb) return true;
    // Both hashes are known where a map compares keys: different hashes, different texts.
    if (sa->hash && sb->hash && sa->hash != sb->hash) return false;
    return sa->text == sb->text;
  }
  if (a.kind == VK_BOOL || b.kind == VK_BOOL) return a.kind == b.kind && a.b == b.b;
  int64_t ia, ib;
  bool inta = AsIntKey(a, &ia), intb = AsIntKey(b, &ib);
  if (inta && intb) return ia == ib;
  if (inta != intb) return false;
  return AsDoubleKey(a) == AsDoubleKey(b);
}

uint32_t KeyHash(const Value& key) {
  // Integers hash to themselves: with the modulo start slot below, neighbouring keys land in
  // neighbouring slots, which keeps loops over number keys in the cache.
  if (key.kind == VK_INT) return uint32_t(uint64_t(key.i)) ^ uint32_t(uint64_t(key.i) >> 32);
  if (key.kind == VK_STRING) return static_cast<GcString*>(key.o)->Hash();
  if (key.kind == VK_BOOL) return key.b ? 0x9e3779b9u : 0x7f4a7c15u;
  int64_t i;
  if (AsIntKey(key, &i)) return uint32_t(uint64_t(i)) ^ uint32_t(uint64_t(i) >> 32);
  double d = AsDoubleKey(key);
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  bits ^= bits >> 33;
  bits *= 0xff51afd7ed558ccdull;
  bits ^= bits >> 33;
  return uint32_t(bits);
}

void GcMap::Trace(CHeap& heap) {
  for (const MapEntry& e : entries) {
    if (e.removed) continue;
    heap.Mark(e.key);
    heap.Mark(e.value);
  }
}

// Index slots hold the key's hash beside the entry number (0 = empty), so that a probe past
// other keys compares hashes without touching their entries. A probe starts at the hash modulo
// the odd number capacity - 1, so that keys in steps of a power of two still spread.
static size_t StartSlot(uint32_t hash, size_t capacity) { return hash % (capacity - 1); }

int GcMap::FindSlot(const Value& key, uint32_t hash) const {
  if (index.empty()) return -1;
  size_t mask = index.size() - 1;
  for (size_t s = StartSlot(hash, index.size());; s = (s + 1) & mask) {
    uint64_t slot = index[s];
    if (!slot) return -1;
    if (uint32_t(slot >> 32) != hash) continue;
    const MapEntry& me = entries[size_t(uint32_t(slot)) - 1];
    if (!me.removed && SameKey(me.key, key)) return int(s);
  }
}

Value* GcMap::Find(const Value& key) {
  int s = FindSlot(key, KeyHash(key));
  return s < 0 ? nullptr : &entries[size_t(uint32_t(index[size_t(s)])) - 1].value;
}

void GcMap::Rebuild(size_t capacity) {
  if (holes) {
    size_t w = 0;
    for (size_t r = 0; r < entries.size(); ++r)
      if (!entries[r].removed) entries[w++] = entries[r];
    entries.resize(w);
    holes = 0;
  }
  index.assign(capacity, 0);
  size_t mask = capacity - 1;
  for (size_t e = 0; e < entries.size(); ++e) {
    uint32_t hash = KeyHash(entries[e].key);
    size_t s = StartSlot(hash, capacity);
    while (index[s]) s = (s + 1) & mask;
    index[s] = uint64_t(hash) << 32 | uint32_t(e + 1);
  }
}

Value* GcMap::Insert(const Value& key) {
  uint32_t hash = KeyHash(key);
  int s = FindSlot(key, hash);
  if (s >= 0) return &entries[size_t(uint32_t(index[size_t(s)])) - 1].value;
  // Keep the index at most 3/4 full, counting holes (they still occupy index slots).
  if ((entries.size() + 1) * 4 > index.size() * 3) {
    size_t cap = 8;
    while (cap < (Size() + 1) * 2) cap <<= 1;
    if (entries.capacity() < cap / 2) entries.reserve(cap / 2);
    Rebuild(cap);
  }
  size_t mask = index.size() - 1;
  size_t slot = StartSlot(hash, index.size());
  while (index[slot]) slot = (slot + 1) & mask;
  index[slot] = uint64_t(hash) << 32 | uint32_t(entries.size() + 1);
  entries.push_back(MapEntry{key, Value(), false});
  return &entries.back().value;
}

bool GcMap::Remove(const Value& key) {
  int s = FindSlot(key, KeyHash(key));
  if (s < 0) return false;
  MapEntry& e = entries[size_t(uint32_t(index[size_t(s)])) - 1];
  e.removed = true;
  e.key = Value();
  e.value = Value();
  ++holes;
  return true;
}

}  // namespace vantra
