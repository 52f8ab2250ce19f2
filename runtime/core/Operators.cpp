// Arithmetic, comparison and the declared-type conversions, with the mixed-kind rules of the
// byte-code contract: Int wraps, Double wins over Int, Money is fixed point with 4 decimals.
#include <cmath>
#include <cstring>

#include "NumericRange.h"
#include "Vm.h"

namespace vantra {
namespace {

// Money holds 1/10000 units in i, so it is divided by kMoneyScale (12345 units gives 1.2345). A
// bool gives 1 or 0. Every other kind, null included, gives 0, which is what Convert relies on
// when it turns null into 0.0.
double AsDouble(const Value& v) {
  switch (v.kind) {
    case VK_INT: return double(v.i);
    case VK_DOUBLE: return v.d;
    case VK_MONEY: return double(v.i) / kMoneyScale;
    case VK_BOOL: return v.b ? 1 : 0;
    default: return 0;
  }
}

// Bool is accepted on top of whatever IsNumber accepts, so true + 1 and true & 3 are computed.
// Equals and Less test IsNumber only.
bool IsNumeric(const Value& v) { return v.IsNumber() || v.kind == VK_BOOL; }

// Turns a bool into Int 1 or 0 so that the kind dispatch in Arith sees an Int. For example, true +
// 2.5 takes the Double path and true + true gives Int 2.
Value AsIntLike(const Value& v) { return v.kind == VK_BOOL ? Value::Int(v.b ? 1 : 0) : v; }

// a * b / 10000 with the product rounded half away from zero, without overflowing in between.
int64_t MoneyMul(int64_t a, int64_t b) {
  // Both factors are in 1/10000 units, so the raw product can need up to about 126 bits. Example:
  // 1.5 * 2.25 is 15000 * 22500 = 337500000, and dividing by 10000 gives 33750, that is 3.3750.
  __int128 p = __int128(a) * b;
  __int128 q = p / kMoneyScale, r = p % kMoneyScale;
  // Division truncates toward zero, so r has the sign of p. A positive half rounds up and a
  // negative half rounds down. Example: 0.0001 * 0.5 is 1 * 5000, giving q 0 and r 5000, and 2r
  // reaches 10000, so the result is 0.0001.
  if (r * 2 >= kMoneyScale) ++q;
  else if (r * 2 <= -kMoneyScale) --q;
  return int64_t(q);
}

// Conversions that do not fit throw, so that a script can catch them rather than go on with a
// number it never had.
int OutOfRange(CVm& vm, const Value& v, const char* type) {
  std::u16string text;
  // AppendText runs no script toString, so building this message cannot run script code.
  vm.AppendText(v, &text);
  // Quotes a string operand so the message reads as cannot convert "1e30" to int: out of range.
  if (v.kind == VK_STRING) text = u"\"" + text + u"\"";
  return vm.ErrorText(u"cannot convert " + text + u" to " + Widen(type) + u": out of range");
}

}  // namespace

// A non-foreign v is passed through unchanged. A host object is replaced by its default value,
// which comes from calling it with no arguments. v stays rooted for the call because the call may
// run code that collects. A result that is still a host object is refused, so the callers that
// convert again after unwrapping cannot unwrap again.
int CVm::ForeignValue(const Value& v, Value* out) {
  *out = v;
  GcForeign* foreign = AsForeign(v);
  if (!foreign) return ST_OK;
  tempRoots.push_back(v);
  int st = foreign->CallSelf(*this, nullptr, 0, out);
  tempRoots.pop_back();
  if (st == ST_OK && AsForeign(*out)) return Error("the default value of a host object is an object");
  return st;
}

int CVm::ForeignValues(const Value& a0, const Value& b0, Value* a, Value* b) {
  // b0 is rooted while a0's default value is computed, because that call may run code that
  // collects.
  tempRoots.push_back(b0);
  int st = ForeignValue(a0, a);
  // The push happens even when the first call failed, so the resize always removes exactly the two
  // roots pushed here.
  tempRoots.push_back(*a);
  if (st == ST_OK) st = ForeignValue(b0, b);
  tempRoots.resize(tempRoots.size() - 2);
  return st;
}

// The checks run in a fixed order: host objects are unwrapped first, then class operators, string
// and array concatenation, and the null check. After that the numeric kinds are chosen by rank,
// bitwise ops first, then Double, then Money, then Int.
int CVm::Arith(unsigned op, const Value& a0, const Value& b0, Value* out) {
  if (AsForeign(a0) || AsForeign(b0)) {
    Value a, b;
    int st = ForeignValues(a0, b0, &a, &b);
    // ForeignValue never yields a host object, so the recursive call goes straight to the other
    // cases.
    return st ? st : Arith(op, a, b, out);
  }
  // Operators of the program's classes.
  if (a0.kind == VK_OBJECT && op >= OP_ADD && op <= OP_MOD) {
    // Only the left operand's class is consulted. If it has no such operator, obj + "x" is an
    // error rather than a concatenation through toString. The names table maps op - OP_ADD onto
    // the operators + - * / % in that order.
    auto* in = static_cast<GcInstance*>(a0.o);
    static const char16_t* const names[] = {u"+", u"-", u"*", u"/", u"%"};
    auto it = in->cls->operatorByName.find(NameConstant(names[op - OP_ADD]));
    // The instance is passed as self and the right operand as the single argument.
    if (it != in->cls->operatorByName.end()) return CallFunctionIndex(it->second, a0, &b0, 1, out);
    return Error("invalid operand object");
  }
  if (op == OP_ADD && a0.kind == VK_STRING && b0.kind == VK_STRING) {
    // Two strings (s = s + "x" in a loop): the result's text is made at its size and copied
    // once. The new string counts its own bytes.
    const std::u16string& left = static_cast<GcString*>(a0.o)->text;
    const std::u16string& right = static_cast<GcString*>(b0.o)->text;
    std::u16string text;
    text.reserve(left.size() + right.size());
    text.append(left).append(right);
    *out = Str(std::move(text));
    return ST_OK;
  }
  // Only one side is a string, and the other side goes through ToText, which runs an object's
  // toString. The null check comes later, so "a" + null gives "anull". An object on the left never
  // reaches this point because the class-operator check above handles it.
  if (op == OP_ADD && (a0.kind == VK_STRING || b0.kind == VK_STRING)) {
    // The right operand is copied and rooted before the left one's toString runs: that may
    // move or drop whatever the caller found it in.
    Value b = b0;
    tempRoots.push_back(b);
    std::u16string text, right;
    int st = ToText(a0, &text);
    if (st == ST_OK) st = ToText(b, &right);
    // The root is removed on success and on failure alike, before any return.
    tempRoots.pop_back();
    if (st) return st;
    text += right;
    *out = Str(std::move(text));
    return ST_OK;
  }
  // The new array holds the left operand's items followed by the right operand's. Both operands
  // are unchanged, and object items are shared rather than copied.
  if (op == OP_ADD && a0.kind == VK_ARRAY && b0.kind == VK_ARRAY) {
    GcArray* arr = NewArray();
    auto* l = static_cast<GcArray*>(a0.o);
    auto* r = static_cast<GcArray*>(b0.o);
    arr->items = l->items;
    arr->items.insert(arr->items.end(), r->items.begin(), r->items.end());
    // The heap is told how many bytes the copied item storage takes.
    heap_.Account(arr->items.size() * sizeof(Value));
    *out = Value::Object(VK_ARRAY, arr);
    return ST_OK;
  }
  // Null is refused only after the string and array cases, which is why it still concatenates with
  // a string.
  if (a0.kind == VK_NULL || b0.kind == VK_NULL) return Error("invalid operand null");
  if (!IsNumeric(a0) || !IsNumeric(b0)) {
    if (b0.kind == VK_OBJECT && IsNumeric(a0)) return Error("invalid operand object");
    return Error("invalid operands %s and %s", KindName(a0.kind), KindName(b0.kind));
  }
  Value a = AsIntLike(a0), b = AsIntLike(b0);
  // Bitwise ops accept Int only, after bools have become Int. Double and Money are errors. Working
  // in uint64 makes the results wrap without undefined behaviour, and the shift count is masked,
  // so 1 << 65 is 1 << 1, giving 2.
  if (op >= OP_BAND && op <= OP_SHR) {
    if (a.kind != VK_INT || b.kind != VK_INT)
      return Error("invalid operands %s and %s", KindName(a.kind), KindName(b.kind));
    uint64_t x = uint64_t(a.i), y = uint64_t(b.i);
    switch (op) {
      case OP_BAND: *out = Value::Int(int64_t(x & y)); break;
      case OP_BOR: *out = Value::Int(int64_t(x | y)); break;
      case OP_BXOR: *out = Value::Int(int64_t(x ^ y)); break;
      case OP_SHL: *out = Value::Int(int64_t(x << (y & 63))); break;
      // Right shift uses the signed value, so the sign is kept: -8 >> 1 gives -4.
      default: *out = Value::Int(a.i >> (y & 63)); break;
    }
    return ST_OK;
  }
  // Any Double operand makes the result a Double, with Money converted through AsDouble. Dividing
  // by zero is not an error here, so 1.0 / 0 gives inf. fmod keeps the sign of the dividend, so
  // -7.5 % 2 gives -1.5.
  if (a.kind == VK_DOUBLE || b.kind == VK_DOUBLE) {
    double x = AsDouble(a), y = AsDouble(b);
    switch (op) {
      case OP_ADD: *out = Value::Double(x + y); break;
      case OP_SUB: *out = Value::Double(x - y); break;
      case OP_MUL: *out = Value::Double(x * y); break;
      case OP_DIV: *out = Value::Double(x / y); break;
      default: *out = Value::Double(std::fmod(x, y)); break;
    }
    return ST_OK;
  }
  if (a.kind == VK_MONEY || b.kind == VK_MONEY) {
    bool bothMoney = a.kind == VK_MONEY && b.kind == VK_MONEY;
    // Int counts whole units; an Int too large to count in 1/10000 units has no Money form.
    int64_t x = a.i, y = b.i;
    // Int means whole units and is multiplied by kMoneyScale. Sums and differences then wrap in 64
    // bits, and a product goes through MoneyMul.
    if ((a.kind == VK_INT && !IntToMoney(a.i, &x)) || (b.kind == VK_INT && !IntToMoney(b.i, &y)))
      return Error("money out of range");
    switch (op) {
      case OP_ADD: *out = Value::Money(int64_t(uint64_t(x) + uint64_t(y))); break;
      case OP_SUB: *out = Value::Money(int64_t(uint64_t(x) - uint64_t(y))); break;
      case OP_MUL: *out = Value::Money(MoneyMul(x, y)); break;
      case OP_DIV:
        if (y == 0) return Error("division by zero");
        // Money / Money gives a plain Double ratio, because the units cancel: 3.00 / 1.50 is 30000
        // / 15000, giving 2.0.
        if (bothMoney) {
          *out = Value::Double(double(x) / double(y));
        } else {
          int64_t q;
          // The Int side has already been scaled, so x / y * 10000 yields units. For example,
          // 10.00 / 4 is 100000 / 40000 * 10000, giving 25000, that is 2.5000. The quotient is
          // worked out in double before it is rounded to int64.
          if (!RoundToInt64(double(x) / double(y) * kMoneyScale, &q)) return Error("money out of range");
          *out = Value::Money(q);
        }
        break;
      default:
        if (y == 0) return Error("division by zero");
        // The hardware traps on the smallest value % -1 although the remainder is plainly 0.
        *out = Value::Money(y == -1 ? 0 : x % y);
        break;
    }
    return ST_OK;
  }
  // Both operands are Int here. The uint64 arithmetic wraps, so the largest Int plus 1 gives the
  // smallest Int.
  int64_t x = a.i, y = b.i;
  switch (op) {
    case OP_ADD: *out = Value::Int(int64_t(uint64_t(x) + uint64_t(y))); break;
    case OP_SUB: *out = Value::Int(int64_t(uint64_t(x) - uint64_t(y))); break;
    case OP_MUL: *out = Value::Int(int64_t(uint64_t(x) * uint64_t(y))); break;
    case OP_DIV:
      if (y == 0) return Error("division by zero");
      *out = Value::Int(y == -1 ? int64_t(0 - uint64_t(x)) : x / y);
      break;
    default:
      if (y == 0) return Error("division by zero");
      *out = Value::Int(y == -1 ? 0 : x % y);
      break;
  }
  return ST_OK;
}

// Only the left operand's == operator is consulted, and its result is read through Truthy. If the
// left object has none, the comparison falls through to identity.
int CVm::Equals(const Value& a0, const Value& b0, bool* eq) {
  Value a = a0, b = b0;
  if (AsForeign(a0) || AsForeign(b0))
    if (int st = ForeignValues(a0, b0, &a, &b)) return st;
  if (a.kind == VK_OBJECT) {
    auto* in = static_cast<GcInstance*>(a.o);
    auto it = in->cls->operatorByName.find(NameConstant(u"=="));
    if (it != in->cls->operatorByName.end()) {
      Value r;
      if (int st = CallFunctionIndex(it->second, a, &b, 1, &r)) return st;
      *eq = Truthy(r);
      return ST_OK;
    }
  }
  if (a.IsNumber() && b.IsNumber()) {
    // Int against Int and Money against Money compare their raw 64-bit values. Any Double makes
    // the comparison happen in double, so NaN equals nothing.
    if (a.kind == b.kind && a.kind != VK_DOUBLE) *eq = a.i == b.i;
    else if (a.kind == VK_DOUBLE || b.kind == VK_DOUBLE) *eq = AsDouble(a) == AsDouble(b);
    else {
      // Int against Money: compare in 1/10000 units, exactly.
      __int128 x = a.kind == VK_MONEY ? __int128(a.i) : __int128(a.i) * kMoneyScale;
      __int128 y = b.kind == VK_MONEY ? __int128(b.i) : __int128(b.i) * kMoneyScale;
      *eq = x == y;
    }
    return ST_OK;
  }
  // Values of different kinds are unequal, and a non-number never equals a number.
  if (a.kind != b.kind) { *eq = false; return ST_OK; }
  switch (a.kind) {
    case VK_NULL: *eq = true; break;
    case VK_BOOL: *eq = a.b == b.b; break;
    case VK_STRING:
      *eq = a.o == b.o || static_cast<GcString*>(a.o)->text == static_cast<GcString*>(b.o)->text;
      break;
    default: *eq = a.o == b.o; break;
  }
  return ST_OK;
}

// orEqual selects <= instead of <. Numbers and strings are handled before any class operator, so
// an object operand always reaches the operator lookup below.
int CVm::Less(const Value& a0, const Value& b0, bool orEqual, bool* result) {
  Value a = a0, b = b0;
  if (AsForeign(a0) || AsForeign(b0))
    if (int st = ForeignValues(a0, b0, &a, &b)) return st;
  if (a.IsNumber() && b.IsNumber()) {
    if (a.kind == VK_DOUBLE || b.kind == VK_DOUBLE) {
      double x = AsDouble(a), y = AsDouble(b);
      *result = orEqual ? x <= y : x < y;
    } else {
      // The Int side is scaled only when the other side is Money, so Int against Int compares raw
      // values. Example: 3 < 3.5000 is 30000 < 35000, which is true, and 128 bits keep the scaling
      // from overflowing.
      __int128 x = a.kind == VK_MONEY ? __int128(a.i) : __int128(a.i) * (b.kind == VK_MONEY ? kMoneyScale : 1);
      __int128 y = b.kind == VK_MONEY ? __int128(b.i) : __int128(b.i) * (a.kind == VK_MONEY ? kMoneyScale : 1);
      *result = orEqual ? x <= y : x < y;
    }
    return ST_OK;
  }
  if (a.kind == VK_STRING && b.kind == VK_STRING) {
    // compare works on UTF-16 code units, so ordering is by code-unit value and case-sensitive:
    // "Z" < "a".
    int c = static_cast<GcString*>(a.o)->text.compare(static_cast<GcString*>(b.o)->text);
    *result = orEqual ? c <= 0 : c < 0;
    return ST_OK;
  }
  // a < b is a's operator <, or else b's operator > (the compiler writes b > a as a < b).
  const Value* sides[2] = {&a, &b};
  // names[1] is the mirrored operator. If the left value has no operator <, the right value's
  // operator > is called with the left value as its argument.
  const char16_t* names[2] = {orEqual ? u"<=" : u"<", orEqual ? u">=" : u">"};
  for (int side = 0; side < 2; ++side) {
    const Value& self = *sides[side];
    if (self.kind != VK_OBJECT) continue;
    auto* in = static_cast<GcInstance*>(self.o);
    auto it = in->cls->operatorByName.find(NameConstant(names[side]));
    if (it == in->cls->operatorByName.end()) continue;
    Value r;
    if (int st = CallFunctionIndex(it->second, self, sides[1 - side], 1, &r)) return st;
    *result = Truthy(r);
    return ST_OK;
  }
  return Error("cannot compare %s with %s", KindName(a.kind), KindName(b.kind));
}

// Only an instance whose class defines the named operator succeeds. Every other kind gets the
// error.
int CVm::UnaryOperator(const Value& v, const char16_t* name, Value* out) {
  if (v.kind == VK_OBJECT) {
    auto* in = static_cast<GcInstance*>(v.o);
    auto it = in->cls->operatorByName.find(NameConstant(name));
    if (it != in->cls->operatorByName.end()) return CallFunctionIndex(it->second, v, nullptr, 0, out);
  }
  return Error("invalid operand %s", KindName(v.kind));
}

int CVm::Convert(const Value& v, unsigned type, Value* out) {
  static const char* const typeNames[] = {"", "int", "long", "double", "float", "bool",
                                          "string", "money", "array", "map"};
  // The name is used only in messages, and a type past the table prints as "value".
  const char* tname = type < 10 ? typeNames[type] : "value";
  if (AsForeign(v)) {
    Value inner;
    if (int st = ForeignValue(v, &inner)) return st;
    // The host object's default value is converted in its place.
    return Convert(inner, type, out);
  }
  switch (type) {
    case CONV_INT: case CONV_LONG: {
      int64_t n = 0;
      switch (v.kind) {
        case VK_NULL: break;
        case VK_BOOL: n = v.b; break;
        case VK_INT: n = v.i; break;
        // Money is truncated toward zero: 2.9999 is 29999 / 10000, giving 2, and -2.5 gives -2.
        case VK_MONEY: n = v.i / kMoneyScale; break;
        case VK_DOUBLE:
          if (!DoubleToInt64(v.d, &n)) return OutOfRange(*this, v, tname);
          break;
        case VK_STRING: {
          const std::u16string& s = static_cast<GcString*>(v.o)->text;
          // Integer text, hexadecimal included, is tried first. Text such as "3.7" then goes
          // through ParseDouble and DoubleToInt64.
          if (!ParseInteger(s, &n)) {
            double d;
            if (!ParseDouble(s, &d)) return ErrorText(u"cannot convert \"" + s + u"\" to " + Widen(tname));
            if (!DoubleToInt64(d, &n)) return OutOfRange(*this, v, tname);
          }
          break;
        }
        default: return Error("cannot convert %s to %s", KindName(v.kind), tname);
      }
      *out = Value::Int(type == CONV_INT ? int64_t(int32_t(uint32_t(uint64_t(n)))) : n);
      return ST_OK;
    }
    case CONV_DOUBLE: case CONV_FLOAT: {
      double d = 0;
      if (v.kind == VK_STRING) {
        const std::u16string& s = static_cast<GcString*>(v.o)->text;
        if (!ParseDouble(s, &d)) return ErrorText(u"cannot convert \"" + s + u"\" to " + Widen(tname));
      } else if (IsNumeric(v) || v.kind == VK_NULL) {
        d = AsDouble(v);
      } else {
        return Error("cannot convert %s to %s", KindName(v.kind), tname);
      }
      *out = Value::Double(type == CONV_FLOAT ? double(float(d)) : d);
      return ST_OK;
    }
    // Every kind converts to bool through Truthy, so this case never fails.
    case CONV_BOOL: *out = Value::Bool(Truthy(v)); return ST_OK;
    case CONV_STRING: {
      // A string is returned as the same object. Null gives an empty string here, unlike in
      // concatenation, where it gives "null".
      if (v.kind == VK_STRING) { *out = v; return ST_OK; }
      std::u16string text;
      if (v.kind != VK_NULL)
        if (int st = ToText(v, &text)) return st;
      *out = Str(std::move(text));
      return ST_OK;
    }
    case CONV_MONEY: {
      int64_t m = 0;
      switch (v.kind) {
        case VK_NULL: break;
        // true becomes 1.0000, that is kMoneyScale units.
        case VK_BOOL: m = v.b ? kMoneyScale : 0; break;
        case VK_INT:
          if (!IntToMoney(v.i, &m)) return OutOfRange(*this, v, "money");
          break;
        case VK_MONEY: m = v.i; break;
        case VK_DOUBLE:
          if (!DoubleToMoney(v.d, &m)) return OutOfRange(*this, v, "money");
          break;
        case VK_STRING: {
          const std::u16string& s = static_cast<GcString*>(v.o)->text;
          // ParseMoney accepts an optional m suffix and rounds on the fifth decimal.
          if (!ParseMoney(s, &m)) return ErrorText(u"cannot convert \"" + s + u"\" to money");
          break;
        }
        default: return Error("cannot convert %s to money", KindName(v.kind));
      }
      *out = Value::Money(m);
      return ST_OK;
    }
    case CONV_ARRAY:
      // An array or map is returned as the same object, not a copy. Null gives a new empty
      // container, and every other kind is an error.
      if (v.kind == VK_ARRAY) { *out = v; return ST_OK; }
      if (v.kind == VK_NULL) { *out = Value::Object(VK_ARRAY, NewArray()); return ST_OK; }
      return Error("cannot convert %s to array", KindName(v.kind));
    case CONV_MAP:
      if (v.kind == VK_MAP) { *out = v; return ST_OK; }
      if (v.kind == VK_NULL) { *out = Value::Object(VK_MAP, NewMap()); return ST_OK; }
      return Error("cannot convert %s to map", KindName(v.kind));
    default:
      return Error("cannot convert %s to %s", KindName(v.kind), tname);
  }
}

}  // namespace vantra
