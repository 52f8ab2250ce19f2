/*
 * Implements string hashing, array tracing, heap teardown, and the trace-then-sweep end of a
 * collection.
 */
#include "Heap.h"

namespace vantra {

uint32_t GcString::Hash() const {
  if (hash == 0) {
    uint32_t h = 2166136261u;
    for (char16_t c : text) h = (h ^ c) * 16777619u;
    // FNV-1a over the UTF-16 units; a result of 0 becomes 1, since 0 means not yet computed.
    hash = h ? h : 1;
  }
  return hash;
}

void GcArray::Trace(CHeap& heap) {
  for (const Value& v : items) heap.Mark(v);
}

CHeap::~CHeap() {
  GcObject* o = all_;
  while (o) {
    GcObject* next = o->gcNext;
    delete o;
    o = next;
  }
}

size_t CHeap::FinishCollection() {
  // Tracing may push more gray objects, so loop until empty.
  while (!gray_.empty()) {
    GcObject* o = gray_.back();
    gray_.pop_back();
    o->Trace(*this);
  }
  size_t live = 0, count = 0;
  // Clearing marks readies the next collection.
  GcObject** link = &all_;
  while (GcObject* o = *link) {
    if (o->marked) {
      o->marked = false;
      live += o->Bytes();
      ++count;
      link = &o->gcNext;
    } else {
      *link = o->gcNext;
      delete o;
    }
  }
  bytes_ = live;
  count_ = count;
  // Next threshold is twice live, at least 8 MiB: 3 MiB live gives 8 MiB, 10 MiB gives 20.
  threshold_ = live * 2 > (8u << 20) ? live * 2 : (8u << 20);
  ++collections;
  return live;
}

}  // namespace vantra
