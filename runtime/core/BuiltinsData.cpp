// Built-ins over collections and values: len, typeof, join, reduce, string builders, ...
#include "Builtins.h"

namespace vantra {
namespace {

int Len(CArgs& a) {
  const Value& v = a.a[0];
  switch (v.kind) {
    case VK_NULL: return a.ReturnInt(0);
    // Strings count UTF-16 units, so a character outside the Basic Multilingual Plane counts 2.
    case VK_STRING: return a.ReturnInt(int64_t(static_cast<GcString*>(v.o)->text.size()));
    case VK_ARRAY: return a.ReturnInt(int64_t(static_cast<GcArray*>(v.o)->items.size()));
    case VK_MAP: return a.ReturnInt(int64_t(static_cast<GcMap*>(v.o)->Size()));
    case VK_HANDLE: {
      std::u16string text;
      // A handle has a length only if it has text. A string builder holding "abc" gives 3.
      if (static_cast<GcHandle*>(v.o)->Text(&text)) return a.ReturnInt(int64_t(text.size()));
      break;
    }
    default: break;
  }
  return a.vm.Error("len: %s has no length", KindName(v.kind));
}

int IsEmpty(CArgs& a) {
  const Value& v = a.a[0];
  switch (v.kind) {
    case VK_NULL: return a.ReturnBool(true);
    case VK_STRING: return a.ReturnBool(static_cast<GcString*>(v.o)->text.empty());
    case VK_ARRAY: return a.ReturnBool(static_cast<GcArray*>(v.o)->items.empty());
    case VK_MAP: return a.ReturnBool(static_cast<GcMap*>(v.o)->Size() == 0);
    // Any other kind, numbers and handles included, is simply not empty; unlike len, it is no
    // error.
    default: return a.ReturnBool(false);
  }
}

int Reduce(CArgs& a) {
  if (a.a[0].kind != VK_ARRAY) return a.Fail("the first argument must be an array");
  if (a.a[1].kind != VK_FUNCTION) return a.Fail("the second argument must be a function");
  Value arrValue = a.a[0], fn = a.a[1];
  auto* arr = static_cast<GcArray*>(arrValue.o);
  size_t i = 0;
  Value acc;
  // With a third argument, every item is folded. Without it, the first item seeds the fold:
  // reduce([1,2,3], add) calls add(1,2), then add(3,3), and returns 6. reduce([], add) returns
  // null.
  if (a.n >= 3) {
    acc = a.a[2];
  } else {
    if (arr->items.empty()) return a.Return(Value());
    acc = arr->items[0];
    i = 1;
  }
  size_t rootAt = a.vm.tempRoots.size();
  // The accumulator keeps one fixed root slot that is refreshed each step, since fn's result may
  // be referenced nowhere else. The resize below drops the slot on both the success and the error
  // paths.
  a.vm.tempRoots.push_back(acc);
  int st = ST_OK;
  // The size is reread on each pass, so items that fn appends are folded too.
  for (; i < arr->items.size(); ++i) {
    Value args[2] = {acc, arr->items[i]};
    st = a.vm.CallValue(fn, args, 2, &acc);
    if (st) break;
    a.vm.tempRoots[rootAt] = acc;
  }
  a.vm.tempRoots.resize(rootAt);
  if (st) return st;
  return a.Return(acc);
}

int StringList(CArgs& a) {
  GcArray* arr = a.vm.NewArray();
  *a.result = Value::Object(VK_ARRAY, arr);
  for (unsigned i = 0; i < a.n; ++i) {
    std::u16string text;
    if (int st = a.vm.ToText(a.a[i], &text)) return st;
    arr->items.push_back(a.vm.Str(std::move(text)));
  }
  return ST_OK;
}

int Join(CArgs& a) {
  if (a.a[0].kind != VK_ARRAY) return a.Fail("the first argument must be an array");
  std::u16string sep;
  // The separator defaults to empty. join(["a","b"], ", ") gives "a, b", and numbers are written
  // through ToText.
  if (a.n > 1)
    if (int st = a.Text(1, &sep)) return st;
  auto* arr = static_cast<GcArray*>(a.a[0].o);
  std::u16string out;
  for (size_t i = 0; i < arr->items.size(); ++i) {
    if (i) out += sep;
    Value item = arr->items[i];  // toString may grow the array under it
    if (int st = a.vm.ToText(item, &out)) return st;
  }
  return a.ReturnText(std::move(out));
}

int MapFind(CArgs& a) {
  if (a.a[0].kind != VK_MAP) return a.Fail("the first argument must be a map");
  auto* map = static_cast<GcMap*>(a.a[0].o);
  // The scan compares values with the script's equality in entry order and returns the key of the
  // first match, or null when none matches.
  for (size_t i = 0; i < map->entries.size(); ++i) {
    if (map->entries[i].removed) continue;
    bool eq;
    Value key = map->entries[i].key, value = map->entries[i].value;
    // An == operator of the script may remove this entry and collect before the key is given.
    a.vm.tempRoots.push_back(key);
    int st = a.vm.Equals(value, a.a[1], &eq);
    a.vm.tempRoots.pop_back();
    if (st) return st;
    if (eq) return a.Return(key);
  }
  return a.Return(Value());
}

// stringbuilder(): text built by appending, without copying the whole text each time.
struct GcStringBuilder final : GcHandle {
  std::u16string text;
  bool Text(std::u16string* out) const override { *out = text; return true; }
  // Heap size is counted as 2 bytes per char16_t of capacity, not of length.
  size_t Bytes() const override { return sizeof(*this) + text.capacity() * 2; }
  int GetMember(CVm& vm, const std::u16string& name, Value* out) override {
    if (name == u"length") { *out = Value::Int(int64_t(text.size())); return ST_OK; }
    if (name == u"text") { *out = vm.Str(text); return ST_OK; }
    return GcHandle::GetMember(vm, name, out);
  }
  int CallMember(CVm& vm, const std::u16string& name, Value* args, unsigned count,
                 Value* out) override {
    if (name == u"append" || name == u"appendline") {
      // Only growth in capacity is reported to the heap, as (new - old) * 2 bytes. Appends that
      // fit the existing capacity add nothing.
      size_t before = text.capacity();
      for (unsigned i = 0; i < count; ++i)
        if (int st = vm.ToText(args[i], &text)) return st;
      if (name == u"appendline") text += u"\r\n";
      if (text.capacity() > before) vm.Heap().Account((text.capacity() - before) * 2);
      *out = Value::Object(VK_HANDLE, this);
      return ST_OK;
    }
    if (name == u"toString") { *out = vm.Str(text); return ST_OK; }
    if (name == u"length") { *out = Value::Int(int64_t(text.size())); return ST_OK; }
    // clear keeps the capacity, so the accounted bytes stay as they were.
    if (name == u"clear") { text.clear(); *out = Value(); return ST_OK; }
    return GcHandle::CallMember(vm, name, args, count, out);
  }
};

int StringBuilder(CArgs& a) {
  auto* sb = a.vm.Heap().New<GcStringBuilder>();
  // The initial text is optional. An argument that is neither text, number, Bool nor null fails
  // after the builder is already allocated.
  if (a.n > 0)
    if (int st = a.Text(0, &sb->text)) return st;
  return a.Return(Value::Object(VK_HANDLE, sb));
}

// propbag(): members by name without case; a member never set reads as null.
struct GcPropBag final : GcHandle {
  CVm* vm;
  GcMap* map;  // keys in lower case; values are [name as first set, value]
  GcPropBag(CVm* v, GcMap* m) : vm(v), map(m) {}
  // The map is reachable only through the bag, so the bag must mark it.
  void Trace(CHeap& heap) override { heap.MarkObject(map); }
  static std::u16string Key(const std::u16string& name) {
    std::u16string k = name;
    // "Name" and "NAME" share the slot "name".
    for (char16_t& c : k) c = FoldCase(c);
    return k;
  }
  int GetMember(CVm& v, const std::u16string& name, Value* out) override {
    Value* slot = map->Find(v.Str(Key(name)));
    *out = slot ? static_cast<GcArray*>(slot->o)->items[1] : Value();
    return ST_OK;
  }
  int SetMember(CVm& v, const std::u16string& name, const Value& value) override {
    Value* slot = map->Insert(v.Str(Key(name)));
    // The first set creates a pair holding the name as first written, and later sets replace only
    // its value. Setting Name=1 and then NAME=2 gives key "name" with pair ["Name", 2].
    if (slot->kind != VK_ARRAY) {
      GcArray* pair = v.NewArray();
      pair->items = {v.Str(name), Value()};
      *slot = Value::Object(VK_ARRAY, pair);
    }
    static_cast<GcArray*>(slot->o)->items[1] = value;
    return ST_OK;
  }
  // The bag prints as JSON with the names as first set, for example {"Name":2}.
  bool Text(std::u16string* out) const override {
    out->assign(u"{");
    bool first = true;
    for (const MapEntry& e : map->entries) {
      if (e.removed) continue;
      auto* pair = static_cast<GcArray*>(e.value.o);
      if (!first) out->push_back(u',');
      first = false;
      vm->AppendJson(pair->items[0], out);
      out->push_back(u':');
      vm->AppendJson(pair->items[1], out);
    }
    out->push_back(u'}');
    return true;
  }
};

}  // namespace

void RegisterDataBuiltins(BuiltinFunction* t) {
  t[BI_len] = Len;
  t[BI_stringbuilder] = StringBuilder;
  t[BI_isempty] = IsEmpty;
  t[BI_propbag] = [](CArgs& a) {
    return a.Return(Value::Object(VK_HANDLE, a.vm.Heap().New<GcPropBag>(&a.vm, a.vm.NewMap())));
  };
  t[BI_reduce] = Reduce;
  t[BI_stringlist] = StringList;
  t[BI_join] = Join;
  t[BI_mapfind] = MapFind;
  // typeof returns the VK_ kind's number, not a name.
  t[BI_typeof] = [](CArgs& a) { return a.ReturnInt(a.a[0].kind); };
}

}  // namespace vantra
