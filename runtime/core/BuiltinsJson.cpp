// The JSON built-ins. JSON values are the language's own Maps, Arrays, Strings, numbers, Bool
// and null; only parsing text goes to the engine (Dovrix.dll in the Windows engines).
#include "Builtins.h"

namespace vantra {

bool DecodeBase64(const std::u16string& text, std::string* bytes) {
  bytes->clear();
  uint32_t acc = 0;
  int bits = 0;
  for (char16_t c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+' || c == '-') v = 62;
    else if (c == '/' || c == '_') v = 63;
    else if (c == '=' || c == '\r' || c == '\n') continue;
    else return false;
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes->push_back(char((acc >> bits) & 0xFF));
    }
  }
  return true;
}

std::u16string FromUtf8(const std::string& b) {
  std::u16string out;
  size_t i = 0;
  while (i < b.size()) {
    uint8_t c = uint8_t(b[i]);
    uint32_t cp = 0xFFFD;
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= b.size() + (extra ? 0 : 1)) {
      ++i;
    } else {
      cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
      bool ok = true;
      for (int k = 1; k <= extra; ++k) {
        uint8_t cc = uint8_t(b[i + size_t(k)]);
        if ((cc & 0xC0) != 0x80) { ok = false; break; }
        cp = (cp << 6) | (cc & 0x3F);
      }
      if (!ok) { cp = 0xFFFD; ++i; }
      else i += size_t(extra) + 1;
    }
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

namespace {

// A dictionary: one String per distinct key text, shared by the documents parsed through it.
struct GcJsonDictionary final : GcHandle {
  GcMap* strings;
  explicit GcJsonDictionary(GcMap* m) : strings(m) {}
  void Trace(CHeap& heap) override { heap.MarkObject(strings); }
};

void ShareKeys(const Value& v, GcMap* strings, int depth) {
  if (depth > 600) return;
  if (v.kind == VK_ARRAY) {
    for (const Value& item : static_cast<GcArray*>(v.o)->items) ShareKeys(item, strings, depth + 1);
  } else if (v.kind == VK_MAP) {
    for (MapEntry& e : static_cast<GcMap*>(v.o)->entries) {
      if (e.removed) continue;
      if (e.key.kind == VK_STRING) {
        Value* shared = strings->Insert(e.key);
        if (shared->IsNull()) *shared = e.key;
        e.key = *shared;
      }
      ShareKeys(e.value, strings, depth + 1);
    }
  }
}

int Parse(CArgs& a) {
  std::u16string text;
  if (int st = a.Text(0, &text)) return st;
  return a.vm.Host()->JsonParse(a.vm, text, a.result);
}

int ParseBase64(CArgs& a) {
  std::u16string text;
  std::string bytes;
  if (int st = a.Text(0, &text)) return st;
  if (!DecodeBase64(text, &bytes)) return a.Fail("not Base64 text");
  return a.vm.Host()->JsonParse(a.vm, FromUtf8(bytes), a.result);
}

int ParseWithDictionary(CArgs& a) {
  GcJsonDictionary* dict = a.a[1].kind == VK_HANDLE
                               ? dynamic_cast<GcJsonDictionary*>(static_cast<GcHandle*>(a.a[1].o))
                               : nullptr;
  if (!dict) return a.Fail("the second argument must be a dictionary");
  if (int st = Parse(a)) return st;
  ShareKeys(*a.result, dict->strings, 0);
  return ST_OK;
}

// The member of a Map (by key) or the element of an Array (by Int index); false when absent.
bool Member(const Value& obj, const Value& key, Value* out) {
  if (obj.kind == VK_MAP) {
    if (!IsKeyKind(key.kind)) return false;
    Value* v = static_cast<GcMap*>(obj.o)->Find(key);
    if (v) *out = *v;
    return v != nullptr;
  }
  if (obj.kind == VK_ARRAY && key.kind == VK_INT) {
    auto* arr = static_cast<GcArray*>(obj.o);
    if (key.i < 0 || uint64_t(key.i) >= arr->items.size()) return false;
    *out = arr->items[size_t(key.i)];
    return true;
  }
  return false;
}

int GetObject(CArgs& a) {
  Value v;
  if (Member(a.a[0], a.a[1], &v) && (v.kind == VK_MAP || v.kind == VK_ARRAY)) return a.Return(v);
  return a.Return(Value());
}

int GetValue(CArgs& a) {
  Value v;
  if (Member(a.a[0], a.a[1], &v)) return a.Return(v);
  return a.Return(a.n > 2 ? a.a[2] : Value());
}

int SetValue(CArgs& a) {
  const Value& obj = a.a[0];
  if (obj.kind == VK_MAP) {
    if (!IsKeyKind(a.a[1].kind)) return a.Fail("invalid key");
    *static_cast<GcMap*>(obj.o)->Insert(a.a[1]) = a.a[2];
    return a.Return(obj);
  }
  if (obj.kind == VK_ARRAY && a.a[1].kind == VK_INT) {
    auto* arr = static_cast<GcArray*>(obj.o);
    int64_t i = a.a[1].i;
    if (i >= 0 && uint64_t(i) < arr->items.size()) arr->items[size_t(i)] = a.a[2];
    else arr->items.push_back(a.a[2]);
    return a.Return(obj);
  }
  return a.Fail("the first argument must be a map, or an array with an int key");
}

int RemoveValue(CArgs& a) {
  const Value& obj = a.a[0];
  if (obj.kind == VK_MAP) return a.ReturnBool(IsKeyKind(a.a[1].kind) && static_cast<GcMap*>(obj.o)->Remove(a.a[1]));
  if (obj.kind == VK_ARRAY && a.a[1].kind == VK_INT) {
    auto* arr = static_cast<GcArray*>(obj.o);
    int64_t i = a.a[1].i;
    if (i < 0 || uint64_t(i) >= arr->items.size()) return a.ReturnBool(false);
    arr->items.erase(arr->items.begin() + i);
    return a.ReturnBool(true);
  }
  return a.Fail("the first argument must be a map or an array");
}

int Merge(CArgs& a) {
  if (a.a[0].kind != VK_MAP || a.a[1].kind != VK_MAP) return a.Fail("both arguments must be maps");
  auto* target = static_cast<GcMap*>(a.a[0].o);
  auto* source = static_cast<GcMap*>(a.a[1].o);
  std::vector<MapEntry> copy = source->entries;  // the source may be the target
  for (const MapEntry& e : copy)
    if (!e.removed) *target->Insert(e.key) = e.value;
  return a.Return(a.a[0]);
}

int AddFrom(CArgs& a) {
  if (a.a[0].kind != VK_MAP || a.a[1].kind != VK_MAP) return a.Fail("the first two arguments must be maps");
  if (a.a[2].kind != VK_ARRAY) return a.Fail("the keys must be an array");
  auto* target = static_cast<GcMap*>(a.a[0].o);
  auto* source = static_cast<GcMap*>(a.a[1].o);
  for (const Value& key : static_cast<GcArray*>(a.a[2].o)->items) {
    if (!IsKeyKind(key.kind)) continue;
    if (Value* v = source->Find(key)) {
      Value keep = *v;
      *target->Insert(key) = keep;
    }
  }
  return a.Return(a.a[0]);
}

int FindArrayString(CArgs& a) {
  if (a.a[0].kind != VK_ARRAY) return a.Fail("the first argument must be an array");
  std::u16string s;
  if (int st = a.Text(1, &s)) return st;
  auto* arr = static_cast<GcArray*>(a.a[0].o);
  for (size_t i = 0; i < arr->items.size(); ++i) {
    const Value& v = arr->items[i];
    if (v.kind == VK_STRING && static_cast<GcString*>(v.o)->text == s) return a.ReturnInt(int64_t(i));
  }
  return a.ReturnInt(-1);
}

Value Clone(CVm& vm, const Value& v, int depth) {
  if (depth > 600) return v;
  if (v.kind == VK_ARRAY) {
    GcArray* arr = vm.NewArray();
    for (const Value& item : static_cast<GcArray*>(v.o)->items) arr->items.push_back(Clone(vm, item, depth + 1));
    return Value::Object(VK_ARRAY, arr);
  }
  if (v.kind == VK_MAP) {
    GcMap* map = vm.NewMap();
    for (const MapEntry& e : static_cast<GcMap*>(v.o)->entries)
      if (!e.removed) *map->Insert(e.key) = Clone(vm, e.value, depth + 1);
    return Value::Object(VK_MAP, map);
  }
  return v;
}

void Indented(CVm& vm, const Value& v, int indent, int level, std::u16string* out) {
  auto newline = [&](int lvl) {
    out->push_back(u'\n');
    out->append(size_t(indent * lvl), u' ');
  };
  if (level > 600) { vm.AppendJson(v, out); return; }
  if (v.kind == VK_ARRAY) {
    auto* arr = static_cast<GcArray*>(v.o);
    if (arr->items.empty()) { *out += u"[]"; return; }
    out->push_back(u'[');
    for (size_t i = 0; i < arr->items.size(); ++i) {
      if (i) out->push_back(u',');
      newline(level + 1);
      Indented(vm, arr->items[i], indent, level + 1, out);
    }
    newline(level);
    out->push_back(u']');
  } else if (v.kind == VK_MAP) {
    auto* map = static_cast<GcMap*>(v.o);
    if (map->Size() == 0) { *out += u"{}"; return; }
    out->push_back(u'{');
    bool first = true;
    for (const MapEntry& e : map->entries) {
      if (e.removed) continue;
      if (!first) out->push_back(u',');
      first = false;
      newline(level + 1);
      if (e.key.kind == VK_STRING) {
        vm.AppendJson(e.key, out);
      } else {
        std::u16string key;
        vm.AppendText(e.key, &key);
        vm.AppendJson(Value::Object(VK_STRING, vm.NewString(key)), out);
      }
      *out += u": ";
      Indented(vm, e.value, indent, level + 1, out);
    }
    newline(level);
    out->push_back(u'}');
  } else {
    vm.AppendJson(v, out);
  }
}

int Format(CArgs& a) {
  int64_t indent = 0;
  if (a.Has(1))
    if (int st = a.Integer(1, &indent)) return st;
  if (indent < 0 || indent > 16) return a.Fail("indent must be 0 to 16");
  std::u16string out;
  if (indent == 0) a.vm.AppendJson(a.a[0], &out);
  else Indented(a.vm, a.a[0], int(indent), 0, &out);
  return a.ReturnText(std::move(out));
}

}  // namespace

void RegisterJsonBuiltins(BuiltinFunction* t) {
  t[BI_JSONParse] = Parse;
  t[BI_JSONParseWithDictionary] = ParseWithDictionary;
  t[BI_JSONParseBase64] = ParseBase64;
  t[BI_JSONParseBase64Url] = ParseBase64;
  t[BI_JSONCreateDictionary] = [](CArgs& a) {
    return a.Return(Value::Object(VK_HANDLE, a.vm.Heap().New<GcJsonDictionary>(a.vm.NewMap())));
  };
  t[BI_JSONGetObject] = GetObject;
  t[BI_JSONGetValue] = GetValue;
  t[BI_JSONSetValue] = SetValue;
  t[BI_JSONRemoveValue] = RemoveValue;
  t[BI_JSONCreateObject] = [](CArgs& a) { return a.Return(Value::Object(VK_MAP, a.vm.NewMap())); };
  t[BI_JSONCreateArray] = [](CArgs& a) { return a.Return(Value::Object(VK_ARRAY, a.vm.NewArray())); };
  t[BI_JSONMergeObject] = Merge;
  t[BI_JSONAddFromObject] = AddFrom;
  t[BI_JSONFindArrayString] = FindArrayString;
  t[BI_JSONClone] = [](CArgs& a) { return a.Return(Clone(a.vm, a.a[0], 0)); };
  t[BI_JSONFormat] = Format;
}

}  // namespace vantra
