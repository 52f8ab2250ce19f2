// The string built-ins. Positions count UTF-16 units from 0; "not found" is -1.
#include "Builtins.h"

namespace vantra {
namespace {

// Folds each UTF-16 unit on its own, so the length never changes; Replace and Extract rely on this
// to use positions found in folded text on the original string.
std::u16string Folded(std::u16string s) {
  for (char16_t& c : s) c = FoldCase(c);
  return s;
}

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Gives the first UTF-16 unit, so a character outside the Basic Multilingual Plane yields its high
// surrogate.
int Asc(CArgs& a) {
  std::u16string s;
  if (int st = a.Text(0, &s)) return st;
  if (s.empty()) return a.Fail("empty string");
  return a.ReturnInt(s[0]);
}

int Chr(CArgs& a) {
  int64_t c;
  if (int st = a.Integer(0, &c)) return st;
  // Any single unit is accepted, a lone surrogate included.
  if (c < 0 || c > 0xFFFF) return a.Fail("code out of range");
  return a.ReturnText(std::u16string(1, char16_t(c)));
}

// Only space, tab, CR and LF count; Trim and Atou share this set.
bool Blank(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int Trim(CArgs& a) {
  std::u16string s;
  if (int st = a.Text(0, &s)) return st;
  size_t b = 0, e = s.size();
  while (b < e && Blank(s[b])) ++b;
  while (e > b && Blank(s[e - 1])) --e;
  return a.ReturnText(s.substr(b, e - b));
}

int Substring(CArgs& a) {
  std::u16string s;
  int64_t start, length = INT64_MAX;
  if (int st = a.Text(0, &s)) return st;
  if (int st = a.Integer(1, &start)) return st;
  if (a.Has(2))
    if (int st = a.Integer(2, &length)) return st;
  if (length < 0) return a.Fail("negative length");
  int64_t size = int64_t(s.size());
  // A negative start becomes 0 and the length is cut to what remains: "hello" from 3 for 10 gives
  // "lo", and a start past the end gives the empty string.
  start = Clamp(start, 0, size);
  length = Clamp(length, 0, size - start);
  return a.ReturnText(s.substr(size_t(start), size_t(length)));
}

int CharArg(CArgs& a, unsigned i, char16_t* c) {
  // An Int argument is taken as a code unit, cut to 16 bits; text gives its first unit, and empty
  // text fails.
  if (i < a.n && a.a[i].kind == VK_INT) { *c = char16_t(a.a[i].i); return ST_OK; }
  std::u16string s;
  if (int st = a.Text(i, &s)) return st;
  if (s.empty()) return a.Fail("empty character");
  *c = s[0];
  return ST_OK;
}

int StrChr(CArgs& a, bool last) {
  std::u16string s;
  char16_t c = 0;
  if (int st = a.Text(0, &s)) return st;
  if (int st = CharArg(a, 1, &c)) return st;
  size_t p = last ? s.rfind(c) : s.find(c);
  return a.ReturnInt(p == std::u16string::npos ? -1 : int64_t(p));
}

constexpr int64_t kMaxHexDigits = 1024;

int Hex(CArgs& a) {
  int64_t v, digits = 0;
  if (int st = a.Integer(0, &v)) return st;
  if (a.Has(1))
    if (int st = a.Integer(1, &digits)) return st;
  // Wider than the 16 digits of the value pads with zeros; the bound keeps a typo from asking
  // for a gigabyte of zeros.
  if (digits > kMaxHexDigits) return a.Fail("digit count out of range");
  // Zero or negative digits mean no padding: 255 with 4 gives "00FF", and with 0 gives "FF".
  digits = Clamp(digits, 0, kMaxHexDigits);
  std::u16string s;
  // A negative value prints as its 64-bit two's complement, so -1 gives sixteen F.
  uint64_t u = uint64_t(v);
  do {
    s.insert(s.begin(), u"0123456789ABCDEF"[u & 15]);
    u >>= 4;
  } while (u);
  while (int64_t(s.size()) < digits) s.insert(s.begin(), u'0');
  return a.ReturnText(s);
}

int Case(CArgs& a, bool upper) {
  std::u16string s;
  if (int st = a.Text(0, &s)) return st;
  // lcase uses FoldCase, the same folding the case-insensitive searches compare with.
  for (char16_t& c : s) c = upper ? UpperCase(c) : FoldCase(c);
  return a.ReturnText(s);
}

int InStr(CArgs& a, bool reverse, bool fold) {
  std::u16string s, find;
  if (int st = a.Text(0, &s)) return st;
  if (int st = a.Text(1, &find)) return st;
  if (fold) { s = Folded(s); find = Folded(find); }
  // The start defaults to 0 forward and to the length backward; a negative start always gives -1.
  int64_t start = reverse ? int64_t(s.size()) : 0;
  if (a.Has(2))
    if (int st = a.Integer(2, &start)) return st;
  if (start < 0) return a.ReturnInt(-1);
  // An empty text is found wherever the search starts, even past the end.
  if (find.empty() && !reverse) return a.ReturnInt(start);
  size_t p;
  // Backward, rfind finds the last match beginning at or before start, and a start past the end
  // searches the whole string. Forward, a start past the end finds nothing.
  if (reverse) p = s.rfind(find, size_t(start));
  else p = size_t(start) > s.size() ? std::u16string::npos : s.find(find, size_t(start));
  return a.ReturnInt(p == std::u16string::npos ? -1 : int64_t(p));
}

int Compare(const std::u16string& x, const std::u16string& y) {
  int c = x.compare(y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int StrCmp(CArgs& a, bool fold, int mode) {  // mode 0 whole, 1 first n, 2 the ends
  std::u16string x, y;
  if (int st = a.Text(0, &x)) return st;
  if (int st = a.Text(1, &y)) return st;
  if (fold) { x = Folded(x); y = Folded(y); }
  if (mode == 1) {
    int64_t n;
    // Mode 1 needs the count as argument 2; a negative count becomes 0, so both sides are empty
    // and compare equal.
    if (int st = a.Integer(2, &n)) return st;
    n = Clamp(n, 0, INT64_MAX);
    x = x.substr(0, size_t(Clamp(n, 0, int64_t(x.size()))));
    y = y.substr(0, size_t(Clamp(n, 0, int64_t(y.size()))));
  } else if (mode == 2) {
    // From the last units backwards: the reversed strings compare in order.
    x.assign(x.rbegin(), x.rend());
    // Comparing reversed strings orders them from the last unit: "ab" against "cb" becomes "ba"
    // against "bc" and gives -1.
    y.assign(y.rbegin(), y.rend());
  }
  return a.ReturnInt(Compare(x, y));
}

int Replace(CArgs& a, bool fold) {
  std::u16string s, find, with;
  if (int st = a.Text(0, &s)) return st;
  if (int st = a.Text(1, &find)) return st;
  if (int st = a.Text(2, &with)) return st;
  // An empty search text is refused because it would match again at the same position forever.
  if (find.empty()) return a.Fail("empty search text");
  // Matches are found in the folded copies but text is copied from s, so the parts not replaced
  // keep their case.
  std::u16string hay = fold ? Folded(s) : s, needle = fold ? Folded(find) : find;
  std::u16string out;
  size_t pos = 0;
  for (;;) {
    // Matches do not overlap and the search resumes after each one: "aaa" with "aa" replaced by
    // "b" gives "ba".
    size_t p = hay.find(needle, pos);
    if (p == std::u16string::npos) break;
    out.append(s, pos, p - pos);
    out += with;
    pos = p + needle.size();
  }
  out.append(s, pos, std::u16string::npos);
  return a.ReturnText(out);
}

int Split(CArgs& a) {
  std::u16string s, sep;
  if (int st = a.Text(0, &s)) return st;
  if (int st = a.Text(1, &sep)) return st;
  GcArray* arr = a.vm.NewArray();
  *a.result = Value::Object(VK_ARRAY, arr);
  // An empty separator splits the text into single UTF-16 units.
  if (sep.empty()) {
    for (char16_t c : s) arr->items.push_back(a.vm.Str(std::u16string(1, c)));
    return ST_OK;
  }
  size_t pos = 0;
  // Every separator ends a piece, so leading, trailing and adjacent separators give empty strings.
  // "a,,b" on "," gives "a", "", "b", and an empty string gives one empty element.
  for (;;) {
    size_t p = s.find(sep, pos);
    if (p == std::u16string::npos) break;
    arr->items.push_back(a.vm.Str(s.substr(pos, p - pos)));
    pos = p + sep.size();
  }
  arr->items.push_back(a.vm.Str(s.substr(pos)));
  a.vm.Heap().Account(arr->items.size() * 64);
  return ST_OK;
}

int Space(CArgs& a) {
  int64_t n;
  if (int st = a.Integer(0, &n)) return st;
  if (n < 0) return a.Fail("negative count");
  if (n > (int64_t(1) << 28)) return a.Fail("too long");
  return a.ReturnText(std::u16string(size_t(Clamp(n, 0, INT64_MAX)), u' '));
}

int LeftRight(CArgs& a, bool right) {
  std::u16string s;
  int64_t n;
  if (int st = a.Text(0, &s)) return st;
  if (int st = a.Integer(1, &n)) return st;
  if (n < 0) return a.Fail("negative count");
  n = Clamp(n, 0, int64_t(s.size()));
  // The count is cut to the length, so left("abc", 5) gives "abc"; right takes the last n units.
  return a.ReturnText(right ? s.substr(s.size() - size_t(n)) : s.substr(0, size_t(n)));
}

int Extract(CArgs& a, bool fold) {
  std::u16string s, before, after;
  if (int st = a.Text(0, &s)) return st;
  if (int st = a.Text(1, &before)) return st;
  if (int st = a.Text(2, &after)) return st;
  std::u16string hay = fold ? Folded(s) : s;
  if (fold) { before = Folded(before); after = Folded(after); }
  // The result lies between the first before and the next after that follows it. An empty after
  // runs to the end, and a missing before or after gives the empty string. "key=val;" with "=" and
  // ";" gives "val".
  size_t p = hay.find(before);
  if (p == std::u16string::npos) return a.ReturnText(u"");
  p += before.size();
  size_t e = after.empty() ? hay.size() : hay.find(after, p);
  if (e == std::u16string::npos) return a.ReturnText(u"");
  return a.ReturnText(s.substr(p, e - p));
}

int Utoa(CArgs& a) {
  int64_t v, base = 10;
  if (int st = a.Integer(0, &v)) return st;
  if (a.Has(1))
    if (int st = a.Integer(1, &base)) return st;
  if (base < 2 || base > 36) return a.Fail("base must be 2 to 36");
  // A negative value is read as unsigned 64-bit, so -1 in base 16 gives sixteen f; digits above 9
  // are lower case.
  uint64_t u = uint64_t(v);
  std::u16string s;
  do {
    s.insert(s.begin(), u"0123456789abcdefghijklmnopqrstuvwxyz"[u % uint64_t(base)]);
    u /= uint64_t(base);
  } while (u);
  return a.ReturnText(s);
}

int Atou(CArgs& a) {
  std::u16string s;
  int64_t base = 10;
  if (int st = a.Text(0, &s)) return st;
  if (a.Has(1))
    if (int st = a.Integer(1, &base)) return st;
  if (base < 2 || base > 36) return a.Fail("base must be 2 to 36");
  size_t i = 0, e = s.size();
  while (i < e && Blank(s[i])) ++i;
  while (e > i && Blank(s[e - 1])) --e;
  // 0x or 0X is dropped only in base 16 and only when something follows it, so "0x" alone fails on
  // the x.
  if (base == 16 && e - i > 2 && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) i += 2;
  if (i == e) return a.Fail("not a number");
  uint64_t v = 0;
  for (; i < e; ++i) {
    char16_t c = s[i];
    // Any unit that is not a Latin letter or digit gets 99, which no base reaches, so signs and
    // inner blanks fail.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 99;
    if (d >= base) return a.Fail("not a number");
    // Too many digits wrap modulo 2^64, and the bits are then read as a signed Int; "ff" in base
    // 16 gives 255.
    v = v * uint64_t(base) + uint64_t(d);
  }
  return a.ReturnInt(int64_t(v));
}

int Base64(CArgs& a, bool url) {
  std::u16string s;
  if (int st = a.Text(0, &s)) return st;
  // Encodes the bytes Narrow gives, three bytes to four characters: "Ma" becomes "TWE=". One or
  // two leftover bytes give two or three characters, padded with "==" or "=" except in the URL
  // alphabet, which drops the padding.
  std::string bytes = Narrow(s);
  const char* alphabet = url ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                             : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out.push_back(char16_t(alphabet[(v >> k) & 63]));
  }
  size_t rest = bytes.size() - i;
  if (rest) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | (rest > 1 ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0);
    out.push_back(char16_t(alphabet[(v >> 18) & 63]));
    out.push_back(char16_t(alphabet[(v >> 12) & 63]));
    if (rest > 1) out.push_back(char16_t(alphabet[(v >> 6) & 63]));
    if (!url) out.append(rest == 1 ? u"==" : u"=");
  }
  return a.ReturnText(out);
}

int StrIns(CArgs& a) {
  std::u16string s, text;
  int64_t pos;
  if (int st = a.Text(0, &s)) return st;
  if (int st = a.Integer(1, &pos)) return st;
  if (int st = a.Text(2, &text)) return st;
  // The position may equal the length, which appends.
  if (pos < 0 || pos > int64_t(s.size())) return a.Fail("position out of range");
  s.insert(size_t(pos), text);
  return a.ReturnText(s);
}

int StrTok(CArgs& a) {
  std::u16string s, delims;
  if (int st = a.Text(0, &s)) return st;
  if (int st = a.Text(1, &delims)) return st;
  GcArray* arr = a.vm.NewArray();
  *a.result = Value::Object(VK_ARRAY, arr);
  std::u16string token;
  // Any unit found in delims separates, and runs of them give no empty tokens. The pass at i ==
  // size flushes the last token: "a,,b;" with ",;" gives "a", "b".
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || delims.find(s[i]) != std::u16string::npos) {
      if (!token.empty()) arr->items.push_back(a.vm.Str(token));
      token.clear();
    } else {
      token.push_back(s[i]);
    }
  }
  return ST_OK;
}

int SplitLines(CArgs& a) {
  std::u16string s;
  if (int st = a.Text(0, &s)) return st;
  GcArray* arr = a.vm.NewArray();
  *a.result = Value::Object(VK_ARRAY, arr);
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // CR, LF or CRLF each end one line, and a final break adds no empty line. "a\r\nb\n" gives
    // "a", "b"; "\n" gives one empty line; "" gives none.
    if (s[i] == u'\n' || s[i] == u'\r') {
      arr->items.push_back(a.vm.Str(s.substr(start, i - start)));
      if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  if (start < s.size()) arr->items.push_back(a.vm.Str(s.substr(start)));
  return ST_OK;
}

// Every number written in the text: digits with an optional leading '-', fraction and exponent.
int Scan(CArgs& a) {
  std::u16string s;
  if (int st = a.Text(0, &s)) return st;
  GcArray* arr = a.vm.NewArray();
  *a.result = Value::Object(VK_ARRAY, arr);
  auto digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  // A number may start with its decimal point (".5", "-.5").
  auto opens = [&](size_t k) { return digit(k) || (k < s.size() && s[k] == u'.' && digit(k + 1)); };
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    // A '-' is a sign only when a number follows, so "1-2" gives 1 and -2; any other unit is
    // skipped one at a time.
    if (s[i] == u'-' && opens(i + 1)) ++i;
    else if (!opens(i)) { ++i; continue; }
    bool real = false;
    while (digit(i)) ++i;
    // A point needs a digit after it, and an exponent needs digits after its optional sign. So
    // "3." yields 3 and "2e" yields 2, with the rest skipped.
    if (i < s.size() && s[i] == u'.' && digit(i + 1)) {
      real = true;
      ++i;
      while (digit(i)) ++i;
    }
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
      size_t e = i + 1;
      if (e < s.size() && (s[e] == u'+' || s[e] == u'-')) ++e;
      if (digit(e)) {
        real = true;
        i = e;
        while (digit(i)) ++i;
      }
    }
    std::u16string text = s.substr(start, i - start);
    int64_t n;
    double d = 0;
    // Only texts with no fraction or exponent, shorter than 19 units, that ParseInteger accepts
    // become Int; all others become Double, so "-12.5e1" gives -125.
    if (!real && ParseInteger(text, &n) && text.size() < 19) {
      arr->items.push_back(Value::Int(n));
    } else {
      ParseDouble(text, &d);
      arr->items.push_back(Value::Double(d));
    }
  }
  return ST_OK;
}

}  // namespace

