#include "ResponseCharset.h"
#include "AsciiNoCase.h"

namespace {

struct CharsetName {
  const wchar_t* name;  // lower case
  UINT codePage;
};

// The names services use in practice; "utf-16" without an order is little-endian unless a
// byte-order mark says otherwise, as on Windows.
const CharsetName kCharsets[] = {
    {L"utf-8", CP_UTF8},          {L"utf8", CP_UTF8},           {L"utf-16le", kCodePageUtf16Le},
    {L"utf-16be", kCodePageUtf16Be}, {L"utf-16", kCodePageUtf16Le}, {L"iso-8859-1", 28591},
    {L"latin1", 28591},           {L"us-ascii", 20127},         {L"ascii", 20127},
    {L"iso-8859-2", 28592},       {L"iso-8859-5", 28595},       {L"iso-8859-7", 28597},
    {L"iso-8859-15", 28605},      {L"windows-1250", 1250},      {L"windows-1251", 1251},
    {L"windows-1252", 1252},      {L"windows-1253", 1253},      {L"windows-1254", 1254},
    {L"windows-1257", 1257},      {L"koi8-r", 20866},           {L"shift_jis", 932},
    {L"euc-jp", 20932},           {L"gb2312", 936},             {L"gbk", 936},
    {L"big5", 950},               {L"euc-kr", 949},
};

// Copies a parameter value without its quotes into `value`; false when it does not fit.
bool ReadValue(const wchar_t* p, wchar_t* value, size_t capacity) {
  bool quoted = *p == L'"';
  if (quoted) ++p;
  size_t n = 0;
  for (; *p && *p != L'\r' && *p != L'\n' && *p != L';' && (quoted ? *p != L'"' : *p != L' ' && *p != L'\t'); ++p) {
    if (n + 1 >= capacity) return false;
    value[n++] = LowerAscii(*p);
  }
  value[n] = L'\0';
  return true;
}

}  // namespace

UINT CharsetCodePage(const wchar_t* mediaType) {
  if (!mediaType) return CP_UTF8;
  // Parameters follow the type after ";" up to the end of the header line.
  for (const wchar_t* p = mediaType; *p && *p != L'\r' && *p != L'\n'; ++p) {
    if (*p != L';') continue;
    const wchar_t* name = p + 1;
    while (*name == L' ' || *name == L'\t') ++name;
    if (!StartsWithNoCase(name, L"charset")) continue;
    const wchar_t* q = name + 7;
    while (*q == L' ' || *q == L'\t') ++q;
    if (*q != L'=') continue;
    ++q;
    while (*q == L' ' || *q == L'\t') ++q;
    wchar_t value[32];
    if (!ReadValue(q, value, ARRAYSIZE(value))) return CP_UTF8;
    for (const CharsetName& c : kCharsets) {
      if (!wcscmp(value, c.name)) return c.codePage;
    }
    return CP_UTF8;
  }
  return CP_UTF8;
}
