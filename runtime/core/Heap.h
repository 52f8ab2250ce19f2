#pragma once
// The collected heap. Memory management is a tracing mark-and-sweep collector (docs/runtime.md):
// every heap object is linked into one list; a collection marks from the roots the machine
// names (globals, constants, every fiber's registers, values native code holds) and frees the
// rest. Collections run only at safe points of the interpreter, so native code never sees an
// object vanish under it. Cycles need no special care.
#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "Value.h"

namespace vantra {

class CHeap;

enum GcType : uint8_t { GT_STRING, GT_ARRAY, GT_MAP, GT_OBJECT, GT_FUNCTION, GT_FIBER, GT_HANDLE };

struct GcObject {
  GcObject* gcNext = nullptr;
  uint8_t gcType;
  bool marked = false;
  explicit GcObject(uint8_t type) : gcType(type) {}
  virtual ~GcObject() {}
  virtual void Trace(CHeap& heap) { (void)heap; }
  virtual size_t Bytes() const = 0;
};

struct GcString final : GcObject {
  std::u16string text;
  mutable uint32_t hash = 0;  // 0 until first asked
  GcString() : GcObject(GT_STRING) {}
  explicit GcString(std::u16string t) : GcObject(GT_STRING), text(std::move(t)) {}
  size_t Bytes() const override { return sizeof(*this) + text.capacity() * 2; }
  uint32_t Hash() const;
};

struct GcArray final : GcObject {
  std::vector<Value> items;
  GcArray() : GcObject(GT_ARRAY) {}
  void Trace(CHeap& heap) override;
  size_t Bytes() const override { return sizeof(*this) + items.capacity() * sizeof(Value); }
};

class CHeap {
 public:
  CHeap() = default;
  ~CHeap();
  CHeap(const CHeap&) = delete;
  CHeap& operator=(const CHeap&) = delete;

  template <class T, class... Args>
  T* New(Args&&... args) {
    T* obj = new T(std::forward<Args>(args)...);
    obj->gcNext = all_;
    all_ = obj;
    bytes_ += obj->Bytes();
    ++count_;
    return obj;
  }
  // Growth of an object after it was made (array appends, string builders).
  void Account(size_t grownBy) { bytes_ += grownBy; }

  void Mark(const Value& v) {
    if (v.IsHeap() && v.o && !v.o->marked) { v.o->marked = true; gray_.push_back(v.o); }
  }
  void MarkObject(GcObject* o) {
    if (o && !o->marked) { o->marked = true; gray_.push_back(o); }
  }
  // Traces everything reachable from what was marked, then frees the rest. Returns live bytes.
  size_t FinishCollection();

  size_t Bytes() const { return bytes_; }
  size_t Count() const { return count_; }
  size_t Threshold() const { return (stress || interrupt.load(std::memory_order_relaxed)) ? 0 : threshold_; }
  bool stress = false;  // collect at every safe point (tests that hunt for unrooted values)
  // Set from another thread to stop the script: every safe point then looks past the threshold
  // and the machine's memory check sees the request, so the hot path tests nothing new.
  std::atomic<bool> interrupt{false};
  size_t collections = 0;
  // Wall-clock time of the collections, so a host can show how long a script stood still.
  double longestPauseMs = 0;
  double totalPauseMs = 0;

 private:
  GcObject* all_ = nullptr;
  std::vector<GcObject*> gray_;
  size_t bytes_ = 0;
  size_t count_ = 0;
  size_t threshold_ = 8u << 20;
};

}  // namespace vantra