void RegisterTextBuiltins(BuiltinFunction* t) {
  t[BI_asc] = Asc;
  t[BI_chr] = Chr;
  t[BI_trim] = Trim;
  t[BI_substring] = Substring;
  t[BI_strchr] = [](CArgs& a) { return StrChr(a, false); };
  t[BI_strrchr] = [](CArgs& a) { return StrChr(a, true); };
  t[BI_hex] = Hex;
  t[BI_lcase] = [](CArgs& a) { return Case(a, false); };
  t[BI_ucase] = [](CArgs& a) { return Case(a, true); };
  t[BI_instr] = [](CArgs& a) { return InStr(a, false, false); };
  t[BI_instri] = [](CArgs& a) { return InStr(a, false, true); };
  t[BI_instrrev] = [](CArgs& a) { return InStr(a, true, false); };
  t[BI_instrrevi] = [](CArgs& a) { return InStr(a, true, true); };
  t[BI_strcmpi] = [](CArgs& a) { return StrCmp(a, true, 0); };
  t[BI_replace] = [](CArgs& a) { return Replace(a, false); };
  t[BI_split] = Split;
  t[BI_space] = Space;
  t[BI_left] = [](CArgs& a) { return LeftRight(a, false); };
  t[BI_right] = [](CArgs& a) { return LeftRight(a, true); };
  t[BI_extract] = [](CArgs& a) { return Extract(a, false); };
  t[BI_extracti] = [](CArgs& a) { return Extract(a, true); };
  t[BI_strcmp] = [](CArgs& a) { return StrCmp(a, false, 0); };
  t[BI_scan] = Scan;
  t[BI_utoa] = Utoa;
  t[BI_replacei] = [](CArgs& a) { return Replace(a, true); };
  t[BI_strcmpn] = [](CArgs& a) { return StrCmp(a, false, 1); };
  t[BI_strcmpni] = [](CArgs& a) { return StrCmp(a, true, 1); };
  t[BI_base64] = [](CArgs& a) { return Base64(a, false); };
  t[BI_base64url] = [](CArgs& a) { return Base64(a, true); };
  t[BI_strins] = StrIns;
  t[BI_strtok] = StrTok;
  t[BI_splitlines] = SplitLines;
  t[BI_atou] = Atou;
  t[BI_strrcmp] = [](CArgs& a) { return StrCmp(a, false, 2); };
  t[BI_strrcmpi] = [](CArgs& a) { return StrCmp(a, true, 2); };
}

}  // namespace vantra
