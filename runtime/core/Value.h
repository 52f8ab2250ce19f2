#pragma once
// A script value: a kind tag and an immediate payload or a pointer to a collected heap object.
// Sixteen bytes, copied freely; the heap owns every object (Heap.h).
#include <cstdint>

#include "Opcodes.h"

namespace vantra {

struct GcObject;

struct Value {
  uint8_t kind = VK_NULL;
  union {
    bool b;
    int64_t i;  // Int, and Money in 1/10000 units
    double d;
    GcObject* o;
  };
  Value() : i(0) {}
  static Value Null() { return Value(); }
  static Value Bool(bool v) { Value r; r.kind = VK_BOOL; r.i = 0; r.b = v; return r; }
  static Value Int(int64_t v) { Value r; r.kind = VK_INT; r.i = v; return r; }
  static Value Double(double v) { Value r; r.kind = VK_DOUBLE; r.d = v; return r; }
  static Value Money(int64_t units) { Value r; r.kind = VK_MONEY; r.i = units; return r; }
  static Value Object(uint8_t kind, GcObject* obj) { Value r; r.kind = kind; r.o = obj; return r; }
  bool IsNull() const { return kind == VK_NULL; }
  bool IsNumber() const { return kind == VK_INT || kind == VK_DOUBLE || kind == VK_MONEY; }
  bool IsHeap() const { return kind >= VK_STRING; }
};

constexpr int64_t kMoneyScale = 10000;

// The kind's name as runtime errors spell it ("null", "int", ...).
const char* KindName(uint8_t kind);

inline bool Truthy(const Value& v) {
  switch (v.kind) {
    case VK_NULL: return false;
    case VK_BOOL: return v.b;
    case VK_INT: case VK_MONEY: return v.i != 0;
    case VK_DOUBLE: return v.d == v.d && v.d != 0.0;
    default: return true;
  }
}

}  // namespace vantra
