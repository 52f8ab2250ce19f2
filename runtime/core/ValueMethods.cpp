// Methods of arrays, maps and strings. Errors read "<method>: <reason>", like the built-ins' errors.
// Methods that call back into the script (sort, map, filter) keep what they hold in tempRoots:
// the callback may collect, and it may change the array it was given.
#include "ValueMethods.h"

#include <cstring>

#include "BuiltinTable.h"
#include "NumericRange.h"

namespace vantra {
namespace {

// The receiver, its arguments and where the result goes. CallValueMethod has already checked the
// argument count against the method's row, so a runner may read a[0] up to a[minArgs - 1] without
// checking n.
struct CCall {
  CVm& vm;
  const char* name;
  const Value& self;
  const Value* a;
  unsigned n;
  Value* result;

  int Fail(const char* reason) { return vm.Error("%s: %s", name, reason); }
  // Fails both for a missing argument and for one that is not a whole number; the message counts
  // arguments from 1.
  int Index(unsigned i, int64_t* out) {
    if (i < n && WholeIndex(a[i], out)) return ST_OK;
    return vm.Error("%s: argument %u must be a whole number", name, i + 1);
  }
  int Function(unsigned i) {
    if (i < n && a[i].kind == VK_FUNCTION) return ST_OK;
    return vm.Error("%s: argument %u must be a function", name, i + 1);
  }
  // These casts hold only because the method table matched self.kind before the runner was chosen.
  GcArray* Array() const { return static_cast<GcArray*>(self.o); }
  GcMap* Map() const { return static_cast<GcMap*>(self.o); }
  const std::u16string& Text() const { return static_cast<GcString*>(self.o)->text; }
  int Return(const Value& v) { *result = v; return ST_OK; }
};

// Holds values reachable for the collector while the script runs a callback.
class CRooted {
 public:
  // mark_ is the size of tempRoots when this scope began. The destructor cuts it back to that
  // size, so every early error return also releases what was added. Scopes must end in the reverse
  // order of their creation.
  explicit CRooted(CVm& vm) : vm_(vm), mark_(vm.tempRoots.size()) {}
  ~CRooted() { vm_.tempRoots.resize(mark_); }
  void Add(const Value& v) { vm_.tempRoots.push_back(v); }

