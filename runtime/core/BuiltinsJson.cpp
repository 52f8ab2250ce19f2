// The JSON built-ins. JSON values are the language's own Maps, Arrays, Strings, numbers, Bool
// and null; only parsing text goes to the engine (Dovrix.dll in the Windows engines).
#include "Builtins.h"
#include "WalkPath.h"

namespace vantra {

// Both alphabets are accepted, even mixed, and '=' and line breaks are skipped wherever they
// appear. Each character adds 6 bits, and a byte is emitted once 8 are held. For example, "TWE="
// gives T=19 and W=22, whose first 8 bits are 77 ('M'); E=4 completes 97 ('a'); the 2 bits left
// over are dropped.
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
    // An invalid lead byte, or a sequence whose continuation bytes would run past the end, becomes
    // U+FFFD and skips one byte.
    if (extra < 0 || i + size_t(extra) >= b.size() + (extra ? 0 : 1)) {
      ++i;
    } else {
      cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
      bool ok = true;
      for (int k = 1; k <= extra; ++k) {
        uint8_t cc = uint8_t(b[i + size_t(k)]);
        // A byte that is not a 10xxxxxx continuation also yields U+FFFD and skips only the lead
        // byte, so the next byte is read again as a lead.
        if ((cc & 0xC0) != 0x80) { ok = false; break; }
        cp = (cp << 6) | (cc & 0x3F);
      }
      if (!ok) { cp = 0xFFFD; ++i; }
      else i += size_t(extra) + 1;
    }
    // Code points above 0xFFFF become surrogate pairs. F0 9F 98 80 gives 0x1F600, then 0xF600 >>
    // 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      // A four-byte form above U+10FFFF becomes U+FFFD.
      out.push_back(char16_t(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

namespace {

// A dictionary: one String per distinct key text, shared by the documents parsed through it.
struct GcJsonDictionary final : GcHandle {
  // Maps each key text to the one String that every document parsed through this dictionary
  // shares.
  GcMap* strings;
  explicit GcJsonDictionary(GcMap* m) : strings(m) {}
  void Trace(CHeap& heap) override { heap.MarkObject(strings); }
};

// Replaces the String keys of every Map in the value with the dictionary's String of the same
// text; the first key seen becomes the shared one. String values are left alone, and levels deeper
// than 600 keep their own keys.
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
  // Parsing is left to the host, which writes the value straight into the call's result.
  return a.vm.Host()->JsonParse(a.vm, text, a.result);
}

int ParseBase64(CArgs& a) {
  std::u16string text;
  std::string bytes;
  if (int st = a.Text(0, &text)) return st;
  if (!DecodeBase64(text, &bytes)) return a.Fail("not Base64 text");
  // The decoded bytes are read as UTF-8 before parsing.
  return a.vm.Host()->JsonParse(a.vm, FromUtf8(bytes), a.result);
}

int ParseWithDictionary(CArgs& a) {
  // The dynamic_cast turns any other handle into null and so into the error below.
  GcJsonDictionary* dict = a.a[1].kind == VK_HANDLE
                               ? dynamic_cast<GcJsonDictionary*>(static_cast<GcHandle*>(a.a[1].o))
                               : nullptr;
  if (!dict) return a.Fail("the second argument must be a dictionary");
  // Parse reads argument 0 and fills a.result; the keys are shared only after the parse succeeds.
  if (int st = Parse(a)) return st;
  ShareKeys(*a.result, dict->strings, 0);
  return ST_OK;
}

// The member of a Map (by key) or the element of an Array (by Int index); false when absent.
bool Member(const Value& obj, const Value& key, Value* out) {
  if (obj.kind == VK_MAP) {
    // A key of a kind that cannot be a map key counts as absent, not as an error.
    if (!IsKeyKind(key.kind)) return false;
    Value* v = static_cast<GcMap*>(obj.o)->Find(key);
    if (v) *out = *v;
    return v != nullptr;
  }
  if (obj.kind == VK_ARRAY && key.kind == VK_INT) {
    auto* arr = static_cast<GcArray*>(obj.o);
    // A negative or past-the-end index counts as absent.
    if (key.i < 0 || uint64_t(key.i) >= arr->items.size()) return false;
    *out = arr->items[size_t(key.i)];
    return true;
  }
  return false;
}

int GetObject(CArgs& a) {
  Value v;
  // Only a Map or Array member is returned; a scalar member reads as null.
  if (Member(a.a[0], a.a[1], &v) && (v.kind == VK_MAP || v.kind == VK_ARRAY)) return a.Return(v);
  return a.Return(Value());
}

int GetValue(CArgs& a) {
  Value v;
  if (Member(a.a[0], a.a[1], &v)) return a.Return(v);
  // The default applies only when the member is absent. A member that is present with a null value
  // returns null.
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
    // An index in range replaces the item; any other Int, negative or past the end, appends.
    // Setting index 5 of [1,2] to 9 gives [1,2,9].
    if (i >= 0 && uint64_t(i) < arr->items.size()) arr->items[size_t(i)] = a.a[2];
    else arr->items.push_back(a.a[2]);
    return a.Return(obj);
  }
  return a.Fail("the first argument must be a map, or an array with an int key");
}

int RemoveValue(CArgs& a) {
  const Value& obj = a.a[0];
  // A key of a non-key kind gives false without touching the map.
  if (obj.kind == VK_MAP) return a.ReturnBool(IsKeyKind(a.a[1].kind) && static_cast<GcMap*>(obj.o)->Remove(a.a[1]));
  if (obj.kind == VK_ARRAY && a.a[1].kind == VK_INT) {
    auto* arr = static_cast<GcArray*>(obj.o);
    int64_t i = a.a[1].i;
    if (i < 0 || uint64_t(i) >= arr->items.size()) return a.ReturnBool(false);
    // Later elements move down one place.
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
    // Keys of non-key kinds, and keys the source lacks, are skipped without error.
    if (!IsKeyKind(key.kind)) continue;
    if (Value* v = source->Find(key)) {
      // The value is read before Insert, which may move entries when target and source are the
      // same map.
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
    // Only Strings are compared, exactly and with case, so the number 5 never matches "5". The
    // result is the first index found, or -1.
    if (v.kind == VK_STRING && static_cast<GcString*>(v.o)->text == s) return a.ReturnInt(int64_t(i));
  }
  return a.ReturnInt(-1);
}

// Copies of Arrays and Maps all the way down. A value that contains itself has no such copy;
// a value that shares parts many times over can have one far larger than itself, so the
// copies count against the live-heap limit as they are made.
struct CCloner {
  CVm& vm;
  CWalkPath path{vm};
  // Taken once per clone, so the limit applies to what this copy adds, not to the whole heap.
  size_t startBytes = vm.Heap().Bytes();

  int Copy(const Value& v, int depth, Value* out) {
    *out = v;
    // Scalars and Strings are shared rather than copied, and beyond depth 600 a container is
    // shared too.
    if (depth > 600 || (v.kind != VK_ARRAY && v.kind != VK_MAP)) return ST_OK;
    if (vm.Heap().Bytes() - startBytes > vm.Limits().memoryLimit)
      return vm.Error("JSONClone: out of memory: the copy went over the allocation limit of %u MB",
                      unsigned(vm.Limits().memoryLimit >> 20));
    // Enter fails when v is already being copied further up, which the error reports as containing
    // itself. A value met twice side by side is copied twice.
    if (!path.Enter(v)) return vm.Error("JSONClone: the value contains itself");
    int st = ST_OK;
    if (v.kind == VK_ARRAY) {
      GcArray* arr = vm.NewArray();
      *out = Value::Object(VK_ARRAY, arr);
      const std::vector<Value>& items = static_cast<GcArray*>(v.o)->items;
      arr->items.resize(items.size());
      // The slots are sized first, their capacity is accounted, and then each slot is filled in
      // place.
      vm.Heap().Account(arr->items.capacity() * sizeof(Value));
      for (size_t i = 0; i < items.size() && st == ST_OK; ++i) st = Copy(items[i], depth + 1, &arr->items[i]);
    } else {
      GcMap* map = vm.NewMap();
      *out = Value::Object(VK_MAP, map);
      for (const MapEntry& e : static_cast<GcMap*>(v.o)->entries) {
        if (e.removed) continue;
        Value item;
        if ((st = Copy(e.value, depth + 1, &item)) != ST_OK) break;
        *map->Insert(e.key) = item;
      }
    }
    path.Leave();
    return st;
  }
};

// JSON text with one member per line; the same faults as the one-line form.
struct CIndentedWriter {
  CVm& vm;
  int indent;
  CWalkPath path{vm};

  void NewLine(int level, std::u16string* out) {
    out->push_back(u'\n');
    // A level's indent is indent × level spaces; with indent 2, level 3 gets 6.
    out->append(size_t(indent * level), u' ');
  }

  int Write(const Value& v, int level, std::u16string* out) {
    // Scalars, and anything deeper than 600, use the one-line AppendJson.
    if (level > 600 || (v.kind != VK_ARRAY && v.kind != VK_MAP)) return vm.AppendJson(v, out);
    // The limit is checked against the text built so far, at 2 bytes per unit, each time a
    // container starts.
    if (out->size() * sizeof(char16_t) > vm.Limits().memoryLimit)
      return vm.Error("out of memory: the text went over the allocation limit of %u MB",
                      unsigned(vm.Limits().memoryLimit >> 20));
    if (!path.Enter(v)) return vm.Error("the value contains itself");
    int st = ST_OK;
    if (v.kind == VK_ARRAY) {
      auto* arr = static_cast<GcArray*>(v.o);
      if (arr->items.empty()) {
        *out += u"[]";
      } else {
        out->push_back(u'[');
        for (size_t i = 0; i < arr->items.size() && st == ST_OK; ++i) {
          if (i) out->push_back(u',');
          NewLine(level + 1, out);
          st = Write(arr->items[i], level + 1, out);
        }
        NewLine(level, out);
        out->push_back(u']');
      }
    } else {
      auto* map = static_cast<GcMap*>(v.o);
      if (map->Size() == 0) {
        *out += u"{}";
      } else {
        out->push_back(u'{');
        bool first = true;
        for (const MapEntry& e : map->entries) {
          if (e.removed) continue;
          if (!first) out->push_back(u',');
          first = false;
          NewLine(level + 1, out);
          if (e.key.kind == VK_STRING) {
            vm.AppendJson(e.key, out);
          } else {
            std::u16string key;
            vm.AppendText(e.key, &key);
            vm.AppendJson(Value::Object(VK_STRING, vm.NewString(key)), out);
          }
          *out += u": ";
          if ((st = Write(e.value, level + 1, out)) != ST_OK) break;
        }
        NewLine(level, out);
        out->push_back(u'}');
      }
    }
    path.Leave();
    return st;
  }
};

int Format(CArgs& a) {
  int64_t indent = 0;
  if (a.Has(1))
    if (int st = a.Integer(1, &indent)) return st;
  // An indent of 0 or none gives one-line JSON with no line breaks.
  if (indent < 0 || indent > 16) return a.Fail("indent must be 0 to 16");
  std::u16string out;
  CIndentedWriter writer{a.vm, int(indent)};
  int st = indent == 0 ? a.vm.AppendJson(a.a[0], &out) : writer.Write(a.a[0], 0, &out);
  if (st != ST_OK) {
    std::u16string reason;
    a.vm.AppendText(a.vm.Exception(), &reason);
    // The error raised below is replaced by one carrying this built-in's name before the message
    // read from vm.Exception().
    return a.vm.ErrorText(Widen(a.Name()) + u": " + reason);
  }
  return a.ReturnText(std::move(out));
}

int Clone(CArgs& a) {
  CCloner cloner{a.vm};
  // The copy is written straight into the call's result.
  return cloner.Copy(a.a[0], 0, a.result);
}

}  // namespace

void RegisterJsonBuiltins(BuiltinFunction* t) {
  t[BI_JSONParse] = Parse;
  t[BI_JSONParseWithDictionary] = ParseWithDictionary;
  t[BI_JSONParseBase64] = ParseBase64;
  // Both Base64 forms share ParseBase64, since DecodeBase64 accepts either alphabet.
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
  t[BI_JSONClone] = Clone;
  t[BI_JSONFormat] = Format;
}

}  // namespace vantra
