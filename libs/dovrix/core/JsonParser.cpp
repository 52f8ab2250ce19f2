/*
 * Parses UTF-16 JSON text into a node tree without recursion. Parse reads values in a loop and
 * keeps open containers as frames. Finished values go on a value stack, with an object's names and
 * values alternating. FinishContainer turns the stack entries of a frame into one container
 * allocated in a chunk. Every node is carved from one JsonChunkAllocator, short unescaped member
 * names are shared through CNameTable, and an object that repeats a name is merged. Run settles
 * the chunk counts before it releases anything.
 */
#include "JsonParser.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "JsonChunk.h"
#include "JsonNumber.h"
#include "JsonStack.h"

namespace dovrix {

namespace {

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Steps over characters that need no attention in a string (anything but '"', '\\' and control
// characters), eight at a time where the processor allows; the caller looks at the rest.
inline const char16_t* SkipPlainChars(const char16_t* q, const char16_t* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi16(u'"');
  const __m128i backslash = _mm_set1_epi16(u'\\');
  const __m128i space = _mm_set1_epi16(0x20);
  const __m128i zero = _mm_setzero_si128();
  while (end - q >= 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // Unsigned 0x20 - v saturates to 0 exactly for the characters at or above 0x20.
    __m128i control = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_subs_epu16(space, v), zero), _mm_set1_epi16(-1));
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, backslash)), control);
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(special));
    // movemask gives two bits for each 16-bit lane, so the lowest set bit, halved, is the index of
    // the first character that needs attention.
    if (bits) return q + (__builtin_ctz(bits) >> 1);
    q += 8;
  }
#endif
  while (q < end && *q != u'"' && *q != u'\\' && *q >= 0x20) ++q;
  return q;
}

