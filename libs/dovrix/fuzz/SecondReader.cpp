#include "SecondReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

// RapidJSON asserts on an escaped lone low surrogate, which JSON allows; without the assertion
// it keeps that code unit, as the core does.
#define RAPIDJSON_ASSERT(x) ((void)0)
#include <rapidjson/document.h>
#include <rapidjson/error/error.h>

#include "JsonNumber.h"

using namespace dovrix;

namespace dovrix_fuzz {

namespace {

using Encoding = rapidjson::UTF16<char16_t>;
using Document = rapidjson::GenericDocument<Encoding>;
using Value = rapidjson::GenericValue<Encoding>;

// Reads exactly `length` code units; the reader takes a 0 from Peek as the end of the text.
class CUnitStream {
 public:
  typedef char16_t Ch;
  CUnitStream(const char16_t* text, size_t length) : begin_(text), p_(text), end_(text + length) {}
  Ch Peek() const { return p_ < end_ ? *p_ : 0; }
  Ch Take() { return p_ < end_ ? *p_++ : 0; }
  size_t Tell() const { return static_cast<size_t>(p_ - begin_); }
  Ch* PutBegin() { abort(); }
  void Put(Ch) { abort(); }
  void Flush() { abort(); }
  size_t PutEnd(Ch*) { abort(); }

