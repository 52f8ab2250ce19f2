// Member access and indexing on every kind of value, and calls of members by name.
#include <cmath>
#include <ctime>

#include "ByteCodeFormat.h"
#include "NumericRange.h"
#include "ValueMethods.h"
#include "Vm.h"

namespace vantra {

// The base handle has no members of its own: reading, writing or calling any name throws "no
// member" followed by that name, and the output value is left untouched. A kind of handle that has
// members overrides these three.
int GcHandle::GetMember(CVm& vm, const std::u16string& name, Value* out) {
  (void)out;
  return vm.ErrorText(u"no member " + name);
}
int GcHandle::SetMember(CVm& vm, const std::u16string& name, const Value& v) {
  (void)v;
  return vm.ErrorText(u"no member " + name);
}
int GcHandle::CallMember(CVm& vm, const std::u16string& name, Value* args, unsigned count,
                         Value* out) {
  (void)args; (void)count; (void)out;
  return vm.ErrorText(u"no member " + name);
}

// The base host reports JSON parsing, fetch and event sources as unavailable by throwing; the
// result is never written. A host that offers one of them overrides it.
int IVmHost::JsonParse(CVm& vm, const std::u16string& text, Value* result) {
  (void)text; (void)result;
  return vm.Error("JSONParse: JSON is not available in this engine");
}

int IVmHost::Fetch(CVm& vm, const std::u16string& url, const Value& options, Value* result) {
  (void)url; (void)options; (void)result;
  return vm.Error("fetch: not available in this engine");
}

int IVmHost::EventSource(CVm& vm, const std::u16string& url, const Value& options, Value* result) {
  (void)url; (void)options; (void)result;
  return vm.Error("eventsource: not available in this engine");
}

// The fields of std::tm count years from 1900 and months from 0, so 1900 and 1 are added to give
// calendar values. parts[6] is always 0 because std::time has whole-second resolution. The
// reentrant gmtime/localtime variants differ by platform, and the Windows ones take their
// arguments in the opposite order.
void IVmHost::LocalTime(int parts[7], bool utc) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  if (utc) gmtime_s(&tm, &t); else localtime_s(&tm, &t);
#else
  if (utc) gmtime_r(&t, &tm); else localtime_r(&t, &tm);
#endif
  parts[0] = tm.tm_year + 1900; parts[1] = tm.tm_mon + 1; parts[2] = tm.tm_mday;
  parts[3] = tm.tm_hour; parts[4] = tm.tm_min; parts[5] = tm.tm_sec; parts[6] = 0;
}

// Names the owner in the message: an instance of a script class uses its class's display name, and
// any other value uses its kind's name widened to UTF-16.
static int NoMember(CVm& vm, const std::u16string& name, const Value& obj) {
  std::u16string owner = obj.kind == VK_OBJECT
                             ? static_cast<GcInstance*>(obj.o)->cls->displayName
                             : Widen(KindName(obj.kind));
  return vm.ErrorText(u"no member " + name + u" in " + owner);
}

// Member tables are keyed by the name's constant index, so with kNoIndex an instance finds nothing
// and ends in NoMember. A name is tried as a field first, then a getter, then a method. A missing
// map key reads as null rather than throwing.
int CVm::GetMember(const Value& obj, uint32_t nameConst, const std::u16string& name, Value* out) {
  switch (obj.kind) {
    case VK_OBJECT: {
      auto* in = static_cast<GcInstance*>(obj.o);
      if (in->deleted) return Error("object deleted");
      const ClassInfo* c = in->cls;
      if (nameConst != kNoIndex) {
        auto f = c->fieldByName.find(nameConst);
        if (f != c->fieldByName.end()) { *out = in->fields[f->second]; return ST_OK; }
        auto g = c->getterByName.find(nameConst);
        if (g != c->getterByName.end()) return CallFunctionIndex(g->second, obj, nullptr, 0, out);
        auto m = c->methodByName.find(nameConst);
        if (m != c->methodByName.end()) {
          // A method read as a value becomes a new function bound to obj, allocated on every read.
          auto* fo = heap_.New<GcFunction>();
          fo->function = m->second;
          fo->boundThis = obj;
          *out = Value::Object(VK_FUNCTION, fo);
          return ST_OK;
        }
      }
      return NoMember(*this, name, obj);
    }
    case VK_MAP: {
      // With no constant for the name, the key is a freshly made string; SameKey compares strings
      // by content, so it still finds the entry.
      Value key = nameConst != kNoIndex ? konst_[nameConst] : Str(name);
      Value* v = static_cast<GcMap*>(obj.o)->Find(key);
      *out = v ? *v : Value();
      return ST_OK;
    }
    case VK_HANDLE: return static_cast<GcHandle*>(obj.o)->GetMember(*this, name, out);
    default: return NoMember(*this, name, obj);
  }
}