inline int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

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

  // Xors each UTF-16 unit into the hash and then multiplies. The full 32 bits are kept for
  // comparison, and callers mask them to a slot.
  static uint32_t Hash(const char16_t* chars, size_t length) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) h = (h ^ chars[i]) * 16777619u;
    return h;
  }

  // The shared node with that text, with one more reference, or null.
  JsonNode* Find(const char16_t* chars, size_t length, uint32_t hash) {
    if (!slots_) return nullptr;
    // Linear probing. Add stops at kSlots / 2 entries, so the table always has an empty slot, and
    // that slot ends any search.
    for (size_t i = hash & kMask;; i = (i + 1) & kMask) {
      JsonNode* n = slots_[i].node;
      if (!n) return nullptr;
      // The stored hash is compared before the text, which skips most mismatches cheaply.
      if (slots_[i].hash == hash && JsonTextEquals(n, chars, length)) {
        // Nothing else can see this node while the parse runs.
        n->refs.store(n->refs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return n;
      }
    }
  }

  // Shares `node` from now on, taking a reference of the table's own; silently declines when full.
  void Add(JsonNode* node, uint32_t hash) {
    // Beyond half full the table takes no new names, so probe runs stay short. A name it declines
    // is simply allocated at each occurrence.
    if (count_ >= kSlots / 2) return;
    if (!slots_) {
      // The slots are allocated at the first Add. If that allocation fails, the name just stays
      // unshared.
      slots_ = static_cast<Slot*>(JsonAllocate(kSlots * sizeof(Slot)));
      if (!slots_) return;
      memset(slots_, 0, kSlots * sizeof(Slot));
    }
    size_t i = hash & kMask;
    while (slots_[i].node) i = (i + 1) & kMask;
    slots_[i] = Slot{node, hash};
    // The table holds at most one node for each text, so CheckDuplicates can treat two different
    // nodes carrying this flag as different names without comparing them.
    node->flags |= kNodeSharedName;
    node->refs.store(node->refs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    ++count_;
  }

  void ReleaseAll() {
    if (!slots_) return;
    // Drops the table's own reference on each name; JsonRelease ignores empty slots. Run calls
    // this only after chunks_.Finish, because the names live in chunks.
    for (size_t i = 0; i < kSlots; ++i) JsonRelease(slots_[i].node);
    memset(slots_, 0, kSlots * sizeof(Slot));
    count_ = 0;
  }

 private:
  struct Slot {
    JsonNode* node;
    uint32_t hash;
  };
  // A power of two, so masking with kMask wraps the probe.
  static constexpr size_t kSlots = 4096;
  static constexpr size_t kMask = kSlots - 1;
  Slot* slots_ = nullptr;
  size_t count_ = 0;
};

struct Frame {
  JsonKind kind;
  // For an object, the entries from start alternate name, value, name, value.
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
    // A container finished before the failure is on the stack with its children, so releasing it
    // frees them as well.
    if (JsonFailed(r)) {
      while (!values_.Empty()) JsonRelease(values_.Pop());
      return r;
    }
    *root = values_.Pop();
    return kJsonOk;
  }

 private:
  // Only the four whitespace characters of the JSON grammar are skipped.
  void SkipSpace() {
    while (p_ < end_ && (*p_ == u' ' || *p_ == u'\n' || *p_ == u'\r' || *p_ == u'\t')) ++p_;
  }

  // Releases the node when the push fails, so callers can return the error without leaking it.
  JsonResult Push(JsonNode* node) {
    JsonResult r = values_.Push(node);
    if (JsonFailed(r)) JsonRelease(node);
    return r;
  }

  JsonResult Parse();
  JsonResult ParseMemberName();
  JsonResult ParseString(JsonNode** out, bool isName);
  JsonResult ParseNumber(JsonNode** out);
  JsonResult ParseLiteral(JsonNode** out);
  JsonResult FinishContainer(JsonNode** out);
  JsonResult CheckDuplicates(const JsonNode* const* entries, size_t members);
  JsonResult MergeDuplicates(JsonNode** entries, size_t* members);
  JsonResult NewScalar(JsonKind kind, size_t bytes, size_t length, JsonNode** out);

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

// Each pass of the outer loop reads one value. The inner loop then pushes it and closes one
// container for each closing bracket that follows. e.g. for "[[1]]" the inner loop pushes 1, then
// the inner array, then the outer array.
JsonResult CParser::Parse() {
  SkipSpace();
  for (;;) {
    // A value starts here.
    if (p_ == end_) return kJsonSyntax;
    JsonNode* node = nullptr;
    JsonResult r;
    char16_t c = *p_;
    if (c == u'{' || c == u'[') {
      // The depth limit is checked before the frame is pushed, so at most kJsonMaxDepth containers
      // are open at once.
      if (frames_.Count() >= kJsonMaxDepth) return kJsonTooDeep;
      ++p_;
      JsonKind kind = c == u'{' ? JsonKind::Object : JsonKind::Array;
      r = frames_.Push(Frame{kind, values_.Count()});
      if (JsonFailed(r)) return r;
      SkipSpace();
      // An empty container is finished at once and then pushed by the inner loop like any other
      // value.
      if (p_ < end_ && *p_ == (kind == JsonKind::Object ? u'}' : u']')) {
        ++p_;
        r = FinishContainer(&node);
      } else if (kind == JsonKind::Object) {
        r = ParseMemberName();
        if (JsonFailed(r)) return r;
        // The outer loop goes on to read this object's first value; p_ already stands past the
        // ':'.
        continue;
      } else {
        // The array's first value is read by the outer loop. A ']' after a comma reaches
        // ParseLiteral there and fails, so "[1,]" is refused.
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
      // At top level only whitespace may follow the value.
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
      // Any character other than the container's own closer is a syntax error, e.g. ']' closing an
      // object.
      if (c != (kind == JsonKind::Object ? u'}' : u']')) return kJsonSyntax;
      r = FinishContainer(&node);
      if (JsonFailed(r)) return r;
    }
  }
}

// Pushes the name before its value, which keeps the name/value alternation that FinishContainer
// relies on, and leaves p_ at the start of the value.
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

// Callers size the node with JsonStringBytes or JsonNumberBytes, which return multiples of 8 as
// Allocate requires, and they fill in the text themselves.
JsonResult CParser::NewScalar(JsonKind kind, size_t bytes, size_t length, JsonNode** out) {
  if (length > UINT32_MAX) return kJsonOverflow;
  uint32_t offset;
  auto* node = static_cast<JsonNode*>(chunks_.Allocate(bytes, &offset));
  if (!node) return kJsonOutOfMemory;
  node->refs.store(1, std::memory_order_relaxed);
  node->kind = kind;
  node->flags = kNodeInChunk;
  node->spare = 0;
  node->length = static_cast<uint32_t>(length);
  node->chunkOffset = offset;
  *out = node;
  return kJsonOk;
}

// p_ is just past the opening quote.
JsonResult CParser::ParseString(JsonNode** out, bool isName) {
  const char16_t* start = p_;
  const char16_t* q = p_;
  bool escaped = false;
  // First pass: find the closing quote and check every escape, so that decoding cannot fail.
  for (;;) {
    q = SkipPlainChars(q, end_);
    if (q == end_) return kJsonSyntax;
    char16_t c = *q;
    if (c == u'"') break;
    // Control characters must be escaped. Anything else that SkipPlainChars stops at is a
    // backslash.
    if (c < 0x20) return kJsonSyntax;
    escaped = true;
    if (end_ - q < 2) return kJsonSyntax;
    switch (q[1]) {
      case u'"': case u'\\': case u'/': case u'b': case u'f': case u'n': case u'r': case u't':
        q += 2;
        break;
      case u'u':
        if (end_ - q < 6) return kJsonSyntax;
        for (int i = 2; i < 6; ++i) {
          if (HexValue(q[i]) < 0) return kJsonSyntax;
        }
        q += 6;
        break;
      default:
        return kJsonSyntax;
    }
  }
  size_t raw = static_cast<size_t>(q - start);
  p_ = q + 1;

  uint32_t hash = 0;
  // Only an unescaped name is shared, so its raw characters are its text and can be hashed and
  // compared in place.
  bool shared = isName && !escaped && raw <= CNameTable::kMaxLength;
  if (shared) {
    hash = CNameTable::Hash(start, raw);
    // A shared name found here already carries the extra reference, and nothing is allocated.
    if ((*out = names_.Find(start, raw, hash)) != nullptr) return kJsonOk;
  }
  JsonNode* node;
  JsonResult r = NewScalar(JsonKind::String, JsonStringBytes(raw), raw, &node);
  if (JsonFailed(r)) return r;
  char16_t* d = JsonText(node);
  if (!escaped) {
    memcpy(d, start, raw * 2);
  } else {
    for (const char16_t* s = start; s < q;) {
      // Inside the body, control characters and unescaped quotes are already ruled out, so each
      // stop before q is at a backslash.
      const char16_t* plain = SkipPlainChars(s, q);
      memcpy(d, s, static_cast<size_t>(plain - s) * 2);
      d += plain - s;
      s = plain;
      if (s == q) break;
      char16_t c = *s++;
      if (c == u'\\') {
        switch (c = *s++) {
          case u'b': c = 0x08; break;
          case u'f': c = 0x0C; break;
          case u'n': c = 0x0A; break;
          case u'r': c = 0x0D; break;
          case u't': c = 0x09; break;
          case u'u':
            c = static_cast<char16_t>((HexValue(s[0]) << 12) | (HexValue(s[1]) << 8) |
                                      (HexValue(s[2]) << 4) | HexValue(s[3]));
            s += 4;
            break;
          default: break;  // '"', '\\' and '/' stand for themselves
        }
      }
      *d++ = c;
    }
    // The length becomes the decoded count; the rest of the allocation stays unused.
    node->length = static_cast<uint32_t>(d - JsonText(node));
  }
  // The name is added only once its text is complete.
  if (shared) names_.Add(node, hash);
  *out = node;
  return kJsonOk;
}

// Checks the grammar: an optional minus, then either a single 0 or digits not starting with 0, an
// optional fraction and an optional exponent. "01" stops after the 0, and Parse then refuses the
// 1.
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
  // e.g. "-12.5e3" has length 7, and JsonNumberBytes gives (16 + 4 + 7) & ~7 = 24 bytes.
  size_t length = static_cast<size_t>(q - start);
  JsonResult r = NewScalar(JsonKind::Number, JsonNumberBytes(length), length, out);
  if (JsonFailed(r)) return r;
  JsonPackNumber(start, length, *out);
  p_ = q;
  return kJsonOk;
}

// Matches the whole word, so "nul" at the end of the text fails. It returns a shared static node,
// which takes no allocation and no counting.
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

// kJsonDuplicate tells FinishContainer to merge; it is not an error on its own. Names are at the
// even positions of entries.
JsonResult CParser::CheckDuplicates(const JsonNode* const* entries, size_t members) {
  if (members < 2) return kJsonOk;
  // Two shared names are equal only when they are the same node.
  auto same = [](const JsonNode* a, const JsonNode* b) {
    if (a == b) return true;
    if (a->flags & b->flags & kNodeSharedName) return false;
    return JsonTextEquals(a, JsonText(b), b->length);
  };
  // Up to 16 members are compared in pairs, at most 120 comparisons. Larger objects sort a copy of
  // their names.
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
  // The sort orders by length and then by text, so equal names end up next to each other. Only the
  // copy in scratch_ is reordered.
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
  // e.g. {"a":1,"b":2,"a":3}: the sorted order is 0, 2, 1, and member 0 takes the value 3. The
  // name and the value 1 go to dropped_, and the result is {"a":3,"b":2}.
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
  // The first index of a group keeps its place. Each later member gives it its value, while the
  // pushed-out value and the later name wait in dropped_ until Run has settled the chunks.
  for (size_t g = 0; g < n;) {
    uint32_t keep = order[g];
    size_t next = g + 1;
    for (; next < n; ++next) {
      uint32_t later = order[next];
      const JsonNode* x = entries[2 * keep];
      const JsonNode* y = entries[2 * later];
      // A group ends at the first name that differs in length or text.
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
  // The compaction keeps the surviving members in document order.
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

// Moves the frame's entries from the value stack into a new container. If it fails, those entries
// stay on the stack, and Run releases them.
JsonResult CParser::FinishContainer(JsonNode** out) {
  Frame frame = frames_.Pop();
  size_t entries = values_.Count() - frame.start;
  JsonNode** first = values_.Data() + frame.start;
  size_t count = frame.kind == JsonKind::Object ? entries / 2 : entries;
  if (count > UINT32_MAX) return kJsonOverflow;
  JsonResult r;
  if (frame.kind == JsonKind::Object) {
    r = CheckDuplicates(first, count);
    // Only kJsonDuplicate leads to the merge; any other failure falls through to the check below.
    if (r == kJsonDuplicate) {
      r = MergeDuplicates(first, &count);
      entries = count * 2;
    }
    if (JsonFailed(r)) return r;
  }
  // The container and its entries share one block.
  uint32_t offset;
  // One block holds both: 32 bytes of container plus 8 for each entry. e.g. an object of 3 members
  // takes 32 + 48 = 80 bytes.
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
  // An empty container keeps entries null and lacks the inline flag, so JsonCapacity reports 0 and
  // the first insertion moves to the heap.
  if (entries) {
    c->flags |= kNodeInlineEntries;
    c->entries = c + 1;
    memcpy(c->entries, first, entries * sizeof(JsonNode*));
    for (size_t i = 0; i < entries; ++i) {
      // Child containers learn their parent here; scalars have none.
      if (JsonIsContainer(first[i])) JsonAsContainer(first[i])->parent = c;
    }
  }
  // The container now holds the references the stack held for these children.
  values_.Truncate(frame.start);
  *out = c;
  return kJsonOk;
}

}  // namespace

// *root is cleared before anything can fail. Null text is accepted only with zero length; it is
// read as empty text, which gives kJsonSyntax.
JsonResult JsonParse(const char16_t* text, size_t length, JsonNode** root) {
  if (!root) return kJsonInvalidArg;
  *root = nullptr;
  if (!text && length) return kJsonInvalidArg;
  CParser parser(text ? text : u"", length);
  return parser.Run(root);
}

}  // namespace dovrix
