// String forms of values and the number texts they use, and parsing numbers back.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Vm.h"
#include "WalkPath.h"

namespace vantra {

// Each byte becomes one UTF-16 unit holding its unsigned value, so only ASCII text keeps its
// characters, and multibyte UTF-8 is not decoded.
std::u16string Widen(const char* ascii) {
  std::u16string s;
  while (*ascii) s.push_back(char16_t(uint8_t(*ascii++)));
  return s;
}

// Converts UTF-16 to UTF-8. The reserve is only a lower bound, because non-ASCII characters take
// more than one byte.
std::string Narrow(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A high surrogate followed by a low one is combined into one code point, so D83D DE00 gives
    // 0x1F600, written as four bytes.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      // A surrogate without its partner becomes U+FFFD, written as three bytes.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string FormatInt(int64_t v) {
  // Digits from the right, without the C library's formatting: numbers are turned into text
  // by the million ("item" + i).
  char16_t digits[24];
  // 24 units hold the longest text, 20 digits and a sign.
  char16_t* end = digits + 24;
  char16_t* p = end;
  // Negating in unsigned arithmetic lets the smallest Int print as 9223372036854775808 with a
  // minus sign. The do-while writes "0" for zero.
  uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  do {
    *--p = char16_t(u'0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) *--p = u'-';
  return std::u16string(p, end);
}

std::u16string FormatDouble(double d) {
  if (d != d) return u"nan";
  if (std::isinf(d)) return d > 0 ? u"inf" : u"-inf";
  if (d == 0) return std::signbit(d) ? u"-0" : u"0";
  char buf[64];
  // The shortest digits that read back as the same double...
  int precision = 1;
  // Significant digits are tried from 1 to 16, and the loop stops at the first count that reads
  // back as d. If none does, precision ends at 17, which always reads back. Example: 0.1 stops at
  // 1, giving "1e-01".
  for (; precision < 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, d);
  int exponent = std::atoi(std::strchr(buf, 'e') + 1);
  // ...written without an exponent in the usual range, so that 180 is "180", not "1.8e+02".
  if (exponent >= -5 && exponent < 17) {
    // Example: 180 needs 2 digits ("1.8e+02"), its exponent is 2 and decimals is -1, which is
    // clamped to 0, giving "180". For 0.000123, 3 digits and exponent -4 give 6 decimals, that is
    // "0.000123".
    int decimals = precision - 1 - exponent;
    std::snprintf(buf, sizeof buf, "%.*f", decimals > 0 ? decimals : 0, d);
  } else {
    // Large or tiny values keep an exponent: 1e17 gives "1e+17" and 1.5e-7 gives "1.5e-07".
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
  }
  return Widen(buf);
}

std::u16string FormatMoney(int64_t units) {
  bool negative = units < 0;
  uint64_t u = negative ? uint64_t(0) - uint64_t(units) : uint64_t(units);
  uint64_t whole = u / kMoneyScale, frac = u % kMoneyScale;
  char buf[48];
  // Two decimals are written when the last two of the four are zero, and four otherwise: 15000
  // gives "1.50", 12345 gives "1.2345" and -50 gives "-0.0050". Negating in unsigned arithmetic
  // covers the smallest value.
  if (frac % 100 == 0)
    std::snprintf(buf, sizeof buf, "%s%llu.%02llu", negative ? "-" : "", (unsigned long long)whole,
                  (unsigned long long)(frac / 100));
  else
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "", (unsigned long long)whole,
                  (unsigned long long)frac);
  return Widen(buf);
}

// Strips ASCII white space at both ends. It returns false for empty or all-blank text and for any
// non-ASCII unit, so the parsers refuse non-ASCII digits.
static bool Trimmed(const std::u16string& text, std::string* out) {
  size_t b = 0, e = text.size();
  auto blank = [](char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  if (b == e) return false;
  out->clear();
  for (size_t i = b; i < e; ++i) {
    if (text[i] > 0x7F) return false;
    out->push_back(char(text[i]));
  }
  return true;
}

bool ParseInteger(const std::u16string& text, int64_t* out) {
  std::string s;
  if (!Trimmed(text, &s)) return false;
  const char* p = s.c_str();
  bool negative = false;
  // A sign may come before the optional 0x prefix, and no sign may follow it. "0x" alone and "+"
  // alone fail at the next check.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) { base = 16; p += 2; }
  if (!*p) return false;
  // Hexadecimal spells any 64-bit pattern; a decimal number must fit the signed range, so that
  // a longer one is out of range rather than some other number.
  uint64_t limit = base == 16 ? UINT64_MAX : negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t v = 0;
  for (; *p; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') digit = *p - '0';
    else if (base == 16 && *p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    else if (base == 16 && *p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    else return false;
    // Checks v * base + digit <= limit without overflowing. Example: with v at 922337203685477580
    // and digit 8, the positive limit gives (limit - 8) / 10 = 922337203685477579 and fails, while
    // the negative limit gives 922337203685477580 and passes.
    if (v > (limit - uint64_t(digit)) / uint64_t(base)) return false;
    v = v * uint64_t(base) + uint64_t(digit);
  }
  *out = negative ? int64_t(0 - v) : int64_t(v);
  return true;
}

bool ParseDouble(const std::u16string& text, double* out) {
  std::string s;
  if (!Trimmed(text, &s)) return false;
  int64_t i;
  // Hexadecimal text is read as the integer's value, so "0xFFFFFFFFFFFFFFFF" gives -1.0. The
  // character filter below would refuse it anyway.
  if (ParseInteger(text, &i) && s.find_first_of("xX") != std::string::npos) { *out = double(i); return true; }
  // Only the exact lowercase forms are special, so "+inf" and "Infinity" are refused by the
  // filter.
  if (s == "nan") { *out = NAN; return true; }
  if (s == "inf" || s == "-inf") { *out = s[0] == '-' ? -INFINITY : INFINITY; return true; }
  // Letters other than e and E are refused, so strtod cannot read words or hexadecimal floats. The
  // end check refuses leftovers such as "1.5.2". Too large an exponent, as in "1e999", gives
  // strtod's infinity and still succeeds.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
  char* end = nullptr;
  *out = std::strtod(s.c_str(), &end);
  return end && *end == 0;
}

bool ParseMoney(const std::u16string& text, int64_t* out) {
  std::string s;
  if (!Trimmed(text, &s)) return false;
  if (!s.empty() && (s.back() == 'm' || s.back() == 'M')) s.pop_back();
  const char* p = s.c_str();
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t whole = 0, frac = 0;
  int fracDigits = 0;
  bool any = false;
  // The quotient comes to 922337203685477. It keeps whole * 10000 + frac inside uint64, and the
  // exact signed bound is checked once units is known.
  const uint64_t wholeLimit = (uint64_t(INT64_MAX) + 1) / kMoneyScale;  // checked exactly below
  for (; *p >= '0' && *p <= '9'; ++p, any = true) {
    if (whole > (wholeLimit - uint64_t(*p - '0')) / 10) return false;
    whole = whole * 10 + uint64_t(*p - '0');
  }
  if (*p == '.') {
    ++p;
    for (; *p >= '0' && *p <= '9'; ++p, any = true) {
      // After four decimals, the fifth digit rounds the magnitude half up and later digits are
      // ignored. For example, "1.23456" gives 12346, and "0.99995" carries into 10000, which is
      // 1.0000 because units is a sum.
      if (fracDigits < 4) { frac = frac * 10 + uint64_t(*p - '0'); ++fracDigits; }
      else if (fracDigits == 4) { if (*p >= '5') ++frac; ++fracDigits; }
    }
  }
  // At least one digit is required on either side of the point, so ".5" and "5." pass while "."
  // and "1e3" fail.
  if (!any || *p) return false;
  while (fracDigits < 4) { frac *= 10; ++fracDigits; }
  uint64_t units = whole * uint64_t(kMoneyScale) + frac;
  // The negative bound is one larger, so "-922337203685477.5808" is accepted, while the same text
  // without its sign fails.
  if (units > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return false;
  *out = negative ? int64_t(0 - units) : int64_t(units);
  return true;
}

static void JsonQuote(const std::u16string& s, std::u16string* out) {
  out->push_back(u'"');
  for (char16_t c : s) {
    switch (c) {
      case u'"': *out += u"\\\""; break;
      case u'\\': *out += u"\\\\"; break;
      case u'\n': *out += u"\\n"; break;
      case u'\r': *out += u"\\r"; break;
      case u'\t': *out += u"\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
          *out += Widen(buf);
        } else {
          out->push_back(c);
        }
    }
  }
  out->push_back(u'"');
}

namespace {

// The string form; `callScript` false gives objects as [CName] without running toString().
// A container inside itself is written as [...] or {...}, or is an error for JSON text, which
// has no way to say it; text past the live-heap limit is an error (the writer stops there).
struct CTextWriter {
  CVm& vm;
  bool callScript;
  // When set, a container that contains itself is an error instead of [...] or {...}.
  bool cycleFails = false;
  // The current container nesting depth, read by the depth limit in Plain.
  int depth = 0;
  CWalkPath path{vm};

  int Json(const Value& v, std::u16string* out) {
    switch (v.kind) {
      case VK_NULL: *out += u"null"; return ST_OK;
      // Containers go to Plain, which writes their items back through Json. As a result, ToText of
      // ["a"] also gives ["a"] with quotes, and map keys are always quoted.
      case VK_BOOL: case VK_INT: case VK_ARRAY: case VK_MAP: return Plain(v, out);
      case VK_DOUBLE:
        if (std::isfinite(v.d)) return Plain(v, out);
        break;
      case VK_MONEY: return Plain(v, out);
      case VK_STRING: JsonQuote(static_cast<GcString*>(v.o)->text, out); return ST_OK;
      default: break;
    }
    // NaN, infinities, instances, functions, fibers and handles get their plain text quoted, for
    // example "nan" or "[CName]".
    std::u16string text;
    if (int st = Plain(v, &text)) return st;
    JsonQuote(text, out);
    return ST_OK;
  }

  int Plain(const Value& v, std::u16string* out) {
    switch (v.kind) {
      case VK_NULL: *out += u"null"; return ST_OK;
      case VK_BOOL: *out += v.b ? u"true" : u"false"; return ST_OK;
      case VK_INT: *out += FormatInt(v.i); return ST_OK;
      case VK_DOUBLE: *out += FormatDouble(v.d); return ST_OK;
      case VK_MONEY: *out += FormatMoney(v.i); return ST_OK;
      case VK_STRING: *out += static_cast<GcString*>(v.o)->text; return ST_OK;
      case VK_ARRAY: case VK_MAP: {
        // The 66th level of nesting and deeper is written as a bare ..., without quotes even
        // inside JSON.
        if (depth > 64) { *out += u"..."; return ST_OK; }
        // The size in bytes of the text built so far is checked only when a container starts.
        if (out->size() * sizeof(char16_t) > vm.Limits().memoryLimit)
          return vm.Error("out of memory: the text went over the allocation limit of %u MB",
                          unsigned(vm.Limits().memoryLimit >> 20));
        // Enter refuses a container that is already being written further up.
        if (!path.Enter(v)) {
          if (cycleFails) return vm.Error("the value contains itself");
          *out += v.kind == VK_ARRAY ? u"[...]" : u"{...}";
          return ST_OK;
        }
        ++depth;
        int st = ST_OK;
        if (v.kind == VK_ARRAY) {
          auto* arr = static_cast<GcArray*>(v.o);
          out->push_back(u'[');
          for (size_t i = 0; i < arr->items.size() && st == ST_OK; ++i) {
            if (i) out->push_back(u',');
            Value item = arr->items[i];  // toString may grow the array under it
            st = Json(item, out);
          }
          out->push_back(u']');
        } else {
          auto* map = static_cast<GcMap*>(v.o);
          out->push_back(u'{');
          bool first = true;
          for (size_t i = 0; i < map->entries.size() && st == ST_OK; ++i) {
            MapEntry e = map->entries[i];  // toString may grow the map under it
            // Removed entries stay in entries and are skipped. first keeps the commas correct
            // around them.
            if (e.removed) continue;
            if (!first) out->push_back(u',');
            first = false;
            std::u16string key;
            if (e.key.kind == VK_STRING) key = static_cast<GcString*>(e.key.o)->text;
            else st = Plain(e.key, &key);
            JsonQuote(key, out);
            out->push_back(u':');
            if (st == ST_OK) st = Json(e.value, out);
          }
          out->push_back(u'}');
        }
        // Leave also runs after an error, so the path stays balanced with Enter.
        path.Leave();
        --depth;
        return st;
      }
      case VK_OBJECT: {
        auto* in = static_cast<GcInstance*>(v.o);
        if (callScript && in->cls->toStringMethod >= 0 && !in->deleted) {
          Value r;
          if (int st = vm.CallFunctionIndex(uint32_t(in->cls->toStringMethod), v, nullptr, 0, &r)) return st;
          // An object returned by toString is written as its class name and not asked for its own
          // text, so one call cannot set off another.
          if (r.kind == VK_OBJECT) { *out += u"[" + static_cast<GcInstance*>(r.o)->cls->displayName + u"]"; return ST_OK; }
          // Other results are written through Plain, so a returned string appears without quotes.
          return Plain(r, out);
        }
        *out += u"[" + in->cls->displayName + u"]";
        return ST_OK;
      }
      case VK_FUNCTION: {
        auto* fo = static_cast<GcFunction*>(v.o);
        // A native function shows its own name. A compiled one shows the display name from the
        // program's function table.
        std::u16string name = fo->native ? fo->nativeName : vm.Prog().functions[fo->function].displayName;
        *out += u"[function " + name + u"]";
        return ST_OK;
      }
      case VK_FIBER: *out += u"[fiber]"; return ST_OK;
      default: {
        std::u16string text;
        // Every kind not handled above is read as a GcHandle, which may supply its own text.
        if (static_cast<GcHandle*>(v.o)->Text(&text)) *out += text;
        else *out += u"[handle]";
        return ST_OK;
      }
    }
  }
};

}  // namespace

int CVm::ToText(const Value& v, std::u16string* out) {
  // A string is appended directly, without a writer.
  if (v.kind == VK_STRING) { *out += static_cast<GcString*>(v.o)->text; return ST_OK; }
  CTextWriter w{*this, true};
  return w.Plain(v, out);
}

// No toString is run, and a value that contains itself is an error, because JSON cannot express
// it.
int CVm::AppendJson(const Value& v, std::u16string* out) {
  CTextWriter w{*this, false};
  w.cycleFails = true;
  return w.Json(v, out);
}

void CVm::AppendText(const Value& v, std::u16string* out) {
  CTextWriter w{*this, false};
  // The status is discarded, so a failure leaves only the text written before it.
  w.Plain(v, out);
}

}  // namespace vantra
