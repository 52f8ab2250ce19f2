// The parser and the resolver on tables of snippets: valid programs compile without errors;
// invalid ones report their first error on the expected line, with a message that says what.
#include <gtest/gtest.h>

#include "VpTestSupport.h"

using namespace vptest;

namespace {

// Every snippet goes through CompileText under /t/main.vantra and must give rc 0 and no reported
// error. On success Compile also reads the produced bytes back into a Module, so a snippet whose
// bytes do not read fails too.
TEST(VantraParser, ValidSnippetsCompile) {
  // Besides each statement and declaration form, these cover the empty text and a lone comment.
  // They also use 'finally', 'get' and 'set' as variable names or map keys, so those words may act
  // as keywords only where the grammar expects them.
  const char* valid[] = {
      "",
      "// only a comment",
      "var a = 1, b, c = a + 2;\nprintln(a, b, c);",
      "int i = 3; long l = 4; double d = 1.5; float f = 2; bool b = true; string s = \"x\"; money m = 2.5m; array a; map m2;",
      "var a = [1, [2, 3], {\"k\": [4]}, {}]; var m = {x: 1, \"y\": 2};",
      "var x = 1 + 2 * 3 - (4 / 2) % 3 << 1 >> 1 & 7 | 8 ^ 9;",
      "var c = 1 < 2 && 2 <= 3 || !(4 > 5) && 5 >= 4 && 1 != 2 && 3 == 3 ? \"y\" : \"n\";",
      "var i = 0; i += 2; i -= 1; i *= 3; i /= 2; i %= 5; i &= 7; i |= 8; i ^= 1; i <<= 2; i >>= 1; i++; --i;",
      "function f(a, b) { return a + b; }\nprint(f(1, 2));",
      "function g() {}\nfunction h() { g(); return; }",
      "function void v() { return; }\nfunction string s(int n) { return n; }",
      "if (1) print(1); else if (2) print(2); else { print(3); }",
      "var n = 0; while (n < 3) n++; do { n--; } while (n > 0);",
      "for (var i = 0; i < 3; i++) { if (i == 1) continue; if (i == 2) break; }",
      "for (;;) break;",
      "for (var k : {\"a\": 1}) print(k); for (string ch : \"abc\") print(ch);",
      "switch (3) { case 1: case 2: print(2); break; default: print(0); case 4: print(4); }",
      "try { throw \"x\"; } catch (e) { print(e); }\ntry { } catch { }",
      "try { } finally { }\ntry { } catch (e) { } finally { print(1); }\nvar finally = 2;\nfinally += 1;\nprintln(finally);",
      "function f(a, int b = a + 1, c = [b]) { return c; }\nvar g = function (x = 1) { return x; };\nf(1); g();",
      "function f(a, ...rest) { return rest; }\nf(); f(1); f(1, 2, 3);\nvar g = function (...all) { return all; };\nclass C { function m(...x) { } }",
      "class C { operator > (o) { return 1; } operator >= (o) { return 1; } operator - () { return 0; } operator ~ () { return 0; } operator - (o) { return 1; } }",
      "var i = 0;\nfunction f(a, ref b) { b = a; }\nprintln(++i, --i);\nf(++i, ref i);\nvar c = [1];\nf(--c[0], ref c[0]);",
      "namespace N { var p = {\"x\": 1}; }\nclass K { static var s = {\"m\": {\"n\": 2}}; }\n"
      "println(N.p.x, K.s.m.n, K.s[\"m\"].n);\nN.p.x = 3;\nK.s.m.n += 1;\nN.p.x++;",
      "var k = 0;\nagain: k++;\nif (k < 3) goto again;",
      "var a = [1, 2]; delete a[0]; var m = {\"x\": 1}; delete m[\"x\"];",
      "class A { var x = 1; function A() {} function get() { return x; } }\nvar a = new A(); print(a.get(), a.x);",
      "class B { static var n = 0; static function inc() { n++; return B.n; } }\nprint(B.inc());",
      "class P { var v; property V { get { return v; } set { v = value; } } }\nvar p = new P(); p.V = 3; print(p.V);",
      "class V2 { var x; function V2(x0) { x = x0; } operator + (o) { return new V2(x + o.x); } operator == (o) { return x == o.x; } }\nprint((new V2(1) + new V2(2)).x);",
      "class Base { virtual function f() { return 1; } function g() { return f(); } }\nclass D : Base { virtual function f() { return super.f() + 1; } }\nprint(new D().g());",
      "interface I { function m(a); property P; }\nclass C : I { function m(a) { return a; } property P { get { return 1; } } }",
      "class K0 {}\ninterface J {}\nclass K1 : K0, J {}",
      "partial class Q { var a = 1; }\npartial class Q { function f() { return a; } }",
      "enum E { A, B = 5, C, D = B * 2 }\nprint(E.A, E.C, E.D);",
      "namespace N { var g = 1; function f() { return g; } class C { function m() { return f(); } } enum K { X } }\nprint(N.f(), N.g, new N.C().m(), N.K.X);",
      "namespace A.B { function f() { return 1; } }\nprint(A.B.f());",
      "extern var Console;\nextern function beep(freq, ms);\nextern \"user32.dll\" function MessageBeep(type);\nbeep(1, 2); MessageBeep(0); print(Console);",
      "function swap(ref a, ref b) { var t = a; a = b; b = t; }\nvar x = 1, y = 2; var arr = [1, 2];\nswap(ref x, ref arr[1]);",
      "var add = function (a) { return function (b) { return a + b; }; };\nprint(add(1)(2));",
      "class L { var n = 2; function f() { return function () { return this.n + n; }; } }",
      "function w(x) { return x; }\nvar f = fiber w(1); yield(); print(wait(f));",
      "print(int(\"5\"), string(5), double(1), long(2), float(3), bool(0), money(1), array(null), map(null));",
      "print(typeof(1) == VXType.Int, VXType.Handle);",
      "var o = {}; o.name = \"x\"; o[\"k\"] = 1; print(o.name, o[\"k\"]); var s = \"abc\"; print(s[0]);",
      "var map1 = {get: 1, set: 2}; print(map1.get, map1.set); var get = 3; print(get);",
      "print(len(\"a\"), JSONCreateObject(), max(1, 2, 3), round(1.5), round(1.55, 1));",
      "function main(args) { return len(args); }",
  };
  // Each failure message prints the snippet and every collected error, so the failing case can be
  // told apart from the others in the table.
  for (const char* text : valid) {
    Result r;
    CompileText(text, &r);
    EXPECT_EQ(r.rc, 0) << text << "\n" << r.status.Text();
    EXPECT_TRUE(r.status.errors.empty()) << text << "\n" << r.status.Text();
  }
}

struct InvalidCase {
  const char* text;
  uint32_t line;
  const char* message;  // a part of the first error's message
};

TEST(VantraParser, InvalidSnippetsReportTheirLine) {
  const InvalidCase cases[] = {
      {"var a = 1\nvar b = 2;", 1, "expected ';'"},
      {"var x = ;", 1, "expected an expression"},
      {"print(1 +);", 1, "expected an expression"},
      {"function f() {\n  print(1);\n", 3, "missing '}'"},
      {"if (x\n{ }", 1, "expected ')'"},
      {"var a = 1;\nif (a {\n}", 2, "expected ')'"},
      {"var a = 1;\nif (a\n  print(a);", 2, "expected ')'"},
      {"function f(a, {\n}", 1, "expected a parameter name"},
      {"class C {\n  function \n}", 2, "expected the method's name"},
      {"var s = \"abc;\nprint(s);", 1, "unterminated string"},
      {"var s = \"a\\qb\";", 1, "unknown escape"},
      {"\n\nbreak;", 3, "'break' outside"},
      {"while (1) { }\ncontinue;", 2, "'continue' outside"},
      {"print(nothing);", 1, "'nothing' is not defined"},
      {"\nundefinedFunction(1);", 2, "'undefinedFunction' is not defined"},
      {"function f(a) {}\nf(1, 2);", 2, "takes 1 argument but is given 2"},
      {"print(len());", 1, "'len' takes 1 arguments but is given 0"},
      {"print(substring(\"a\"));", 1, "takes 2 to 3 arguments"},
      {"function s(ref a) {}\nvar x;\ns(x);", 3, "must be passed with 'ref'"},
      {"function s(a) {}\nvar x;\ns(ref x);", 3, "is not a 'ref' parameter"},
      {"function f() {}\nfunction f() {}", 2, "'f' is already defined on line 1"},
      {"var g;\nclass g {}", 2, "already defined"},
      {"print(this);", 1, "'this' is only available"},
      {"var a = new Missing();", 1, "'Missing' is not a class"},
      {"interface I { function m(); }\nclass C : I { }", 2, "does not implement 'm'"},
      {"goto nowhere;", 1, "label 'nowhere' is not defined"},
      {"x: ;\nx: ;", 2, "label 'x' is defined twice"},
      {"var v = 1;\nenum E { A = v }", 2, "constant integer"},
      {"class A : A {}", 1, "inherits from itself"},
      {"class A {}\nclass B : A, A {}", 2, "at most one base class"},
      {"function f() {\n  enum E { A }\n}", 2, "is a '}' missing"},
      {"function f(a) {\n  function a() {}\n}", 2, "'a' is already declared in this block"},
      {"function f() {\n  function g() {}\n  var g = 1;\n}", 3, "'g' is already declared in this block"},
      {"function f() {\n  var g = 1;\n  function g() {}\n}", 3, "'g' is already declared in this block"},
      {"function f() {\n  function g() { return n; }\n  function g() {}\n  var n;\n}", 3, "'g' is already declared"},
      {"function f() {\n  function g(a) {}\n  g(1, 2);\n}", 3, "'g' takes 1 argument but is given 2"},
      {"function f() {\n  function g(a) { return a > 0 ? g(a - 1, 0) : 0; }\n}", 2, "'g' takes 1 argument but is given 2"},
      {"function f() {\n  function g() {}\n  g = 1;\n}", 3, "cannot assign to 'g'"},
      {"function f() {\n  function g() { h = null; }\n  function h() {}\n}", 2, "cannot assign to 'h'"},
      {"function f() {\n  function g() {}\n  function s(ref x) {}\n  s(ref g);\n}", 4, "cannot assign to 'g'"},
      {"function f() {\n  print(n);\n  function g() { return n; }\n  var n = 1;\n}", 2, "'n' is not defined"},
      {"function f() {\n  function g() {}\n}\ng();", 4, "'g' is not defined"},
      {"if (true) {\n  function g() {}\n}", 2, "only allowed at the top level or in a namespace"},
      {"function f() {\n  print(1);\nclass C { }\nprint(new C());", 3, "is a '}' missing"},
      {"function f() {\n  #include \"x.vantra\"\n}", 2, "#include is only allowed"},
      {"1 = 2;", 1, "cannot assign"},
      {"print = 3;", 1, "cannot assign to 'print'"},
      {"var x = print;", 1, "built-in function and can only be called"},
      {"class C {}\nvar y = C;", 2, "is a class, not a value"},
      {"class C { var x; static function s() { return x; } }", 1, "cannot be used in a static method"},
      {"function void v() { return 1; }", 1, "void function cannot return"},
      {"class C { function C() { return 1; } }", 1, "constructor cannot return"},
      {"class C { function C() {} function C() {} }", 1, "two constructors"},
      {"class C { var a; var a; }", 1, "declared twice"},
      {"class B { var a; }\nclass D : B { var a; }", 2, "already declared in a base class"},
      {"switch (1) { print(1); }", 1, "expected 'case' or 'default'"},
      {"try { }", 1, "expected 'catch'"},
      {"try { } finally", 1, "expected 'catch' or 'finally'"},
      {"function f(ref a = 1) {}", 1, "'ref' parameter cannot have a default value"},
      {"function f(...a, b) {}", 1, "must be the last"},
      {"function f(...a = []) {}", 1, "'...' parameter cannot have a default value"},
      {"function f(...ref a) {}", 1, "takes neither 'ref' nor a type"},
      {"function f(a) {}\nf(1, 2);\nfunction g(a, ...b) {}\ng(1, 2, 3);", 2, "takes 1 argument but is given 2"},
      {"function f(a = ) {}", 1, "expected an expression"},
      {"class C { operator ~ (x) { } }", 1, "a unary operator takes no parameter"},
      {"class C { operator > () { } }", 1, "takes exactly one parameter"},
      {"class C { operator ! () { } }", 1, "expected an operator"},
      {"try { } catch { } finally print(1);", 1, "expected ';'"},
      {"function f() {\n  try {\n    goto out;\n  } finally { }\n  out: ;\n}\nf();", 3, "'goto' cannot be used inside a 'try'"},
      {"var a = fiber 3;", 1, "must be followed by a call"},
      {"var a = new N.C();\nnamespace N { }", 1, "not a class"},
      {"super.f();", 1, "base class has no method"},
      {"class A { function A() { super(); } }", 1, "'super(...)' can only be called"},
      {"var a = 0x;", 1, "hexadecimal"},
      {"var b = 99999999999999999999;", 1, "too large"},
      {"else print(1);", 1, "'else' without 'if'"},
      {"}", 1, "unexpected '}'"},
      {"var a = (((1);", 1, "expected ')'"},
      {"var m = {\"a\" 1};", 1, "expected ':'"},
      {"print(1)\nprint(2);", 1, "expected ';'"},
  };
  // Each invalid snippet must fail with kCompileErrors and produce no bytes. Its first error must
  // stand on the expected line, in the default file /t/main.vantra, with the same code as the
  // result. Errors after the first are not checked here.
  for (const InvalidCase& c : cases) {
    Result r;
    CompileText(c.text, &r);
    EXPECT_EQ(r.rc, vantra::kCompileErrors) << c.text;
    EXPECT_TRUE(r.bytes.empty()) << c.text;
    // ASSERT ends the whole test at the first case that reports nothing, because errors[0] would
    // otherwise be read from an empty vector.
    ASSERT_FALSE(r.status.errors.empty()) << c.text;
    const ReportedError& e = r.status.errors[0];
    EXPECT_EQ(e.line, c.line) << c.text << "\n" << r.status.Text();
    EXPECT_NE(e.message.find(c.message), std::string::npos) << c.text << "\n" << r.status.Text();
    EXPECT_EQ(e.file, "/t/main.vantra");
    EXPECT_EQ(e.code, vantra::kCompileErrors);
  }
}

// Function bodies are parsed when they are generated; their errors keep their lines, in scripts
// and pages, with any line ends, and come out in source order with the other errors.
TEST(VantraParser, ErrorsInsideBodiesKeepTheirLines) {
  // name is the path the text is stored and compiled under; lines lists the line of every error,
  // in the order they are reported.
  struct BodyCase {
    const char* name;
    const char* text;
    std::vector<uint32_t> lines;
  };
  const BodyCase cases[] = {
      {"/t/a.vantra", "var a;\n\nfunction f() {\n  var b = 1;\n  print(b +);\n}\nprint(missing);\n", {5, 7}},
      {"/t/b.vantra", "class C {\r\n  function m() {\r\n\r\n    return nothing;\r\n  }\r\n}\r\nvar x = ;\r\n", {4, 7}},
      {"/t/c.asp", "<%@ Language=\"VantraScript\" %>\r\n<p>\r\n<% function f() { %>\r\ntext\r\n<% y = ; } %>\r\n<%= undefinedThing %>", {5, 5, 6}},
      {"/t/d.vantra", "function f() {\n  var s = \"open\n}\nfunction g() { return 1 }\n", {2, 2, 4}},
  };
  // Compile is used with a loader instead of CompileText so that each case keeps its own file
  // name, including the .asp page.
  for (const BodyCase& c : cases) {
    MemoryLoader loader;
    loader.Add(c.name, c.text);
    Result r;
    Compile(loader, c.name, &r);
    EXPECT_EQ(r.rc, vantra::kCompileErrors) << c.name;
    std::vector<uint32_t> lines;
    // The whole list is compared, so a missing error, an extra error or a change of order each
    // fails the case.
    for (const auto& e : r.status.errors) lines.push_back(e.line);
    EXPECT_EQ(lines, c.lines) << c.name << "\n" << r.status.Text();
  }
}

// One error does not hide the next: the parser recovers at the following statement.
TEST(VantraParser, ReportsSeveralErrorsAndKeepsGoing) {
  Result r;
  CompileText("var a = ;\nvar b = 1;\nprint(b +);\nfunction f() { return missing; }\nf(1);\n", &r);
  EXPECT_EQ(r.rc, vantra::kCompileErrors);
  std::vector<uint32_t> lines;
  for (const auto& e : r.status.errors) lines.push_back(e.line);
  EXPECT_EQ(lines, (std::vector<uint32_t>{1, 3, 4, 5})) << r.status.Text();
}

// The IDE shows the first error only, so errors come in program order: an included file's
// errors stand where its include stands, before the lines below the include.
TEST(VantraParser, ErrorsOfIncludedFilesComeWhereTheIncludeStands) {
  // main includes lib/a.vantra relative to /t/. That file includes ../c.vantra, which ResolvePath
  // folds to /t/c.vantra. b.vantra resolves against main's directory.
  MemoryLoader loader;
  loader.Add("/t/main.vantra",
             "print(aboveInclude);\n#include \"lib/a.vantra\"\nprint(belowInclude);\n#include \"b.vantra\"\n");
  loader.Add("/t/lib/a.vantra", "\n\n\nprint(inA);\n#include \"../c.vantra\"\nvar broken = ;\n");
  loader.Add("/t/c.vantra", "print(inC);\n");
  loader.Add("/t/b.vantra", "print(inB);\n");
  Result r;
  Compile(loader, "/t/main.vantra", &r);
  EXPECT_EQ(r.rc, vantra::kCompileErrors);
  std::vector<std::string> order;
  for (const auto& e : r.status.errors) order.push_back(e.file + ":" + std::to_string(e.line));
  EXPECT_EQ(order, (std::vector<std::string>{"/t/main.vantra:1", "/t/lib/a.vantra:4", "/t/c.vantra:1",
                                             "/t/lib/a.vantra:6", "/t/main.vantra:3", "/t/b.vantra:1"}))
      << r.status.Text();
}

// Fifty undefined names, one per line, compiled with maxErrors 5: exactly five errors must come
// back, not fifty and not fewer.
TEST(VantraParser, StopsAfterTheAskedNumberOfErrors) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "print(missing" + std::to_string(i) + ");\n";
  MemoryLoader loader;
  loader.Add("/t/m.vantra", text);
  Result r;
  Compile(loader, "/t/m.vantra", &r, 5);
  EXPECT_EQ(r.rc, vantra::kCompileErrors);
  EXPECT_EQ(r.status.errors.size(), 5u);
}

