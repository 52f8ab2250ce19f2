#include "JsonParser.h"

#include <algorithm>
#include <cstring>

#include "JsonChunk.h"
#include "JsonNumber.h"
#include "JsonStack.h"
#include "JsonStringText.h"

namespace dovrix {

namespace {

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Member names of large documents repeat ("id", "name", ...). Short names are shared within
// one parse, which saves most of their memory; the table is small and stops taking new names
// when it fills, so that odd documents cost nothing extra.
class CNameTable {
 public:
  static constexpr size_t kMaxLength = 32;

  CNameTable() = default;
  CNameTable(const CNameTable&) = delete;
  CNameTable& operator=(const CNameTable&) = delete;
  ~CNameTable() { JsonFree(slots_); }

  // Eight bytes at a time: names are short, and this runs for every one of them.
  static uint32_t Hash(const char16_t* chars, size_t length) {
    uint64_t h = length * 0x9E3779B97F4A7C15ull;
    const char* bytes = reinterpret_cast<const char*>(chars);
    size_t left = length * 2;
    for (; left >= 8; bytes += 8, left -= 8) {
      uint64_t word;
      memcpy(&word, bytes, 8);
      h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    }
    if (left) {
      uint64_t word = 0;
      memcpy(&word, bytes, left);
      h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    }
    return static_cast<uint32_t>(h >> 32);
  }

