#pragma once
// The Map value: a hash table that keeps insertion order. Entries live in one vector in the
// order they were added; an open-addressing index of entry numbers finds them by key. Removed
// entries become holes that later growth squeezes out.
#include <vector>

#include "Heap.h"

namespace vantra {

struct MapEntry {
  Value key;
  Value value;
  bool removed = false;
};

// Keys compare as numbers by value (1 and 1.0 are one key), strings by content, Bool by value.
bool SameKey(const Value& a, const Value& b);
uint32_t KeyHash(const Value& key);
// Int, Double, Bool and String can be keys.
bool IsKeyKind(uint8_t kind);

struct GcMap final : GcObject {
  GcMap() : GcObject(GT_MAP) {}
  void Trace(CHeap& heap) override;
  size_t Bytes() const override {
    return sizeof(*this) + entries.capacity() * sizeof(MapEntry) + index.capacity() * 8;
  }

  Value* Find(const Value& key);
  // The value slot of key, added at the end when absent.
  Value* Insert(const Value& key);
  bool Remove(const Value& key);
  size_t Size() const { return entries.size() - holes; }

  std::vector<MapEntry> entries;  // in insertion order, holes included
  size_t holes = 0;

 private:
  int FindSlot(const Value& key, uint32_t hash) const;
  void Rebuild(size_t capacity);
  std::vector<uint64_t> index;  // hash << 32 | entry number + 1; 0 empty
};

}  // namespace vantra
