// format(text, values...): printf-style directives, "%[flags][width][.precision]kind".
// The numbers are written by the C library from a directive rebuilt from checked parts, so no
// script text ever reaches snprintf as a format.
#include <cstdio>
#include <cstring>

#include "Builtins.h"
#include "NumericRange.h"

namespace vantra {
namespace {

constexpr int kMaxWidth = 1000;  // width and precision; more is a typo, not a layout

// A width or precision of -1 means the directive gave none.
struct CDirective {
  bool left = false, zero = false, plus = false, space = false;
  int width = -1, precision = -1;
  char kind = 0;
};

// The number after position i, at most kMaxWidth; false when it is larger.
bool ReadCount(const std::u16string& f, size_t* i, int* out) {
  // Digits are read until the first non-digit, and *i is left there. "1001" fails at its fourth
  // digit. Leading zeros were already taken as the zero flag, so "%08d" has width 8.
  long n = 0;
  while (*i < f.size() && f[*i] >= u'0' && f[*i] <= u'9') {
    n = n * 10 + (f[*i] - u'0');
    if (n > kMaxWidth) return false;
    ++*i;
  }
  *out = int(n);
  return true;
}

// Pads text to the directive's width with spaces (or, for numbers, the C library already did).
void Pad(const CDirective& d, std::u16string text, std::u16string* out) {
  // Only %s comes here. Width counts UTF-16 units, so "%-5s" of "ab" gives "ab   ".
  if (d.width > 0 && text.size() < size_t(d.width)) {
    std::u16string fill(size_t(d.width) - text.size(), u' ');
    text = d.left ? text + fill : fill + text;
  }
  *out += text;
}

int Number(CArgs& a, const CDirective& d, const Value& v, std::u16string* out) {
  if (!v.IsNumber() && v.kind != VK_BOOL) {
    return a.vm.Error("format: %%%c needs a number, not %s", d.kind, KindName(v.kind));
  }
  // spec holds at most "%-0+ " followed by "*ll" and the kind, well under 32 bytes.
  char spec[32], *p = spec;
  *p++ = '%';
  if (d.left) *p++ = '-';
  if (d.zero) *p++ = '0';
  if (d.plus) *p++ = '+';
  if (d.space) *p++ = ' ';
  *p = 0;
  // snprintf never writes past buf. Width and precision are capped at kMaxWidth, which keeps even
  // "%1000.1000f" of the largest double whole.
  char buf[2200];
  bool integral = d.kind == 'd' || d.kind == 'x' || d.kind == 'X';
  if (integral) {
    int64_t n;
    // Money drops its fraction; a Double goes through DoubleToInt64, which fails out of range.
    if (v.kind == VK_INT) n = v.i;
    else if (v.kind == VK_BOOL) n = v.b;
    else if (v.kind == VK_MONEY) n = v.i / kMoneyScale;
    else if (!DoubleToInt64(v.d, &n)) return a.vm.Error("format: %%%c: the number is out of range", d.kind);
    // Width is passed as a '*' argument, never as text. For example, "%-5x" becomes "%-*llx" with
    // 5.
    std::snprintf(p, sizeof spec - (p - spec), "*ll%c", d.kind == 'd' ? 'd' : d.kind);
    if (d.kind == 'd') std::snprintf(buf, sizeof buf, spec, d.width < 0 ? 0 : d.width, static_cast<long long>(n));
    else std::snprintf(buf, sizeof buf, spec, d.width < 0 ? 0 : d.width, static_cast<unsigned long long>(n));
  } else {
    double x = v.kind == VK_DOUBLE ? v.d : v.kind == VK_MONEY ? double(v.i) / kMoneyScale
             : v.kind == VK_BOOL ? double(v.b) : double(v.i);
    std::snprintf(p, sizeof spec - (p - spec), "*.*%c", d.kind);
    // A missing precision is 6, as in C.
    std::snprintf(buf, sizeof buf, spec, d.width < 0 ? 0 : d.width, d.precision < 0 ? 6 : d.precision, x);
  }
  *out += Widen(buf);
  return ST_OK;
}

int Format(CArgs& a) {
  std::u16string f, out;
  if (int st = a.Text(0, &f)) return st;
  unsigned next = 1;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != u'%') { out += f[i]; continue; }
    // "%%" writes one percent sign and uses no value.
    if (i + 1 < f.size() && f[i + 1] == u'%') { out += u'%'; ++i; continue; }
    CDirective d;
    ++i;
    for (; i < f.size(); ++i) {
      char16_t c = f[i];
      if (c == u'-') d.left = true;
      else if (c == u'0') d.zero = true;
      else if (c == u'+') d.plus = true;
      else if (c == u' ') d.space = true;
      else break;
    }
    if (!ReadCount(f, &i, &d.width)) return a.Fail("width out of range");
    if (i < f.size() && f[i] == u'.') {
      ++i;
      if (!ReadCount(f, &i, &d.precision)) return a.Fail("precision out of range");
    }
    if (i >= f.size()) return a.Fail("the text ends inside a directive");
    // %i is taken as %d.
    char16_t kind = f[i] == u'i' ? u'd' : f[i];
    if (!(kind < 128 && std::strchr("dxXfeEgGs", char(kind)))) {
      return a.vm.ErrorText(u"format: unknown directive '%" + std::u16string(1, f[i]) + u"'");
    }
    d.kind = char(kind);
    // Value 0 is the format text itself, so values are counted from 1.
    if (next >= a.n) return a.Fail("more directives than values");
    const Value& v = a.a[next++];
    if (d.kind == 's') {
      std::u16string text;
      if (int st = a.vm.ToText(v, &text)) return st;
      // For %s, precision truncates: "%.3s" of "abcdef" gives "abc".
      if (d.precision >= 0 && text.size() > size_t(d.precision)) text.resize(size_t(d.precision));
      Pad(d, text, &out);
    } else if (int st = Number(a, d, v, &out)) {
      return st;
    }
  }
  // Every value must be used: format("%d", 1, 2) fails.
  if (next < a.n) return a.Fail("more values than directives");
  return a.ReturnText(std::move(out));
}

}  // namespace

void RegisterFormatBuiltins(BuiltinFunction* t) { t[BI_format] = Format; }

}  // namespace vantra