  // The shared node with that text, with one more reference, or null.
  JsonNode* Find(const char16_t* chars, size_t length, uint32_t hash) {
    if (!slots_) return nullptr;
    for (size_t i = hash & kMask;; i = (i + 1) & kMask) {
      JsonNode* n = slots_[i].node;
      if (!n) return nullptr;
      if (slots_[i].hash == hash && JsonTextEquals(n, chars, length)) {
        // Nothing else can see this node while the parse runs.
        n->refs.store(n->refs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return n;
      }
    }
  }

  // Shares `node` from now on, taking a reference of the table's own; silently declines when full.
  void Add(JsonNode* node, uint32_t hash) {
    if (count_ >= kSlots / 2) return;
    if (!slots_) {
      slots_ = static_cast<Slot*>(JsonAllocate(kSlots * sizeof(Slot)));
      if (!slots_) return;
      memset(slots_, 0, kSlots * sizeof(Slot));
    }
    size_t i = hash & kMask;
    while (slots_[i].node) i = (i + 1) & kMask;
    slots_[i] = Slot{node, hash, 0};
    node->flags |= kNodeSharedName;
    node->spare = static_cast<uint16_t>(i);
    node->refs.store(node->refs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    ++count_;
  }

  // Whether an object whose names are all shared repeats one: its names are distinct exactly
  // when they are distinct nodes, which each remember the last object they were seen in.
  // kJsonFalse when a name is not shared and the text has to be compared.
  JsonResult RepeatsSharedName(const JsonNode* const* entries, size_t members) {
    uint32_t stamp = ++stamp_;
    for (size_t i = 0; i < members; ++i) {
      const JsonNode* name = entries[2 * i];
      if (!(name->flags & kNodeSharedName)) return kJsonFalse;
      Slot& slot = slots_[name->spare];
      if (slot.stamp == stamp) return kJsonDuplicate;
      slot.stamp = stamp;
    }
    return kJsonOk;
  }

  void ReleaseAll() {
    if (!slots_) return;
    for (size_t i = 0; i < kSlots; ++i) JsonRelease(slots_[i].node);
    memset(slots_, 0, kSlots * sizeof(Slot));
    count_ = 0;
  }

 private:
  struct Slot {
    JsonNode* node;
    uint32_t hash;
    uint32_t stamp;  // the last object that named it
  };
  static constexpr size_t kSlots = 4096;
  static constexpr size_t kMask = kSlots - 1;
  Slot* slots_ = nullptr;
  size_t count_ = 0;
  uint32_t stamp_ = 0;
};

struct Frame {
  JsonKind kind;
  size_t start;  // first entry of this container on the value stack
};

class CParser {
 public:
  CParser(const char16_t* text, size_t length) : p_(text), end_(text + length) {}

  JsonResult Run(JsonNode** root) {
    JsonResult r = Parse();
    // Counts settle before anything made here may be freed.
    chunks_.Finish();
    names_.ReleaseAll();
    while (!dropped_.Empty()) JsonRelease(dropped_.Pop());
    if (JsonFailed(r)) {
      while (!values_.Empty()) JsonRelease(values_.Pop());
      return r;
    }
    *root = values_.Pop();
    return kJsonOk;
  }

 private:
  void SkipSpace() {
    while (p_ < end_ && (*p_ == u' ' || *p_ == u'\n' || *p_ == u'\r' || *p_ == u'\t')) ++p_;
  }

  JsonResult Push(JsonNode* node) {
    JsonResult r = values_.Push(node);
    if (JsonFailed(r)) JsonRelease(node);
    return r;
  }

  JsonResult Parse();
  JsonResult ParseMemberName();
  JsonResult ParseString(JsonNode** out, bool isName);
  JsonResult ParseLongString(JsonNode** out, bool isName);
  JsonResult ParseNumber(JsonNode** out);
  JsonResult ParseLiteral(JsonNode** out);
  JsonResult FinishContainer(JsonNode** out);
  JsonResult CheckDuplicates(const JsonNode* const* entries, size_t members);
  JsonResult MergeDuplicates(JsonNode** entries, size_t* members);
  JsonResult NewScalar(JsonKind kind, size_t bytes, size_t length, JsonNode** out);
  static void InitScalar(JsonNode* node, JsonKind kind, size_t length, uint32_t offset);

  // Free space a string is first read into: most strings fit, and less is left unused at the
  // end of a chunk.
  static constexpr size_t kStringRoom = 512;

  const char16_t* p_;
  const char16_t* end_;
  JsonChunkAllocator chunks_;
  CNameTable names_;
  TJsonStack<JsonNode*> values_;
  TJsonStack<Frame> frames_;
  TJsonStack<const JsonNode*> scratch_;
  TJsonStack<uint32_t> order_;
  // Names and values that repeated names pushed out; released once the chunks are settled.
  TJsonStack<JsonNode*> dropped_;
};

JsonResult CParser::Parse() {
  SkipSpace();
  for (;;) {
    // A value starts here.
    if (p_ == end_) return kJsonSyntax;
    JsonNode* node = nullptr;
    JsonResult r;
    char16_t c = *p_;
    if (c == u'{' || c == u'[') {
      if (frames_.Count() >= kJsonMaxDepth) return kJsonTooDeep;
      ++p_;
      JsonKind kind = c == u'{' ? JsonKind::Object : JsonKind::Array;
      r = frames_.Push(Frame{kind, values_.Count()});
      if (JsonFailed(r)) return r;
      SkipSpace();
      if (p_ < end_ && *p_ == (kind == JsonKind::Object ? u'}' : u']')) {
        ++p_;
        r = FinishContainer(&node);
      } else if (kind == JsonKind::Object) {
        r = ParseMemberName();
        if (JsonFailed(r)) return r;
        continue;
      } else {
        continue;
      }
    } else if (c == u'"') {
      ++p_;
      r = ParseString(&node, false);
    } else if (c == u'-' || IsDigit(c)) {
      r = ParseNumber(&node);
    } else {
      r = ParseLiteral(&node);
    }
    if (JsonFailed(r)) return r;

    // A value is complete: it ends its container, is followed by another, or ends the text.
    for (;;) {
      r = Push(node);
      if (JsonFailed(r)) return r;
      SkipSpace();
      if (frames_.Empty()) return p_ == end_ ? kJsonOk : kJsonSyntax;
      if (p_ == end_) return kJsonSyntax;
      c = *p_++;
      JsonKind kind = frames_.Top().kind;
      if (c == u',') {
        SkipSpace();
        if (kind == JsonKind::Object) {
          r = ParseMemberName();
          if (JsonFailed(r)) return r;
        }
        break;
      }
      if (c != (kind == JsonKind::Object ? u'}' : u']')) return kJsonSyntax;
      r = FinishContainer(&node);
      if (JsonFailed(r)) return r;
    }
  }
}

JsonResult CParser::ParseMemberName() {
  if (p_ == end_ || *p_ != u'"') return kJsonSyntax;
  ++p_;
  JsonNode* name;
  JsonResult r = ParseString(&name, true);
  if (JsonFailed(r)) return r;
  r = Push(name);
  if (JsonFailed(r)) return r;
  SkipSpace();
  if (p_ == end_ || *p_ != u':') return kJsonSyntax;
  ++p_;
  SkipSpace();
  return kJsonOk;
}

void CParser::InitScalar(JsonNode* node, JsonKind kind, size_t length, uint32_t offset) {
  node->refs.store(1, std::memory_order_relaxed);
  node->kind = kind;
  node->flags = kNodeInChunk;
  node->spare = 0;
  node->length = static_cast<uint32_t>(length);
  node->chunkOffset = offset;
}

JsonResult CParser::NewScalar(JsonKind kind, size_t bytes, size_t length, JsonNode** out) {
  if (length > UINT32_MAX) return kJsonOverflow;
  uint32_t offset;
  auto* node = static_cast<JsonNode*>(chunks_.Allocate(bytes, &offset));
  if (!node) return kJsonOutOfMemory;
  InitScalar(node, kind, length, offset);
  *out = node;
  return kJsonOk;
}

// p_ is just past the opening quote. The string is read once, straight into the free space of
// the current chunk; only one longer than that space is read twice (ParseLongString).
JsonResult CParser::ParseString(JsonNode** out, bool isName) {
  size_t room;
  auto* node = static_cast<JsonNode*>(chunks_.Room(kStringRoom, &room));
  if (!node) return kJsonOutOfMemory;
  char16_t* text = JsonText(node);
  JsonStringSpan span;
  JsonResult r = JsonDecodeStringInto(p_, end_, text, text + (room - sizeof(JsonNode)) / 2, &span);
  if (r == kJsonFalse) return ParseLongString(out, isName);
  if (JsonFailed(r)) return r;
  p_ = span.close + 1;
  size_t length = span.decoded;
  if (length > UINT32_MAX) return kJsonOverflow;
  uint32_t hash = 0;
  bool shared = isName && !span.escaped && length <= CNameTable::kMaxLength;
  if (shared) {
    hash = CNameTable::Hash(text, length);
    if ((*out = names_.Find(text, length, hash)) != nullptr) return kJsonOk;
  }
  uint32_t offset;
  chunks_.Take(JsonStringBytes(length), &offset);
  InitScalar(node, JsonKind::String, length, offset);
  if (shared) names_.Add(node, hash);
  *out = node;
  return kJsonOk;
}

JsonResult CParser::ParseLongString(JsonNode** out, bool isName) {
  JsonStringSpan span;
  JsonResult r = JsonMeasureString(p_, end_, &span);
  if (JsonFailed(r)) return r;
  const char16_t* start = p_;
  size_t raw = span.decoded;
  p_ = span.close + 1;
  uint32_t hash = 0;
  bool shared = isName && !span.escaped && raw <= CNameTable::kMaxLength;
  if (shared) {
    hash = CNameTable::Hash(start, raw);
    if ((*out = names_.Find(start, raw, hash)) != nullptr) return kJsonOk;
  }
  JsonNode* node;
  r = NewScalar(JsonKind::String, JsonStringBytes(raw), raw, &node);
  if (JsonFailed(r)) return r;
  if (span.escaped) {
    node->length = static_cast<uint32_t>(JsonDecodeString(start, span.close, JsonText(node)));
  } else {
    memcpy(JsonText(node), start, raw * 2);
  }
  if (shared) names_.Add(node, hash);
  *out = node;
  return kJsonOk;
}

JsonResult CParser::ParseNumber(JsonNode** out) {
  const char16_t* start = p_;
  const char16_t* q = p_;
  if (*q == u'-') ++q;
  if (q == end_) return kJsonSyntax;
  if (*q == u'0') {
    ++q;
  } else if (IsDigit(*q)) {
    while (q < end_ && IsDigit(*q)) ++q;
  } else {
    return kJsonSyntax;
  }
  if (q < end_ && *q == u'.') {
    ++q;
    if (q == end_ || !IsDigit(*q)) return kJsonSyntax;
    while (q < end_ && IsDigit(*q)) ++q;
  }
  if (q < end_ && (*q == u'e' || *q == u'E')) {
    ++q;
    if (q < end_ && (*q == u'+' || *q == u'-')) ++q;
    if (q == end_ || !IsDigit(*q)) return kJsonSyntax;
    while (q < end_ && IsDigit(*q)) ++q;
  }
  size_t length = static_cast<size_t>(q - start);
  p_ = q;
  // Short numbers inside containers (most of them) live in their entries; the document itself
  // is always a node.
  if (length <= kJsonInlineDigits && !frames_.Empty()) {
    *out = JsonInlineNumber(JsonNumberCodes(start, length));
    return kJsonOk;
  }
  JsonResult r = NewScalar(JsonKind::Number, JsonNumberBytes(length), length, out);
  if (JsonFailed(r)) return r;
  JsonPackNumber(start, length, *out);
  return kJsonOk;
}

JsonResult CParser::ParseLiteral(JsonNode** out) {
  static const char16_t kTrue[] = u"true";
  static const char16_t kFalse[] = u"false";
  static const char16_t kNull[] = u"null";
  const char16_t* word;
  JsonKind kind;
  switch (*p_) {
    case u't': word = kTrue; kind = JsonKind::True; break;
    case u'f': word = kFalse; kind = JsonKind::False; break;
    case u'n': word = kNull; kind = JsonKind::Null; break;
    default: return kJsonSyntax;
  }
  for (; *word; ++word, ++p_) {
    if (p_ == end_ || *p_ != *word) return kJsonSyntax;
  }
  *out = JsonLiteral(kind);
  return kJsonOk;
}

JsonResult CParser::CheckDuplicates(const JsonNode* const* entries, size_t members) {
  if (members < 2) return kJsonOk;
  JsonResult shared = names_.RepeatsSharedName(entries, members);
  if (shared != kJsonFalse) return shared;
  // Two shared names are equal only when they are the same node.
  auto same = [](const JsonNode* a, const JsonNode* b) {
    if (a == b) return true;
    if (a->flags & b->flags & kNodeSharedName) return false;
    return JsonTextEquals(a, JsonText(b), b->length);
  };
  if (members <= 16) {
    for (size_t i = 0; i < members; ++i) {
      for (size_t j = i + 1; j < members; ++j) {
        if (same(entries[2 * i], entries[2 * j])) return kJsonDuplicate;
      }
    }
    return kJsonOk;
  }
  // Large objects: sort the names and compare neighbours.
  scratch_.Truncate(0);
  for (size_t i = 0; i < members; ++i) {
    JsonResult r = scratch_.Push(entries[2 * i]);
    if (JsonFailed(r)) return r;
  }
  const JsonNode** names = scratch_.Data();
  std::sort(names, names + members, [](const JsonNode* a, const JsonNode* b) {
    if (a->length != b->length) return a->length < b->length;
    return memcmp(JsonText(a), JsonText(b), a->length * 2) < 0;
  });
  for (size_t i = 1; i < members; ++i) {
    if (same(names[i - 1], names[i])) return kJsonDuplicate;
  }
  return kJsonOk;
}

// Repeated names are read as JavaScript reads them: the last value wins and takes the place of
// the first member of that name. Only objects that do repeat a name come here.
JsonResult CParser::MergeDuplicates(JsonNode** entries, size_t* members) {
  size_t n = *members;
  order_.Truncate(0);
  for (size_t i = 0; i < n; ++i) {
    JsonResult r = order_.Push(static_cast<uint32_t>(i));
    if (JsonFailed(r)) return r;
  }
  uint32_t* order = order_.Data();
  // Members of one name end up together, in document order.
  std::sort(order, order + n, [entries](uint32_t a, uint32_t b) {
    const JsonNode* x = entries[2 * a];
    const JsonNode* y = entries[2 * b];
    if (x != y) {
      if (x->length != y->length) return x->length < y->length;
      int c = memcmp(JsonText(x), JsonText(y), x->length * 2);
      if (c != 0) return c < 0;
    }
    return a < b;
  });
  for (size_t g = 0; g < n;) {
    uint32_t keep = order[g];
    size_t next = g + 1;
    for (; next < n; ++next) {
      uint32_t later = order[next];
      const JsonNode* x = entries[2 * keep];
      const JsonNode* y = entries[2 * later];
      if (x != y && (x->length != y->length || memcmp(JsonText(x), JsonText(y), x->length * 2) != 0)) break;
      JsonResult r = dropped_.Push(entries[2 * later]);
      if (JsonFailed(r)) return r;
      entries[2 * later] = nullptr;
      r = dropped_.Push(entries[2 * keep + 1]);
      if (JsonFailed(r)) return r;  // both values are still on the value stack, released there
      entries[2 * keep + 1] = entries[2 * later + 1];
      entries[2 * later + 1] = nullptr;
    }
    g = next;
  }
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!entries[2 * i]) continue;
    entries[2 * kept] = entries[2 * i];
    entries[2 * kept + 1] = entries[2 * i + 1];
    ++kept;
  }
  *members = kept;
  return kJsonOk;
}

JsonResult CParser::FinishContainer(JsonNode** out) {
  Frame frame = frames_.Pop();
  size_t entries = values_.Count() - frame.start;
  JsonNode** first = values_.Data() + frame.start;
  size_t count = frame.kind == JsonKind::Object ? entries / 2 : entries;
  if (count > UINT32_MAX) return kJsonOverflow;
  JsonResult r;
  if (frame.kind == JsonKind::Object) {
    r = CheckDuplicates(first, count);
    if (r == kJsonDuplicate) {
      r = MergeDuplicates(first, &count);
      entries = count * 2;
    }
    if (JsonFailed(r)) return r;
  }
  // The container and its entries share one block.
  uint32_t offset;
  auto* c = static_cast<JsonContainer*>(
      chunks_.Allocate(sizeof(JsonContainer) + entries * sizeof(JsonNode*), &offset));
  if (!c) return kJsonOutOfMemory;
  c->refs.store(1, std::memory_order_relaxed);
  c->kind = frame.kind;
  c->flags = kNodeInChunk;
  c->spare = 0;
  c->length = static_cast<uint32_t>(count);
  c->chunkOffset = offset;
  c->parent = nullptr;
  c->entries = nullptr;
  if (entries) {
    c->flags |= kNodeInlineEntries;
    c->entries = c + 1;
    memcpy(c->entries, first, entries * sizeof(JsonNode*));
    // Only values can be containers: in an object, every second entry.
    size_t step = frame.kind == JsonKind::Object ? 2 : 1;
    for (size_t i = step - 1; i < entries; i += step) {
      if (JsonIsContainer(first[i])) JsonAsContainer(first[i])->parent = c;
    }
  }
  values_.Truncate(frame.start);
  *out = c;
  return kJsonOk;
}

}  // namespace

JsonResult JsonParse(const char16_t* text, size_t length, JsonNode** root) {
  if (!root) return kJsonInvalidArg;
  *root = nullptr;
  if (!text && length) return kJsonInvalidArg;
  CParser parser(text ? text : u"", length);
  return parser.Run(root);
}

}  // namespace dovrix