// Inputs that would need deep recursion or endless reporting are refused with an error.
TEST(VantraParser, LimitsGiveErrorsNotCrashes) {
  std::string chain = "var x = 1";
  for (int i = 0; i < 600; ++i) chain += " + 1";
  std::string parens = "var y = " + std::string(300, '(') + "1" + std::string(300, ')') + ";";
  std::string assigns = "var z;\n";
  for (int i = 0; i < 1000; ++i) assigns += "z = ";
  assigns += "1;";
  std::string calls = "function f() { return f; }\nf";
  for (int i = 0; i < 600; ++i) calls += "()";
  std::string blocks = std::string(300, '{') + std::string(300, '}');
  struct Limit {
    std::string text;
    uint32_t line;
    const char* message;
  };
  // Each shape must fail with its first error on the given line and with the given words, instead
  // of overflowing the stack.
  const Limit limits[] = {
      {chain + ";", 1, "expression too long"},
      {parens, 1, "nested too deeply"},
      {assigns, 2, "nested too deeply"},
      {calls + ";", 2, "expression too long"},
      {blocks, 1, "nested too deeply"},
  };
  for (const Limit& l : limits) {
    Result r;
    CompileText(l.text, &r);
    // ASSERT stops the test, because errors[0] is read just below.
    ASSERT_EQ(r.rc, vantra::kCompileErrors) << l.message;
    ASSERT_FALSE(r.status.errors.empty()) << l.message;
    EXPECT_EQ(r.status.errors[0].line, l.line) << l.message;
    EXPECT_NE(r.status.errors[0].message.find(l.message), std::string::npos) << r.status.Text();
  }
  // A long run of bad characters is reported up to the limit of errors, without recursion.
  Result junk;
  // 200000 '@' characters give exactly 100 errors, the default maxErrors that CompileText passes
  // through Compile, so the lexer must stop at the limit instead of reporting every character.
  CompileText(std::string(200000, '@'), &junk);
  EXPECT_EQ(junk.rc, vantra::kCompileErrors);
  EXPECT_EQ(junk.status.errors.size(), 100u);
  // Within the limits, the same shapes compile.
  Result fine;
  CompileText("var x = 1" + std::string(" + 1") + std::string(";\nvar y = ") + std::string(60, '(') + "1" + std::string(60, ')') + ";", &fine);
  EXPECT_EQ(fine.rc, 0) << fine.status.Text();
}

