// Completion through VantraParser.dll's ordinal 9: tables of multi-file fixtures, each with the
// caret marked "|" in its first file, and the items that must and must not be offered there.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VantraParser.h"

namespace {

// One fixture file. Only the first file's text holds the "|" mark, and Complete removes it.
struct FixtureFile {
  const wchar_t* path;
  const wchar_t* text;  // the first file holds the caret mark
};

// A present entry must match a whole item. Without a parameter list, it also matches the same name
// and kind with any list. Absent entries are bare names and match every kind.
struct Case {
  const char* what;
  std::vector<FixtureFile> files;
  std::vector<const wchar_t*> present;  // "name:kind", or "name:kind(p1, p2)" for something called
  std::vector<const wchar_t*> absent;   // names
};

// "name:kind" or "name:kind(params)", as the table writes the items.
std::vector<std::wstring> Complete(const std::vector<FixtureFile>& files, HRESULT* hr) {
  std::vector<std::wstring> texts;
  std::vector<VpSourceText> given;
  unsigned offset = 0;
  for (const FixtureFile& f : files) {
    std::wstring text = f.text;
    if (texts.empty()) {
      offset = static_cast<unsigned>(text.find(L'|'));
      text.erase(offset, 1);
    }
    texts.push_back(text);
  }
  // given is built only after texts has stopped growing. push_back on texts could move the strings
  // and leave earlier c_str pointers dangling.
  for (size_t i = 0; i < files.size(); ++i)
    given.push_back(VpSourceText{files[i].path, texts[i].c_str(), static_cast<unsigned>(texts[i].size())});
  IVantraCompletionList* list = nullptr;
  *hr = VpCompleteInTexts(files[0].path, offset, given.data(), static_cast<unsigned>(given.size()), &list);
  std::vector<std::wstring> items;
  if (FAILED(*hr) || !list) return items;
  for (unsigned i = 0; i < list->Count(); ++i) {
    const wchar_t* name = nullptr;
    const wchar_t* kind = nullptr;
    int params = 0;
    EXPECT_EQ(list->GetItem(i, &name, &kind, &params), S_OK);
    std::wstring item = std::wstring(name) + L":" + kind;
    // A negative params marks an item that is not called and gets no parentheses. Zero gives "()".
    if (params >= 0) {
      item += L"(";
      for (int p = 0; p < params; ++p) {
        const wchar_t* text = nullptr;
        EXPECT_EQ(list->GetParameter(i, static_cast<unsigned>(p), &text), S_OK);
        item += (p ? L", " : L"") + std::wstring(text);
      }
      item += L")";
    }
    items.push_back(item);
  }
  list->Release();
  return items;
}

// Given "area:method()" it matches only that exact text. Given "w:field" it matches "w:field" and
// also "w:field(...)" with any parameters.
bool HasItem(const std::vector<std::wstring>& items, const std::wstring& wanted) {
  for (const auto& item : items)
    if (item == wanted || (wanted.find(L'(') == std::wstring::npos && item.compare(0, wanted.size() + 1, wanted + L"(") == 0))
      return true;
  return false;
}

// Matches "name:" as a prefix, so "len" never matches "length:...".
bool HasName(const std::vector<std::wstring>& items, const std::wstring& name) {
  for (const auto& item : items)
    if (item.compare(0, name.size() + 1, name + L":") == 0) return true;
  return false;
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Used in failure messages. It drops keywords and built-ins, which make up most of the list, so
// the fixture's own names stay readable.
std::string Listed(const std::vector<std::wstring>& items) {
  std::string s;
  for (const auto& item : items)
    if (item.find(L":keyword") == std::wstring::npos && item.find(L":built-in") == std::wstring::npos)
      s += Narrow(item) + " ";
  return s;
}

#define MAIN L"C:\\vt_complete\\main.vantra"
#define LIB L"C:\\vt_complete\\lib\\shapes.vantra"

// CRect derives from CShape. CShape has static members (count, make) that must not show through
// instances. The origin field is set with new CPoint(), so chains like p.origin. can be followed.
const wchar_t kClasses[] =
    L"class CShape {\n"
    L"  var name = \"shape\";\n"
    L"  static var count = 0;\n"
    L"  function CShape(n) { name = n; }\n"
    L"  virtual function area() { return 0; }\n"
    L"  function describe(prefix, ref out) { return name; }\n"
    L"  static function make(kind) { return null; }\n"
    L"  property Label { get { return name; } }\n"
    L"}\n"
    L"class CRect : CShape {\n"
    L"  var w; var h;\n"
    L"  var origin = new CPoint();\n"
    L"  virtual function area() { return w * h; }\n"
    L"  function grow(by = 1, ...more) { w += by; }\n"
    L"}\n"
    L"class CPoint { var x; var y; function moveBy(dx, dy) {} }\n";

TEST(Completion, OffersWhatIsVisibleAtTheCaret) {
  const std::vector<Case> cases = {
      {"locals hide globals; later and closed-block locals are absent",
       {{MAIN, L"var total = 1;\nvar shared = 2;\nfunction sum(items, int start) {\n  var total = 0;\n"
               L"  { var gone = 1; }\n  for (var i = 0; i < 3; i++) {}\n  |\n  var later = 3;\n}\n"}},
       {L"total:local", L"shared:variable", L"items:parameter", L"start:parameter", L"sum:function(items, start)"},
       {L"gone", L"later", L"i"}},
      {"closures see their own and the enclosing function's names",
       {{MAIN, L"function outer(a) {\n  var b = 1;\n  var f = function (c) {\n    var d = c;\n    |\n  };\n}\n"}},
       {L"a:parameter", L"b:local", L"c:parameter", L"d:local", L"outer:function(a)"},
       {}},
      {"loop, foreach and catch variables where they hold",
       {{MAIN, L"function f(list) {\n  foreach_none();\n  for (var item : list) {\n    try { g(); }\n"
               L"    catch (err) {\n      |\n    }\n  }\n}\n"}},
       {L"item:local", L"err:local", L"list:parameter"},
       {}},
      {"a method sees its class's members, inherited ones too",
       {{MAIN, L"#include \"lib/shapes.vantra\"\nclass CSquare : CRect {\n  function side() {\n    |\n  }\n}\n"},
        {LIB, kClasses}},
       {L"w:field", L"name:field", L"area:method()", L"side:method()", L"Label:property", L"CSquare:class"},
       {}},
      {"this. inside a method lists the class and its base, not the constructor",
       {{MAIN, L"class CBase { var baseField; function baseMethod(x) {} static function s() {} }\n"
               L"class CDer : CBase {\n  var own;\n  function m(p) {\n    this.|\n  }\n}\n"}},
       {L"own:field", L"m:method(p)", L"baseField:field", L"baseMethod:method(x)"},
       {L"CDer", L"CBase", L"s", L"p", L"while", L"len"}},
      {"bare names inside a method find the class's members",
       {{MAIN, L"class CBase { var baseField; }\nclass CDer : CBase {\n  var own;\n  function m(p) {\n    |\n  }\n}\n"}},
       {L"own:field", L"baseField:field", L"p:parameter", L"CDer:class"},
       {}},
      {"an object made with new, from an included file, with inherited and overriding members",
       {{MAIN, L"#include \"lib/shapes.vantra\"\nvar r = new CRect();\nr.|\n"}, {LIB, kClasses}},
       {L"w:field", L"area:method()", L"grow:method(by, ...more)", L"name:field", L"describe:method(prefix, ref out)",
        L"Label:property"},
       {L"count", L"make", L"CShape", L"CRect", L"r"}},
      {"a variable assigned a new object later, and a chain through a field",
       {{MAIN, L"#include \"lib/shapes.vantra\"\nfunction f() {\n  var p;\n  p = new CRect(2, 3);\n  p.origin.|\n}\n"},
        {LIB, kClasses}},
       {L"x:field", L"y:field", L"moveBy:method(dx, dy)"},
       {L"w", L"origin"}},
      {"a class's name lists its static members",
       {{MAIN, L"#include \"lib/shapes.vantra\"\nCShape.|"}, {LIB, kClasses}},
       {L"count:field", L"make:method(kind)"},
       {L"name", L"area"}},
      {"an included file's declarations are visible",
       {{MAIN, L"#include \"lib/shapes.vantra\"\nvar mine = 1;\n|"}, {LIB, kClasses}},
       {L"CShape:class", L"CRect:class", L"CPoint:class", L"mine:variable"},
       {L"w", L"moveBy"}},
      {"a namespace lists its members; an enum its items",
       {{MAIN, L"namespace Geo {\n  enum Axis { X, Y = 5, Z }\n  function dist(a, b) { return a - b; }\n"
               L"  namespace Deep { var level = 1; }\n}\nprintln(Geo.|)\n"}},
       {L"Axis:enum", L"dist:function(a, b)", L"Deep:namespace"},
       {L"X", L"level", L"Geo", L"println"}},
      {"enum items after the enum's dotted name",
       {{MAIN, L"namespace Geo {\n  enum Axis { X, Y = 5, Z }\n}\nvar a = Geo.Axis.|"}},
       {L"X:enum member", L"Y:enum member", L"Z:enum member"},
       {L"Axis", L"Geo"}},
      {"inside a namespace its members are visible by their plain names",
       {{MAIN, L"namespace Geo {\n  function dist(a, b) { return a - b; }\n  function far() {\n    |\n  }\n}\n"}},
       {L"dist:function(a, b)", L"far:function()", L"Geo:namespace"},
       {}},
      {"a syntax error before the caret, and the statement being typed",
       {{MAIN, L"var ok = 1;\nvar broken = ;\nfunction f(p) {\n  if (p == ) {\n  var x = new CPoint();\n  x.|\n}\n"
               L"class CPoint { var px; }\n"}},
       {L"px:field"},
       {L"ok", L"p"}},
      {"text with errors: the locals before the caret survive",
       {{MAIN, L"var ok = 1;\nvar broken = ;\nfunction f(p) {\n  var y = (1 + ;\n  var x = 1;\n  |\n  q = 2 +\n"}},
       {L"ok:variable", L"p:parameter", L"x:local", L"y:local", L"f:function(p)"},
       {}},
      {"arrays and maps, typed or by their value, offer their methods",
       {{MAIN, L"array list;\nvar m = {a: 1};\nlist.|"}},
       {L"push:method(values...)", L"slice:method(start, [end])", L"sort:method([compare])"},
       {L"has", L"keys", L"list"}},
      {"a map's methods",
       {{MAIN, L"var m = {a: 1};\nm.|"}},
       {L"has:method(key)", L"keys:method()"},
       {L"push"}},
      {"a string's methods, by its value",
       {{MAIN, L"var s = \"a b\";\ns.|"}},
       {L"split:method(sep)", L"trim:method()", L"startsWith:method(t)"},
       {L"push", L"has"}},
      {"built-ins with their parameters, and keywords",
       {{MAIN, L"subs|"}},
       {L"substring:built-in(s, start, [length])", L"format:built-in(text, values...)", L"now:built-in()",
        L"while:keyword", L"function:keyword"},
       {}},
      {"an unknown receiver offers nothing rather than guessing",
       {{MAIN, L"var u = f();\nu.|"}},
       {},
       {L"len", L"while", L"u"}},
      {"a call's result or a number before the dot offers nothing",
       {{MAIN, L"function f() {}\nf().|"}},
       {},
       {L"f", L"len"}},
  };
  // Every case must return S_OK. Each present item must be found and no absent name listed; a
  // failure prints the non-keyword items.
  for (const Case& c : cases) {
    HRESULT hr = E_FAIL;
    std::vector<std::wstring> items = Complete(c.files, &hr);
    EXPECT_EQ(hr, S_OK) << c.what;
    for (const wchar_t* want : c.present) EXPECT_TRUE(HasItem(items, want)) << c.what << ": no " << Narrow(want) << " in " << Listed(items);
    for (const wchar_t* name : c.absent) EXPECT_FALSE(HasName(items, name)) << c.what << ": " << Narrow(name) << " in " << Listed(items);
  }
}

// len is a global, a parameter of f and, per the comment below, a built-in. Only the innermost
// one, the parameter, may be listed.
TEST(Completion, ListsEachNameOnceSortedWithoutCase) {
  HRESULT hr = E_FAIL;
  std::vector<std::wstring> items =
      Complete({{MAIN, L"var len = 1;\nvar Alpha, beta;\nfunction f(len) { | }\n"}}, &hr);
  ASSERT_EQ(hr, S_OK);
  // The list must hold more than 100 items, more than this fixture declares.
  ASSERT_GT(items.size(), 100u);
  int lens = 0;
  for (const auto& item : items) lens += item.compare(0, 4, L"len:") == 0;
  EXPECT_EQ(lens, 1);
  EXPECT_TRUE(HasItem(items, L"len:parameter"));  // the innermost one, not the global or the built-in
  // Each adjacent pair must be in order by the name before ':', ignoring case.
  // CompareStringOrdinal must give less than or equal.
  for (size_t i = 1; i < items.size(); ++i)
    EXPECT_LE(CompareStringOrdinal(items[i - 1].c_str(), static_cast<int>(items[i - 1].find(L':')), items[i].c_str(),
                                   static_cast<int>(items[i].find(L':')), TRUE),
              CSTR_EQUAL)
        << Narrow(items[i - 1]) << " before " << Narrow(items[i]);
}

TEST(Completion, BadArgumentsAndBadTextFailCleanly) {
  // Seeded with a non-null value to show that a failed call resets the out pointer to null.
  IVantraCompletionList* list = reinterpret_cast<IVantraCompletionList*>(1);
  EXPECT_EQ(VpCompleteInTexts(nullptr, 0, nullptr, 0, &list), E_INVALIDARG);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(VpCompleteInTexts(MAIN, 0, nullptr, 0, nullptr), E_POINTER);
  // A count of 2 with no texts array is refused.
  EXPECT_EQ(VpCompleteInTexts(MAIN, 0, nullptr, 2, &list), E_INVALIDARG);
  // A file that exists nowhere fails with the reading's error.
  EXPECT_TRUE(FAILED(VpCompleteInTexts(L"C:\\vt_complete\\none.vantra", 0, nullptr, 0, &list)));
  EXPECT_EQ(list, nullptr);

  // Garbage, an offset past the end, an unfinished include and a class that inherits from itself.
  std::wstring garbage;
  // 3000 characters in the range 1 to 0x3000, never zero. For example, i = 1 gives 7919 % 0x3000 +
  // 1 = 7920.
  for (int i = 0; i < 3000; ++i) garbage.push_back(static_cast<wchar_t>((i * 7919) % 0x3000 + 1));
  const std::vector<std::wstring> texts = {garbage, L"class A : A { var f; }\nvar a = new A();\na.",
                                           L"#include \"main.vantra\"\n#include \"", L"{{{{ (((( function ("};
  for (const std::wstring& text : texts) {
    VpSourceText given{MAIN, text.c_str(), static_cast<unsigned>(text.size())};
    // Each text is tried with the caret at the start, at the end and at 0xFFFFFFFF, far past the
    // end. Every call must still succeed with a list.
    for (unsigned offset : {0u, static_cast<unsigned>(text.size()), 0xFFFFFFFFu}) {
      list = nullptr;
      ASSERT_EQ(VpCompleteInTexts(MAIN, offset, &given, 1, &list), S_OK);
      ASSERT_NE(list, nullptr);
      const wchar_t* name = nullptr;
      const wchar_t* kind = nullptr;
      int params = 0;
      // Count() is one past the last valid index, so it is refused.
      EXPECT_EQ(list->GetItem(list->Count(), &name, &kind, &params), E_INVALIDARG);
      EXPECT_EQ(list->GetParameter(0, 1000, &name), E_INVALIDARG);
      EXPECT_EQ(list->GetItem(0, nullptr, &kind, &params), E_POINTER);
      IUnknown* unknown = nullptr;
      // QueryInterface adds a reference. Both that one and the list's own are released.
      EXPECT_EQ(list->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
      unknown->Release();
      list->Release();
    }
  }
}

}  // namespace