 private:
  CVm& vm_;
  size_t mark_;
};

// Only the growth in capacity is charged to the heap. For example, a push that doubles capacity
// from 4 to 8 charges 4 * sizeof(Value), and a push that fits charges nothing.
void Grow(CVm& vm, std::vector<Value>& items, const Value& v) {
  size_t before = items.capacity();
  items.push_back(v);
  vm.Heap().Account((items.capacity() - before) * sizeof(Value));
}

// A position counted from the end when negative (-1 is the last), clamped to 0..size.
int64_t FromEnd(int64_t i, int64_t size) {
  // For example, with size 5: -2 gives 3, -9 gives -4 and clamps to 0, and 7 clamps to 5.
  if (i < 0) i += size;
  return i < 0 ? 0 : i > size ? size : i;
}

int Push(CCall& c) {
  for (unsigned i = 0; i < c.n; ++i) Grow(c.vm, c.Array()->items, c.a[i]);
  // The result is the new length after every argument has been appended.
  return c.Return(Value::Int(int64_t(c.Array()->items.size())));
}

int Pop(CCall& c) {
  auto& items = c.Array()->items;
  // An empty array throws rather than giving null.
  if (items.empty()) return c.Fail("the array is empty");
  Value last = items.back();
  items.pop_back();
  return c.Return(last);
}

int Insert(CCall& c) {
  auto& items = c.Array()->items;
  int64_t i = 0;
  if (int st = c.Index(0, &i)) return st;
  // The index may equal the size, which appends. Unlike slice, a negative index is never counted
  // from the end.
  if (i < 0 || uint64_t(i) > items.size()) return c.Fail("index out of range");
  size_t before = items.capacity();
  items.insert(items.begin() + i, c.a[1]);
  c.vm.Heap().Account((items.capacity() - before) * sizeof(Value));
  return c.Return(Value());
}

int RemoveAt(CCall& c) {
  auto& items = c.Array()->items;
  int64_t i = 0;
  if (int st = c.Index(0, &i)) return st;
  if (i < 0 || uint64_t(i) >= items.size()) return c.Fail("index out of range");
  Value removed = items[size_t(i)];
  items.erase(items.begin() + i);
  return c.Return(removed);
}

int Slice(CCall& c) {
  const auto& items = c.Array()->items;
  int64_t size = int64_t(items.size()), start = 0, end = size;
  if (int st = c.Index(0, &start)) return st;
  // A missing or null end means the array's size. For example, slice(-3) on five items gives items
  // 2 to 4, and slice(3, 1) gives an empty array.
  if (c.n > 1 && !c.a[1].IsNull())
    if (int st = c.Index(1, &end)) return st;
  start = FromEnd(start, size);
  end = FromEnd(end, size);
  GcArray* out = c.vm.NewArray();
  if (end > start) out->items.assign(items.begin() + start, items.begin() + end);
  c.vm.Heap().Account(out->items.capacity() * sizeof(Value));
  return c.Return(Value::Object(VK_ARRAY, out));
}

int IndexOf(CCall& c) {
  int64_t start = 0;
  if (c.n > 1)
    if (int st = c.Index(1, &start)) return st;
  // A negative start counts from the end, as in slice.
  start = FromEnd(start, int64_t(c.Array()->items.size()));
  // Equality may call an object's == operator: look the array up again on every step.
  for (size_t i = size_t(start); i < c.Array()->items.size(); ++i) {
    bool eq = false;
    // The item is copied and the size is read again on each step, because a script == operator may
    // shrink or regrow the array.
    Value item = c.Array()->items[i];
    if (int st = c.vm.Equals(item, c.a[0], &eq)) return st;
    if (eq) return c.Return(Value::Int(int64_t(i)));
  }
  return c.Return(Value::Int(-1));
}

// Whether right goes before left: by the comparer's number (negative: first argument first),
// or by the language's < ordering.
int Before(CCall& c, const Value& right, const Value& left, bool* before) {
  // With no comparer, right goes first only when right < left, so equal items keep their order.
  if (c.n == 0 || c.a[0].IsNull()) return c.vm.Less(right, left, false, before);
  // The comparer gets (right, left). Zero or a positive number keeps left first, which makes the
  // sort stable.
  Value args[2] = {right, left}, r;
  if (int st = c.vm.CallValue(c.a[0], args, 2, &r)) return st;
  if (!r.IsNumber()) return c.Fail("the comparer must return a number");
  *before = r.kind == VK_DOUBLE ? r.d < 0 : r.i < 0;
  return ST_OK;
}

// A stable merge sort that stops at the first failing comparison: the comparer is script code
// that may throw, or give no consistent order, and the sort must neither crash nor loop.
int Sort(CCall& c) {
  // A null comparer is allowed and means the default order; any other non-function argument
  // throws.
  if (c.n > 0 && !c.a[0].IsNull())
    if (int st = c.Function(0)) return st;
  CRooted roots(c.vm);
  GcArray* work = c.vm.NewArray();
  roots.Add(Value::Object(VK_ARRAY, work));
  GcArray* spare = c.vm.NewArray();
  roots.Add(Value::Object(VK_ARRAY, spare));
  if (c.n > 0) roots.Add(c.a[0]);
  work->items = c.Array()->items;
  // spare is sized up front because each merge writes into it by index.
  spare->items.resize(work->items.size());
  size_t size = work->items.size();
  // A bottom-up merge. With 5 items, width 1 merges [0,1], [2,3] and [4]; width 2 merges [0..3]
  // and [4]; width 4 merges [0..3] with [4]. The number of passes depends only on the size, so an
  // inconsistent comparer cannot make the sort loop.
  for (size_t width = 1; width < size; width *= 2) {
    for (size_t lo = 0; lo < size; lo += 2 * width) {
      size_t mid = lo + width < size ? lo + width : size;
      size_t hi = lo + 2 * width < size ? lo + 2 * width : size;
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        bool before = false;
        if (int st = Before(c, work->items[j], work->items[i], &before)) return st;
        spare->items[k++] = before ? work->items[j++] : work->items[i++];
      }
      while (i < mid) spare->items[k++] = work->items[i++];
      while (j < hi) spare->items[k++] = work->items[j++];
    }
    // After the swap, work holds the result of this pass and spare is reused as the next pass's
    // output.
    work->items.swap(spare->items);
  }
  c.Array()->items = work->items;
  // The result is self, the same array that was sorted.
  return c.Return(c.self);
}

int MapOrFilter(CCall& c, bool filter) {
  if (int st = c.Function(0)) return st;
  CRooted roots(c.vm);
  roots.Add(c.a[0]);
  GcArray* out = c.vm.NewArray();
  roots.Add(Value::Object(VK_ARRAY, out));
  // The size is read again on every step, so the loop follows a callback that grows or shrinks the
  // array.
  for (size_t i = 0; i < c.Array()->items.size(); ++i) {
    Value item = c.Array()->items[i], r;
    // The item is rooted because filter appends it after the callback runs. tempRoots gains one
    // entry per element until the scope ends.
    roots.Add(item);
    if (int st = c.vm.CallValue(c.a[0], &item, 1, &r)) return st;
    if (!filter) Grow(c.vm, out->items, r);
    else if (Truthy(r)) Grow(c.vm, out->items, item);
  }
  return c.Return(Value::Object(VK_ARRAY, out));
}

int MapEach(CCall& c) { return MapOrFilter(c, false); }
int Filter(CCall& c) { return MapOrFilter(c, true); }

// The join built-in's rules, reached as a method.
int Join(CCall& c) {
  // When no separator is given, null is passed as the join built-in's second argument.
  Value args[2] = {c.self, c.n > 0 ? c.a[0] : Value()};
  return c.vm.CallBuiltin(BI_join, args, 2, c.result);
}

int Has(CCall& c) {
  // A key of a kind IsKeyKind rejects gives false without a lookup, not an error.
  return c.Return(Value::Bool(IsKeyKind(c.a[0].kind) && c.Map()->Find(c.a[0]) != nullptr));
}

int KeysOrValues(CCall& c, bool keys) {
  GcArray* out = c.vm.NewArray();
  // Entries marked removed stay in the entries vector and are skipped here; the output follows the
  // vector's order.
  for (const MapEntry& e : c.Map()->entries)
    if (!e.removed) out->items.push_back(keys ? e.key : e.value);
  c.vm.Heap().Account(out->items.capacity() * sizeof(Value));
  return c.Return(Value::Object(VK_ARRAY, out));
}

int Keys(CCall& c) { return KeysOrValues(c, true); }
int Values(CCall& c) { return KeysOrValues(c, false); }

int Remove(CCall& c) {
  return c.Return(Value::Bool(IsKeyKind(c.a[0].kind) && c.Map()->Remove(c.a[0])));
}

// The string methods with a built-in of the same rules reach it, so the two never drift apart.
int Builtin(CCall& c, unsigned id) {
  Value args[2] = {c.self, c.n > 0 ? c.a[0] : Value()};
  // The count is c.n + 1, so the built-in sees self first and the same number of arguments as a
  // direct call, for example 1 for trim and 2 for split.
  return c.vm.CallBuiltin(id, args, c.n + 1, c.result);
}

int Split(CCall& c) { return Builtin(c, BI_split); }
int Trim(CCall& c) { return Builtin(c, BI_trim); }
int Upper(CCall& c) { return Builtin(c, BI_ucase); }
int Lower(CCall& c) { return Builtin(c, BI_lcase); }

int StartsOrEnds(CCall& c, bool atEnd) {
  if (c.a[0].kind != VK_STRING) return c.Fail("argument 1 must be a string");
  const std::u16string& s = c.Text();
  const std::u16string& part = static_cast<GcString*>(c.a[0].o)->text;
  // This also keeps s.size() - part.size() below from wrapping around. An empty part compares zero
  // characters and gives true.
  if (part.size() > s.size()) return c.Return(Value::Bool(false));
  size_t from = atEnd ? s.size() - part.size() : 0;
  return c.Return(Value::Bool(s.compare(from, part.size(), part) == 0));
}

int StartsWith(CCall& c) { return StartsOrEnds(c, false); }
int EndsWith(CCall& c) { return StartsOrEnds(c, true); }

// A method is found by kind and name. minArgs and maxArgs are checked before run is called.
struct MethodRow {
  uint8_t kind;
  const char* name;
  unsigned minArgs, maxArgs;
  int (*run)(CCall&);
};

// As a maxArgs, this value selects the "at least" message.
constexpr unsigned kAny = 255;

// The table is scanned in order, and the first row matching both kind and name is used.
const MethodRow kMethods[] = {
    {VK_ARRAY, "push", 1, kAny, Push},
    {VK_ARRAY, "pop", 0, 0, Pop},
    {VK_ARRAY, "insert", 2, 2, Insert},
    {VK_ARRAY, "removeAt", 1, 1, RemoveAt},
    {VK_ARRAY, "slice", 1, 2, Slice},
    {VK_ARRAY, "indexOf", 1, 2, IndexOf},
    {VK_ARRAY, "sort", 0, 1, Sort},
    {VK_ARRAY, "map", 1, 1, MapEach},
    {VK_ARRAY, "filter", 1, 1, Filter},
    {VK_ARRAY, "join", 0, 1, Join},
    {VK_MAP, "has", 1, 1, Has},
    {VK_MAP, "keys", 0, 0, Keys},
    {VK_MAP, "values", 0, 0, Values},
    {VK_MAP, "remove", 1, 1, Remove},
    {VK_STRING, "split", 1, 1, Split},
    {VK_STRING, "trim", 0, 0, Trim},
    {VK_STRING, "upper", 0, 0, Upper},
    {VK_STRING, "lower", 0, 0, Lower},
    {VK_STRING, "startsWith", 1, 1, StartsWith},
    {VK_STRING, "endsWith", 1, 1, EndsWith},
};

// An exact, case-sensitive comparison of each UTF-16 unit with its ASCII character.
bool SameName(const std::u16string& name, const char* ascii) {
  size_t n = std::strlen(ascii);
  if (name.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (name[i] != char16_t(ascii[i])) return false;
  return true;
}

}  // namespace

int CallValueMethod(CVm& vm, const Value& self, const std::u16string& name, const Value* args,
                    unsigned count, Value* result, bool* known) {
  *known = false;
  for (const MethodRow& m : kMethods) {
    if (m.kind != self.kind || !SameName(name, m.name)) continue;
    *known = true;
    // For example, insert(x) gives "insert: takes 2 arguments but is given 1", and slice(1, 2, 3)
    // gives "slice: takes 1 to 2 arguments but is given 3".
    if (count < m.minArgs || count > m.maxArgs) {
      if (m.maxArgs == kAny) return vm.Error("%s: takes at least %u argument", m.name, m.minArgs);
      if (m.minArgs == m.maxArgs) return vm.Error("%s: takes %u argument%s but is given %u", m.name, m.minArgs, m.minArgs == 1 ? "" : "s", count);
      return vm.Error("%s: takes %u to %u arguments but is given %u", m.name, m.minArgs, m.maxArgs, count);
    }
    CCall call{vm, m.name, self, args, count, result};
    return m.run(call);
  }
  // No method of that name: ST_OK with *known still false, and the caller decides what happens.
  return ST_OK;
}

}  // namespace vantra