 private:
  const char16_t* begin_;
  const char16_t* p_;
  const char16_t* end_;
};

constexpr unsigned kFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;

// Names the disagreement before the fuzzer records the input.
[[noreturn]] void Fail(int line, const char* what) {
  fprintf(stderr, "second reader disagrees (SecondReader.cpp:%d): %s\n", line, what);
  abort();
}
#define Check(condition) \
  do {                   \
    if (!(condition)) Fail(__LINE__, #condition); \
  } while (0)

size_t Depth(const Value& v) {
  size_t deepest = 0;
  if (v.IsArray()) {
    for (const Value& e : v.GetArray()) deepest = std::max(deepest, Depth(e));
    return deepest + 1;
  }
  if (v.IsObject()) {
    for (const auto& m : v.GetObject()) deepest = std::max(deepest, Depth(m.value));
    return deepest + 1;
  }
  return 0;
}

size_t Depth(const JsonNode* n) {
  if (!JsonIsContainer(n)) return 0;
  const JsonContainer* c = JsonAsContainer(n);
  size_t deepest = 0;
  for (uint32_t i = 0; i < c->length; ++i) {
    const JsonNode* child = c->kind == JsonKind::Array ? JsonElements(c)[i] : JsonMembers(c)[i].value;
    deepest = std::max(deepest, Depth(child));
  }
  return deepest + 1;
}

bool SameText(const JsonNode* s, const Value& v) {
  return v.IsString() && v.GetStringLength() == s->length &&
         memcmp(v.GetString(), JsonText(s), s->length * sizeof(char16_t)) == 0;
}

bool IsIntegerText(const JsonNode* number) {
  for (size_t i = 0; i < number->length; ++i) {
    char16_t c = JsonNumberChar(number, i);
    if (c == u'.' || c == u'e' || c == u'E') return false;
  }
  return true;
}

// The digits before any exponent are all zeros.
bool IsZeroText(const JsonNode* number) {
  for (size_t i = 0; i < number->length; ++i) {
    char16_t c = JsonNumberChar(number, i);
    if (c == u'e' || c == u'E') break;
    if (c >= u'1' && c <= u'9') return false;
  }
  return true;
}

double LibraryReading(const JsonNode* number) {
  std::u16string text(number->length, u'0');
  JsonUnpackNumber(number, &text[0]);
  std::string ascii(text.begin(), text.end());
  return strtod(ascii.c_str(), nullptr);
}

void Compare(const JsonNode* entry, const Value& v) {
  JsonNumberCopy copy;
  const JsonNode* n = JsonEntryNode(entry, &copy);
  switch (n->kind) {
    case JsonKind::Null: Check(v.IsNull()); return;
    case JsonKind::True: Check(v.IsBool() && v.GetBool()); return;
    case JsonKind::False: Check(v.IsBool() && !v.GetBool()); return;
    case JsonKind::String: Check(SameText(n, v)); return;
    case JsonKind::Number: {
      Check(v.IsNumber());
      double d = 0;
      JsonResult converted = JsonNumberToDouble(n, &d);
      // RapidJSON 1.1's full-precision path misreads a zero with a large exponent ("0E84") and
      // numbers near or beyond the double range (NaN, or a tiny number, without an error):
      // there the C library's reading of the same text decides.
      double second = v.GetDouble();
      if (IsZeroText(n)) {
        Check(converted == kJsonOk && d == 0.0);
      } else if (converted == kJsonOverflow || !std::isfinite(second) || std::fabs(d) > 1e300 ||
                 std::fabs(d) < 1e-300 || std::fabs(second) < 1e-300) {
        double library = LibraryReading(n);
        if (converted == kJsonOverflow) Check(std::isinf(library));
        else Check(converted == kJsonOk && d == library);
      } else {
        Check(converted == kJsonOk && d == second);
      }
      int64_t i = 0;
      JsonResult r = JsonNumberToInt64(n, &i);
      if (!IsIntegerText(n)) {
        Check(r == kJsonWrongKind);  // the second reader may hold such text as an integer
      } else if (r == kJsonOk) {
        Check(v.IsInt64() && v.GetInt64() == i);
      } else {
        Check(r == kJsonOverflow && !v.IsInt64());
      }
      return;
    }
    case JsonKind::Array: {
      Check(v.IsArray());
      const JsonContainer* c = JsonAsContainer(n);
      Check(v.Size() == c->length);
      for (uint32_t i = 0; i < c->length; ++i) Compare(JsonElements(c)[i], v[i]);
      return;
    }
    case JsonKind::Object: {
      Check(v.IsObject());
      // The second reader keeps every member; merge repeated names as JSON.parse does.
      std::vector<std::pair<const Value*, const Value*>> merged;
      std::map<std::u16string, size_t> place;
      for (const auto& m : v.GetObject()) {
        std::u16string name(m.name.GetString(), m.name.GetStringLength());
        auto found = place.find(name);
        if (found == place.end()) {
          place.emplace(std::move(name), merged.size());
          merged.emplace_back(&m.name, &m.value);
        } else {
          merged[found->second].second = &m.value;
        }
      }
      const JsonContainer* c = JsonAsContainer(n);
      Check(merged.size() == c->length);
      for (uint32_t i = 0; i < c->length; ++i) {
        Check(SameText(JsonMembers(c)[i].name, *merged[i].first));
        Compare(JsonMembers(c)[i].value, *merged[i].second);
      }
      return;
    }
  }
  abort();
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The compact text: no white space outside strings, and in strings an escape exactly for '"',
// '\', control characters (the short form where there is one) and lone surrogates.
void CheckCompactText(const std::vector<char16_t>& text) {
  size_t i = 0;
  while (i < text.size()) {
    char16_t c = text[i++];
    Check(c != u' ' && c != u'\t' && c != u'\r' && c != u'\n');
    if (c != u'"') continue;
    std::u16string units;
    std::vector<char> form;  // 0 raw, 's' short escape, 'u' \u escape
    for (;;) {
      Check(i < text.size());
      c = text[i++];
      if (c == u'"') break;
      if (c != u'\\') {
        units += c;
        form.push_back(0);
        continue;
      }
      Check(i < text.size());
      char16_t e = text[i++];
      char16_t value;
      switch (e) {
        case u'"': value = u'"'; break;
        case u'\\': value = u'\\'; break;
        case u'b': value = 0x08; break;
        case u'f': value = 0x0C; break;
        case u'n': value = 0x0A; break;
        case u'r': value = 0x0D; break;
        case u't': value = 0x09; break;
        case u'u': {
          Check(i + 4 <= text.size());
          int v = 0;
          for (int k = 0; k < 4; ++k) {
            int h = Hex(text[i + k]);
            Check(h >= 0);
            v = v * 16 + h;
          }
          i += 4;
          value = static_cast<char16_t>(v);
          break;
        }
        default: abort();  // '/' needs no escape, and nothing else is one
      }
      units += value;
      form.push_back(e == u'u' ? 'u' : 's');
    }
    for (size_t k = 0; k < units.size(); ++k) {
      char16_t u = units[k];
      bool paired = (IsHigh(u) && k + 1 < units.size() && IsLow(units[k + 1])) ||
                    (IsLow(u) && k > 0 && IsHigh(units[k - 1]));
      bool lone = (IsHigh(u) || IsLow(u)) && !paired;
      bool shortForm = u == u'"' || u == u'\\' || u == 0x08 || u == 0x0C || u == 0x0A || u == 0x0D || u == 0x09;
      if (shortForm) Check(form[k] == 's');
      else if (u < 0x20 || lone) Check(form[k] == 'u');
      else Check(form[k] == 0);
    }
  }
}

bool HasNul(const char16_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (text[i] == 0) return true;
  return false;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// RapidJSON 1.1's full-precision reader indexes its table of cached powers of ten without a
// range check, and reads far outside it (a crash) for a number whose decimal magnitude lies well
// beyond the doubles' range, such as 1.2345678901234567e-3372 or a fraction with 400 leading
// zeros. Such texts are parsed by the core alone; the comparison is skipped for them.
bool HasNumberBeyondSecondReader(const char16_t* text, size_t length) {
  constexpr long kLimit = 330;
  bool inString = false;
  for (size_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (inString) {
      if (c == u'\\') ++i;
      else if (c == u'"') inString = false;
      continue;
    }
    if (c == u'"') {
      inString = true;
      continue;
    }
    if (!IsDigit(c) && c != u'-') continue;
    if (c == u'-') ++i;
    long magnitude = 0;
    bool significant = false;
    for (; i < length && IsDigit(text[i]); ++i) {
      if (text[i] != u'0') significant = true;
      if (significant && magnitude < kLimit * 4) ++magnitude;
    }
    if (i < length && text[i] == u'.') {
      for (++i; i < length && IsDigit(text[i]); ++i) {
        if (significant) continue;
        if (text[i] != u'0') significant = true;
        else if (magnitude > -kLimit * 4) --magnitude;
      }
    }
    if (i < length && (text[i] == u'e' || text[i] == u'E')) {
      ++i;
      bool negative = i < length && text[i] == u'-';
      if (i < length && (text[i] == u'-' || text[i] == u'+')) ++i;
      long exponent = 0;
      for (; i < length && IsDigit(text[i]); ++i)
        if (exponent < kLimit * 4) exponent = exponent * 10 + (text[i] - u'0');
      magnitude += negative ? -exponent : exponent;
    }
    if (significant && (magnitude > kLimit || magnitude < -kLimit)) return true;
    if (i < length) --i;
  }
  return false;
}

}  // namespace

void CheckAgainstSecondReader(const char16_t* text, size_t length, JsonResult parsed, const JsonNode* root,
                              const std::vector<char16_t>& compact) {
  if (HasNumberBeyondSecondReader(text, length)) return;
  Document second;
  CUnitStream stream(text, length);
  second.ParseStream<kFlags, Encoding>(stream);
  bool secondAccepts = !second.HasParseError();
  bool nul = HasNul(text, length);

  if (!JsonFailed(parsed)) {
    Check(Depth(root) <= kJsonMaxDepth);
    if (!secondAccepts) {
      rapidjson::ParseErrorCode why = second.GetParseError();
      Check(nul || why == rapidjson::kParseErrorStringUnicodeSurrogateInvalid ||
            why == rapidjson::kParseErrorNumberTooBig);
      return;
    }
    Compare(root, second);
    CheckCompactText(compact);
    // What the core wrote reads back, with the second reader, as the same document.
    Document again;
    CUnitStream written(compact.data(), compact.size());
    again.ParseStream<kFlags, Encoding>(written);
    // A raw lone high surrogate is written escaped, which the second reader refuses.
    if (again.HasParseError()) {
      Check(again.GetParseError() == rapidjson::kParseErrorStringUnicodeSurrogateInvalid);
      return;
    }
    Compare(root, again);
    return;
  }
  if (!secondAccepts || nul || parsed == kJsonOutOfMemory) return;
  // The second reader accepts: the core may refuse only text nested too deep for it.
  Check(parsed == kJsonTooDeep && Depth(second) > kJsonMaxDepth);
}

}  // namespace dovrix_fuzz