// The lookup order is field, then setter; methods cannot be assigned to. The setter's return value
// is discarded. On a map, an absent name is added at the end of its insertion order.
int CVm::SetMember(const Value& obj, uint32_t nameConst, const std::u16string& name, const Value& v) {
  switch (obj.kind) {
    case VK_OBJECT: {
      auto* in = static_cast<GcInstance*>(obj.o);
      if (in->deleted) return Error("object deleted");
      const ClassInfo* c = in->cls;
      if (nameConst != kNoIndex) {
        auto f = c->fieldByName.find(nameConst);
        if (f != c->fieldByName.end()) { in->fields[f->second] = v; return ST_OK; }
        auto s = c->setterByName.find(nameConst);
        if (s != c->setterByName.end()) {
          Value ignored;
          return CallFunctionIndex(s->second, obj, &v, 1, &ignored);
        }
      }
      return NoMember(*this, name, obj);
    }
    case VK_MAP: {
      Value key = nameConst != kNoIndex ? konst_[nameConst] : Str(name);
      *static_cast<GcMap*>(obj.o)->Insert(key) = v;
      return ST_OK;
    }
    case VK_HANDLE: return static_cast<GcHandle*>(obj.o)->SetMember(*this, name, v);
    default: return NoMember(*this, name, obj);
  }
}

int CVm::GetIndex(const Value& obj, const Value& key, Value* out) {
  switch (obj.kind) {
    case VK_ARRAY: {
      auto* arr = static_cast<GcArray*>(obj.o);
      int64_t i;
      if (!WholeIndex(key, &i)) return Error("invalid index %s", KindName(key.kind));
      if (i < 0 || uint64_t(i) >= arr->items.size()) return Error("index out of range");
      *out = arr->items[size_t(i)];
      return ST_OK;
    }
    case VK_MAP: {
      // A value that cannot be a key, such as an array, reads as null instead of throwing.
      Value* v = IsKeyKind(key.kind) ? static_cast<GcMap*>(obj.o)->Find(key) : nullptr;
      *out = v ? *v : Value();
      return ST_OK;
    }
    case VK_STRING: {
      auto* s = static_cast<GcString*>(obj.o);
      int64_t i;
      if (!WholeIndex(key, &i)) return Error("invalid index %s", KindName(key.kind));
      if (i < 0 || uint64_t(i) >= s->text.size()) return Error("index out of range");
      *out = Str(std::u16string(1, s->text[size_t(i)]));
      return ST_OK;
    }
    case VK_OBJECT: case VK_HANDLE:
      // A foreign object receives the key as the single argument of its default member.
      if (GcForeign* foreign = AsForeign(obj)) {
        Value k = key;
        return foreign->CallSelf(*this, &k, 1, out);
      }
      if (key.kind == VK_STRING) {
        const std::u16string& name = static_cast<GcString*>(key.o)->text;
        return GetMember(obj, NameConstant(name), name, out);
      }
      break;
    default: break;
  }
  return Error("cannot index %s", KindName(obj.kind));
}

// Writing at exactly the array's size appends, so a[a.length] = v grows the array by one; any
// further position is out of range.
int CVm::SetIndex(const Value& obj, const Value& key, const Value& v) {
  switch (obj.kind) {
    case VK_ARRAY: {
      auto* arr = static_cast<GcArray*>(obj.o);
      int64_t i;
      if (!WholeIndex(key, &i)) return Error("invalid index %s", KindName(key.kind));
      if (i >= 0 && uint64_t(i) == arr->items.size()) {
        size_t before = arr->items.capacity();
        arr->items.push_back(v);
        // Only capacity growth is charged to the heap: a push_back that fits the existing capacity
        // adds 0 bytes.
        heap_.Account((arr->items.capacity() - before) * sizeof(Value));
        return ST_OK;
      }
      if (i < 0 || uint64_t(i) > arr->items.size()) return Error("index out of range");
      arr->items[size_t(i)] = v;
      return ST_OK;
    }
    case VK_MAP: {
      if (!IsKeyKind(key.kind)) return Error("invalid map key %s", KindName(key.kind));
      auto* map = static_cast<GcMap*>(obj.o);
      size_t before = map->entries.size();
      *map->Insert(key) = v;
      // Only a new entry is charged, as one MapEntry plus its 8-byte index slot; overwriting an
      // existing key adds nothing.
      if (map->entries.size() != before) heap_.Account(sizeof(MapEntry) + 8);
      return ST_OK;
    }
    case VK_OBJECT: case VK_HANDLE:
      if (GcForeign* foreign = AsForeign(obj)) {
        Value k = key;
        return foreign->SetSelf(*this, &k, 1, v);
      }
      if (key.kind == VK_STRING) {
        const std::u16string& name = static_cast<GcString*>(key.o)->text;
        return SetMember(obj, NameConstant(name), name, v);
      }
      break;
    case VK_STRING: return Error("strings cannot be changed");
    default: break;
  }
  return Error("cannot index %s", KindName(obj.kind));
}