// Half-typed code: every prefix of a real program gives errors or compiles, never a crash or a
// hang, and a missing piece is reported at or before the end of the text.
TEST(VantraParser, EveryPrefixOfAProgramIsHandled) {
  // The program has 18 lines ending in a newline. It uses an include, a namespace with an enum,
  // and a class that implements an interface declared below it. It also has a property, an
  // operator, a fiber, goto and a switch over typeof.
  const std::string program =
      "#include \"lib.vantra\"\n"
      "namespace Geo { enum Axis { X, Y = 2 } function d(a, b) { return abs(a - b); } }\n"
      "class CShape : IShape {\n"
      "  var name = \"s\"; static var count = 0;\n"
      "  function CShape(n) { name = n; count++; }\n"
      "  virtual function area() { return 0; }\n"
      "  property Name { get { return name; } set { name = value; } }\n"
      "  operator + (o) { return area() + o.area(); }\n"
      "}\n"
      "interface IShape { function area(); }\n"
      "function main(args) {\n"
      "  var s = new CShape(\"a\"), list = [1, 2.5, \"x\\n\", {k: [true, null]}];\n"
      "  for (var i = 0; i < len(list); i++) { if (i % 2 == 0) continue; println(list[i]); }\n"
      "  for (var v : list) switch (typeof(v)) { case VXType.Int: print(v); break; default: ; }\n"
      "  try { throw s.Name + string(Geo.Axis.Y); } catch (e) { println(e); }\n"
      "  var f = function (x) { return x * 2; }; var fb = fiber f(2); again: if (!wait(fb)) goto again;\n"
      "  do { s.Name = \"b\"; } while (false); return s + s;\n"
      "}\n";
  // The whole program must compile first, so that any error in a prefix comes from the cut and not
  // from the program itself.
  MemoryLoader full;
  full.Add("/t/lib.vantra", "function helper() { return 1; }\n");
  full.Add("/t/m.vantra", program);
  Result whole;
  Compile(full, "/t/m.vantra", &whole);
  ASSERT_EQ(whole.rc, 0) << whole.status.Text();
  uint32_t lastLine = 19;
  // n runs from 0 to size - 1, so the empty text and every proper prefix are compiled once each,
  // each with a fresh loader.
  for (size_t n = 0; n < program.size(); ++n) {
    MemoryLoader loader;
    loader.Add("/t/lib.vantra", "function helper() { return 1; }\n");
    loader.Add("/t/m.vantra", program.substr(0, n));
    Result r;
    Compile(loader, "/t/m.vantra", &r);
    // Some prefixes are complete programs, such as the empty text or one that ends after a closed
    // declaration, and compile.
    if (r.rc == 0) continue;
    // A prefix that cuts the include's path names a file that does not exist.
    if (r.rc == static_cast<int32_t>(0x80070002)) continue;
    ASSERT_EQ(r.rc, vantra::kCompileErrors) << n;
    ASSERT_FALSE(r.status.errors.empty()) << n;
    for (const auto& e : r.status.errors) EXPECT_LE(e.line, lastLine) << n;
  }
}

}  // namespace