// The arguments are copied off the register stack: a method that calls back into the script
// may grow (and so move) it.
static int CallMethodOfValue(CVm& vm, GcFiber* f, uint32_t slot, unsigned count,
                             const std::u16string& name, bool* known) {
  std::vector<Value> args(f->stack.begin() + slot + 1, f->stack.begin() + slot + 1 + count);
  Value self = f->stack[slot], result;
  int st = CallValueMethod(vm, self, name, args.data(), count, &result, known);
  // The receiver's slot takes the result, as it does for handle calls below; on an unknown name or
  // a failure the slot is left as it was.
  if (st == ST_OK && *known) f->stack[slot] = result;
  return st;
}

// The receiver is at slot and its count arguments follow it. A script method is entered by pushing
// a frame, which sets *pushed. Values that hold a function are handed to SetupCall, which sets
// *pushed itself. Every other case finishes here, leaving the result in the receiver's slot.
int CVm::CallMemberOf(GcFiber* f, uint32_t slot, unsigned count, uint32_t nameConst, bool* pushed) {
  *pushed = false;
  Value obj = f->stack[slot];
  const std::u16string& name = prog_.constants[nameConst].s;
  switch (obj.kind) {
    case VK_OBJECT: {
      auto* in = static_cast<GcInstance*>(obj.o);
      if (in->deleted) return Error("object deleted");
      const ClassInfo* c = in->cls;
      auto m = c->methodByName.find(nameConst);
      if (m != c->methodByName.end()) {
        const FunctionInfo* fn = &prog_.functions[m->second];
        // FF_METHOD functions get a frame that starts at the receiver's slot, so the receiver
        // comes first among their registers. Other functions start one slot later, at the first
        // argument. In both cases slot is passed as the place for the result.
        if (fn->flags & FF_METHOD) {
          if (int st = PushFrame(f, fn, nullptr, slot, slot, count)) return st;
        } else {
          if (int st = PushFrame(f, fn, nullptr, slot + 1, slot, count)) return st;
        }
        *pushed = true;
        return ST_OK;
      }
      // A field or getter that holds a function is called as a plain function value: the
      // receiver's slot is overwritten with it before SetupCall.
      Value fv;
      auto fl = c->fieldByName.find(nameConst);
      if (fl != c->fieldByName.end()) {
        fv = in->fields[fl->second];
      } else {
        auto g = c->getterByName.find(nameConst);
        if (g == c->getterByName.end()) return NoMember(*this, name, obj);
        if (int st = CallFunctionIndex(g->second, obj, nullptr, 0, &fv)) return st;
      }
      if (fv.kind != VK_FUNCTION) return Error("not a function");
      f->stack[slot] = fv;
      return SetupCall(f, slot, count, pushed);
    }
    case VK_MAP: {
      // A function stored under the name wins over the map's own methods, so maps used as
      // objects keep their meaning.
      Value* v = static_cast<GcMap*>(obj.o)->Find(konst_[nameConst]);
      if (v && v->kind == VK_FUNCTION) {
        f->stack[slot] = *v;
        return SetupCall(f, slot, count, pushed);
      }
      bool known = false;
      int st = CallMethodOfValue(*this, f, slot, count, name, &known);
      // On a map, an unknown name is reported as "not a function", whereas arrays and strings go
      // through NoMember.
      if (!known && st == ST_OK) return Error("not a function");
      return st;
    }
    case VK_ARRAY: case VK_STRING: {
      bool known = false;
      int st = CallMethodOfValue(*this, f, slot, count, name, &known);
      if (!known && st == ST_OK) return NoMember(*this, name, obj);
      return st;
    }
    case VK_HANDLE: {
      // The arguments are copied off the stack for the same reason as in CallMethodOfValue. Up to
      // eight fit in a local buffer, and only larger calls allocate a vector.
      Value small[8];
      std::vector<Value> large;
      Value* args = small;
      if (count > 8) {
        large.assign(f->stack.begin() + slot + 1, f->stack.begin() + slot + 1 + count);
        args = large.data();
      } else {
        for (unsigned i = 0; i < count; ++i) small[i] = f->stack[slot + 1 + i];
      }
      Value result;
      int st = static_cast<GcHandle*>(obj.o)->CallMember(*this, name, args, count, &result);
      if (st == ST_OK) f->stack[slot] = result;
      return st;
    }
    default: return NoMember(*this, name, obj);
  }
}

}  // namespace vantra
