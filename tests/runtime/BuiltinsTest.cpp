// Every built-in with a plain result, called on the machine with a table of arguments.
#include <gtest/gtest.h>

#include "BuiltinTable.h"
#include "ValueMethods.h"
#include "VmTestSupport.h"

namespace vantra {
namespace {

// Searches kBuiltins linearly by exact name and returns the index that CallBuiltin takes, or -1
// when no entry matches.
int Id(const char16_t* name) {
  for (unsigned i = 0; i < kBuiltinCount; ++i)
    if (std::u16string(kBuiltins[i].name) == name) return int(i);
  return -1;
}

// Arguments: "i:7" Int, "d:1.5" Double, "m:2.5" Money, "s:text" String, "b:1" Bool, "n" null,
// "a:x|y|z" an Array of Strings, "ai:1|2" an Array of Ints, "k:a=1|b=2" a Map of String to Int.
Value Arg(CVm& vm, const std::string& spec) {
  // Everything after the first colon is the body, so a body may contain further colons ("s:a:b"
  // gives "a:b"); a bare tag such as "n" gets an empty body.
  std::string body = spec.find(':') != std::string::npos ? spec.substr(spec.find(':') + 1) : "";
  // With no colon, substr(0, npos) keeps the whole spec as the tag.
  std::string tag = spec.substr(0, spec.find(':'));
  // Splits the body at '|'. An empty body gives no parts, so "ai:" is an empty array. A trailing
  // bar adds an empty last piece: for "x|", pos becomes 2, which equals body.size(), so the loop
  // runs once more and pushes "".
  auto parts = [&]() {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= body.size() && !body.empty()) {
      size_t bar = body.find('|', pos);
      if (bar == std::string::npos) bar = body.size();
      out.push_back(body.substr(pos, bar - pos));
      pos = bar + 1;
    }
    return out;
  };
  // std::stoll throws on a body that is not a number, and the test fails with that C++ exception
  // rather than with a built-in's throw.
  if (tag == "i") return Value::Int(std::stoll(body));
  if (tag == "d") return Value::Double(std::stod(body));
  // The body is widened and parsed into the integer that Value::Money holds; such values print
  // with two decimals, as the abs case "m:-2.5" giving "2.50" shows.
  if (tag == "m") { int64_t m; ParseMoney(Widen(body.c_str()), &m); return Value::Money(m); }
  // The len case expects "h\xe9llo" to count as five characters once it has passed through Widen.
  if (tag == "s") return vm.Str(Widen(body.c_str()));
  // Only the body "1" is true; "b:0", "b:true" and an empty body are all false.
  if (tag == "b") return Value::Bool(body == "1");
  // "a" makes String items and "ai" makes Int items; both give an empty array for an empty body.
  if (tag == "a" || tag == "ai") {
    GcArray* arr = vm.NewArray();
    for (auto& p : parts()) arr->items.push_back(tag == "a" ? vm.Str(Widen(p.c_str())) : Value::Int(std::stoll(p)));
    return Value::Object(VK_ARRAY, arr);
  }
  // Keys are strings and values are ints, so each part needs an '='. Insert returns the key's
  // value slot, so a repeated key keeps its last value, as CloneIsDeepAndDictionarySharesKeys
  // relies on.
  if (tag == "k") {
    GcMap* map = vm.NewMap();
    for (auto& p : parts()) {
      size_t eq = p.find('=');
      *map->Insert(vm.Str(Widen(p.substr(0, eq).c_str()))) = Value::Int(std::stoll(p.substr(eq + 1)));
    }
    return Value::Object(VK_MAP, map);
  }
  // Any other tag, including "n", gives the default Value, which the cases print as null.
  return Value();
}

// expected: the string form of the result, or "!message" for a throw.
void ExpectOutcome(TBareVm& bare, int st, const Value& result, const std::string& expected) {
  // A leading '!' selects the throw branch: the status must be ST_THROW and the rest of the string
  // must equal the thrown message. An empty expected string, as for substring past the end, takes
  // the success branch.
  if (!expected.empty() && expected[0] == '!') {
    ASSERT_EQ(ST_THROW, st);
    EXPECT_EQ(expected.substr(1), bare.ExceptionText());
  } else {
    // An unexpected throw prints its message; on success the result is compared through Text, the
    // same string form the cases are written in.
    ASSERT_EQ(ST_OK, st) << bare.ExceptionText();
    EXPECT_EQ(expected, bare.Text(result));
  }
}

// One call: a built-in looked up by name, its argument specs in Arg's format, and the expected
// outcome in ExpectOutcome's format.
struct BuiltinCase {
  const char16_t* name;
  std::vector<std::string> args;
  const char* expected;  // string form of the result, or "!message" for a throw
};

class BuiltinTest : public ::testing::TestWithParam<BuiltinCase> {};

// Each case builds a fresh TBareVm, so no state, such as the random seed, carries over from one
// case to the next.
TEST_P(BuiltinTest, Result) {
  const BuiltinCase& c = GetParam();
  // A name missing from kBuiltins stops the case here, before the index is cast to unsigned.
  int id = Id(c.name);
  ASSERT_GE(id, 0);
  TBareVm bare;
  std::vector<Value> args;
  // Arguments are made on the machine that runs the call, because strings, arrays and maps are
  // allocated by bare.vm.
  for (auto& s : c.args) args.push_back(Arg(bare.vm, s));
  Value result;
  int st = bare.vm.CallBuiltin(unsigned(id), args.data(), unsigned(args.size()), &result);
  ExpectOutcome(bare, st, result, c.expected);
}

// Positions are zero-based and -1 means not found: strchr of "n" in "banana" is 2 and strrchr is
// 4. Some bounds are clamped, and substring from 5 of "abc" is empty while from -5 for 2 gives
// "ab". Negative counts throw instead. hex pads to the requested digits even past sixteen, and
// lcase folds only A to Z.
INSTANTIATE_TEST_SUITE_P(Strings, BuiltinTest, ::testing::Values(
    BuiltinCase{u"len", {"s:h\xe9llo"}, "5"},
    BuiltinCase{u"len", {"ai:1|2|3"}, "3"},
    BuiltinCase{u"len", {"k:a=1|b=2"}, "2"},
    BuiltinCase{u"len", {"n"}, "0"},
    BuiltinCase{u"len", {"i:5"}, "!len: int has no length"},
    BuiltinCase{u"asc", {"s:A"}, "65"},
    BuiltinCase{u"chr", {"i:66"}, "B"},
    BuiltinCase{u"chr", {"i:-1"}, "!chr: code out of range"},
    BuiltinCase{u"trim", {"s:  a b \t"}, "a b"},
    BuiltinCase{u"substring", {"s:abcdef", "i:2"}, "cdef"},
    BuiltinCase{u"substring", {"s:abcdef", "i:2", "i:3"}, "cde"},
    BuiltinCase{u"substring", {"s:abc", "i:5", "i:3"}, ""},
    BuiltinCase{u"substring", {"ai:1", "i:0"}, "!substring: argument 1 is array, not a string"},
    BuiltinCase{u"strchr", {"s:banana", "s:n"}, "2"},
    BuiltinCase{u"strrchr", {"s:banana", "s:n"}, "4"},
    BuiltinCase{u"strchr", {"s:banana", "s:z"}, "-1"},
    BuiltinCase{u"hex", {"i:255"}, "FF"},
    BuiltinCase{u"hex", {"i:255", "i:4"}, "00FF"},
    BuiltinCase{u"hex", {"i:-1"}, "FFFFFFFFFFFFFFFF"},
    BuiltinCase{u"hex", {"i:255", "i:20"}, "000000000000000000FF"},
    BuiltinCase{u"hex", {"i:-1", "i:18"}, "00FFFFFFFFFFFFFFFF"},
    BuiltinCase{u"hex", {"i:1", "i:100000"}, "!hex: digit count out of range"},
    BuiltinCase{u"instr", {"s:abc", "s:", "i:10"}, "10"},
    BuiltinCase{u"instr", {"s:abc", "s:c", "i:10"}, "-1"},
    BuiltinCase{u"scan", {"s:.5"}, "[0.5]"},
    BuiltinCase{u"scan", {"s:x-.25y 3. 4 -7"}, "[-0.25,3,4,-7]"},
    BuiltinCase{u"lcase", {"s:AbC"}, "abc"},
    BuiltinCase{u"ucase", {"s:abc"}, "ABC"},
    BuiltinCase{u"instr", {"s:abcabc", "s:c"}, "2"},
    BuiltinCase{u"instr", {"s:abcabc", "s:c", "i:3"}, "5"},
    BuiltinCase{u"instri", {"s:abcABC", "s:Cab"}, "2"},
    BuiltinCase{u"instrrev", {"s:abcabc", "s:b"}, "4"},
    BuiltinCase{u"instrrev", {"s:abcabc", "s:b", "i:3"}, "1"},
    BuiltinCase{u"instrrevi", {"s:aBcabc", "s:B", "i:3"}, "1"},
    BuiltinCase{u"strcmpi", {"s:ABC", "s:abc"}, "0"},
    BuiltinCase{u"strcmp", {"s:ABC", "s:abc"}, "-1"},
    BuiltinCase{u"strcmp", {"s:b", "s:a"}, "1"},
    BuiltinCase{u"strcmpn", {"s:abcd", "s:abzz", "i:2"}, "0"},
    BuiltinCase{u"strcmpni", {"s:ABcd", "s:abzz", "i:3"}, "-1"},
    BuiltinCase{u"strrcmp", {"s:file.txt", "s:.txt"}, "1"},
    BuiltinCase{u"strrcmp", {"s:a.txt", "s:b.txt"}, "-1"},
    BuiltinCase{u"strrcmp", {"s:ab", "s:ab"}, "0"},
    BuiltinCase{u"strrcmpi", {"s:X.TXT", "s:x.txt"}, "0"},
    BuiltinCase{u"replace", {"s:a-b-c", "s:-", "s:+"}, "a+b+c"},
    BuiltinCase{u"replacei", {"s:aXbxc", "s:x", "s:_"}, "a_b_c"},
    BuiltinCase{u"split", {"s:a,b,,c", "s:,"}, "[\"a\",\"b\",\"\",\"c\"]"},
    BuiltinCase{u"split", {"s:ab", "s:"}, "[\"a\",\"b\"]"},
    BuiltinCase{u"space", {"i:3"}, "   "},
    BuiltinCase{u"left", {"s:abcdef", "i:2"}, "ab"},
    BuiltinCase{u"right", {"s:abcdef", "i:2"}, "ef"},
    BuiltinCase{u"right", {"s:ab", "i:9"}, "ab"},
    BuiltinCase{u"extract", {"s:<b>bold</b>", "s:<b>", "s:</b>"}, "bold"},
    BuiltinCase{u"extracti", {"s:<B>bold</b>", "s:<b>", "s:</B>"}, "bold"},
    BuiltinCase{u"extract", {"s:abc", "s:x", "s:c"}, ""},
    BuiltinCase{u"utoa", {"i:255", "i:2"}, "11111111"},
    BuiltinCase{u"utoa", {"i:-1"}, "18446744073709551615"},
    BuiltinCase{u"atou", {"s:ff", "i:16"}, "255"},
    BuiltinCase{u"atou", {"s:12abc"}, "!atou: not a number"},
    BuiltinCase{u"atou", {"s:0x1f", "i:16"}, "31"},
    BuiltinCase{u"base64", {"s:hello"}, "aGVsbG8="},
    BuiltinCase{u"base64", {"s:\xe9"}, "w6k="},  // U+00E9 as UTF-8
    BuiltinCase{u"base64url", {"s:\xff\xfe?"}, "w7_Dvj8"},
    BuiltinCase{u"strins", {"s:abef", "i:2", "s:cd"}, "abcdef"},
    BuiltinCase{u"strtok", {"s: a, b;;c ", "s: ,;"}, "[\"a\",\"b\",\"c\"]"},
    BuiltinCase{u"splitlines", {"s:a\r\nb\nc\rd"}, "[\"a\",\"b\",\"c\",\"d\"]"},
    BuiltinCase{u"scan", {"s: 42 "}, "[42]"},
    BuiltinCase{u"scan", {"s:a-3 b4.5e1, 7-2"}, "[-3,45,7,-2]"},
    BuiltinCase{u"scan", {"s:x"}, "[]"},
    BuiltinCase{u"asc", {"s:"}, "!asc: empty string"},
    BuiltinCase{u"chr", {"i:65536"}, "!chr: code out of range"},
    BuiltinCase{u"substring", {"s:abc", "i:0", "i:-1"}, "!substring: negative length"},
    BuiltinCase{u"substring", {"s:abc", "i:-5", "i:2"}, "ab"},
    BuiltinCase{u"left", {"s:abc", "i:-1"}, "!left: negative count"},
    BuiltinCase{u"replace", {"s:abc", "s:", "s:x"}, "!replace: empty search text"},
    BuiltinCase{u"strins", {"s:abc", "i:4", "s:x"}, "!strins: position out of range"},
    BuiltinCase{u"space", {"i:-1"}, "!space: negative count"},
    BuiltinCase{u"instr", {"s:abc", "s:", "i:2"}, "2"},
    BuiltinCase{u"trim", {"s:\x0b x \x0b"}, "\x0b x \x0b"},
    BuiltinCase{u"lcase", {"s:\xc9" "A"}, "\xc3\x89" "a"},  // only A-Z fold
    BuiltinCase{u"split", {"s:", "s:,"}, "[\"\"]"}));

// Integer pow stays Int while the result fits in 64 bits. 10^18 prints as an integer, while 10^19
// and 2^63 become doubles, and (-2)^63 is exactly the lowest int64, so it stays Int. Negative
// exponents give doubles such as 0.5. round takes halves away from zero (2.5 to 3, -2.5 to -3),
// and sum concatenates once it meets a string (1 and "x" give "1x").
INSTANTIATE_TEST_SUITE_P(Numbers, BuiltinTest, ::testing::Values(
    BuiltinCase{u"sqrt", {"i:16"}, "4"},
    BuiltinCase{u"sqrt", {"s:x"}, "!sqrt: argument 1 is string, not a number"},
    BuiltinCase{u"log", {"d:1"}, "0"},
    BuiltinCase{u"log10", {"i:1000"}, "3"},
    BuiltinCase{u"exp", {"i:0"}, "1"},
    BuiltinCase{u"abs", {"i:-5"}, "5"},
    BuiltinCase{u"abs", {"m:-2.5"}, "2.50"},
    BuiltinCase{u"abs", {"d:-0.5"}, "0.5"},
    BuiltinCase{u"sin", {"i:0"}, "0"},
    BuiltinCase{u"cos", {"i:0"}, "1"},
    BuiltinCase{u"tan", {"i:0"}, "0"},
    BuiltinCase{u"hyp", {"i:3", "i:4"}, "5"},
    BuiltinCase{u"modf", {"d:3.25"}, "[3,0.25]"},
    BuiltinCase{u"sigmoid", {"i:0"}, "0.5"},
    BuiltinCase{u"sinh", {"i:0"}, "0"},
    BuiltinCase{u"cosh", {"i:0"}, "1"},
    BuiltinCase{u"tanh", {"i:0"}, "0"},
    BuiltinCase{u"rad", {"i:180"}, "3.141592653589793"},
    BuiltinCase{u"deg", {"d:3.141592653589793"}, "180"},
    BuiltinCase{u"asin", {"i:1"}, "1.5707963267948966"},
    BuiltinCase{u"acos", {"i:1"}, "0"},
    BuiltinCase{u"atan", {"i:1"}, "0.7853981633974483"},
    BuiltinCase{u"atan", {"i:1", "i:-1"}, "2.356194490192345"},
    BuiltinCase{u"nsn", {}, "nan"},
    BuiltinCase{u"inf", {}, "inf"},
    BuiltinCase{u"ramp", {"i:-3"}, "0"},
    BuiltinCase{u"ramp", {"d:2.5"}, "2.5"},
    BuiltinCase{u"round", {"d:2.5"}, "3"},
    BuiltinCase{u"round", {"d:-2.5"}, "-3"},
    BuiltinCase{u"round", {"d:1.23456", "i:2"}, "1.23"},
    BuiltinCase{u"round", {"m:1.2350", "i:2"}, "1.24"},
    BuiltinCase{u"ceil", {"d:1.2"}, "2"},
    BuiltinCase{u"floor", {"d:-1.2"}, "-2"},
    BuiltinCase{u"sum", {"i:1", "d:2.5", "ai:3|4"}, "10.5"},
    BuiltinCase{u"sum", {"m:1.10", "m:2.20"}, "3.30"},
    BuiltinCase{u"sum", {"i:1", "s:x"}, "1x"},
    BuiltinCase{u"sum", {"ai:"}, "0"},
    BuiltinCase{u"max", {"i:1", "s:x"}, "!max: cannot compare int with string"},
    BuiltinCase{u"ramp", {"m:-1"}, "0.00"},
    BuiltinCase{u"modf", {"d:-2.5"}, "[-2,-0.5]"},
    BuiltinCase{u"min", {"i:3", "ai:1|7", "d:2"}, "1"},
    BuiltinCase{u"max", {"i:3", "ai:1|7", "d:2"}, "7"},
    BuiltinCase{u"max", {"a:pear|apple"}, "pear"},
    BuiltinCase{u"dice", {"i:1", "i:5"}, "5"},
    BuiltinCase{u"dice", {"i:0"}, "!dice: invalid dice"},
    BuiltinCase{u"rand", {"i:0"}, "!rand: the range must be positive"},
    BuiltinCase{u"pow", {"i:2", "i:10"}, "1024"},
    BuiltinCase{u"pow", {"i:-2", "i:3"}, "-8"},
    BuiltinCase{u"pow", {"i:10", "i:18"}, "1000000000000000000"},
    BuiltinCase{u"pow", {"i:10", "i:19"}, "1e+19"},
    BuiltinCase{u"pow", {"i:2", "i:63"}, "9.223372036854776e+18"},
    BuiltinCase{u"pow", {"i:-2", "i:63"}, "-9223372036854775808"},
    BuiltinCase{u"pow", {"i:-2", "i:64"}, "1.8446744073709552e+19"},
    BuiltinCase{u"pow", {"i:2", "i:-1"}, "0.5"},
    BuiltinCase{u"pow", {"i:10", "i:-2"}, "0.01"},
    BuiltinCase{u"pow", {"i:0", "i:-1"}, "inf"},
    BuiltinCase{u"pow", {"i:0", "i:0"}, "1"},
    BuiltinCase{u"pow", {"d:9", "d:0.5"}, "3"},
    BuiltinCase{u"pow", {"m:1.5", "i:2"}, "2.25"},
    BuiltinCase{u"pow", {"s:x", "i:2"}, "!pow: argument 1 is string, not a number"}));

// Directives follow printf flags, width and precision, and each value is converted to its
// directive: 2.9 under %d prints 2, and money 2.26 under %.1f prints 2.3. Values and directives
// must pair one to one, and a width or precision of 5000 is rejected.
INSTANTIATE_TEST_SUITE_P(Format, BuiltinTest, ::testing::Values(
    BuiltinCase{u"format", {"s:%5.2f|%-4s|%03d", "d:3.14159", "s:ab", "i:7"}, " 3.14|ab  |007"},
    BuiltinCase{u"format", {"s:%x %X %d %i", "i:255", "i:255", "i:-3", "i:4"}, "ff FF -3 4"},
    BuiltinCase{u"format", {"s:%x", "i:-1"}, "ffffffffffffffff"},
    BuiltinCase{u"format", {"s:%+d|% d|%-5d|", "i:5", "i:5", "i:5"}, "+5| 5|5    |"},
    BuiltinCase{u"format", {"s:%.3s|%5s|%s", "s:abcdef", "s:xy", "ai:1|2"}, "abc|   xy|[1,2]"},
    BuiltinCase{u"format", {"s:%e %g %.1f", "d:12345.678", "d:0.0001", "m:2.26"}, "1.234568e+04 0.0001 2.3"},
    BuiltinCase{u"format", {"s:%d %d %f", "d:2.9", "m:7.5", "i:1"}, "2 7 1.000000"},
    BuiltinCase{u"format", {"s:100%% sure"}, "100% sure"},
    BuiltinCase{u"format", {"s:%d", "s:x"}, "!format: %d needs a number, not string"},
    BuiltinCase{u"format", {"s:%q", "i:1"}, "!format: unknown directive '%q'"},
    BuiltinCase{u"format", {"s:%d"}, "!format: more directives than values"},
    BuiltinCase{u"format", {"s:%d", "i:1", "i:2"}, "!format: more values than directives"},
    BuiltinCase{u"format", {"s:%5000d", "i:1"}, "!format: width out of range"},
    BuiltinCase{u"format", {"s:%.5000f", "i:1"}, "!format: precision out of range"},
    BuiltinCase{u"format", {"s:%d", "d:1e300"}, "!format: %d: the number is out of range"},
    BuiltinCase{u"format", {"s:50%"}, "!format: the text ends inside a directive"}));

// A host that gives no environment, files or folders: the built-ins say so.
INSTANTIATE_TEST_SUITE_P(Process, BuiltinTest, ::testing::Values(
    BuiltinCase{u"getenv", {"s:PATH"}, "null"},
    BuiltinCase{u"getenv", {"s:"}, "!getenv: empty name"},
    BuiltinCase{u"deletefile", {"s:x.txt"}, "!deletefile: cannot delete x.txt"},
    BuiltinCase{u"listdir", {"s:folder"}, "!listdir: cannot read the folder folder"},
    BuiltinCase{u"listdir", {"s:"}, "!listdir: empty path"}));

// typeof returns a numeric kind, 4 for money and 7 for a map. The JSON helpers work on the
// machine's own maps and arrays, while JSONParse and fetch throw as unavailable. JSONSetValue on
// an array with index 7 changes the last element instead of growing the array.
INSTANTIATE_TEST_SUITE_P(Values, BuiltinTest, ::testing::Values(
    BuiltinCase{u"isempty", {"s:"}, "true"},
    BuiltinCase{u"isempty", {"a:"}, "true"},
    BuiltinCase{u"isempty", {"i:0"}, "false"},
    BuiltinCase{u"isempty", {"n"}, "true"},
    BuiltinCase{u"propbag", {}, "{}"},
    BuiltinCase{u"stringlist", {"i:1", "d:1.5", "n"}, "[\"1\",\"1.5\",\"null\"]"},
    BuiltinCase{u"join", {"ai:1|2|3", "s:-"}, "1-2-3"},
    BuiltinCase{u"join", {"a:a|b"}, "ab"},
    BuiltinCase{u"join", {"s:x"}, "!join: the first argument must be an array"},
    BuiltinCase{u"mapfind", {"k:a=1|b=2", "i:2"}, "b"},
    BuiltinCase{u"mapfind", {"k:a=1", "i:9"}, "null"},
    BuiltinCase{u"typeof", {"m:1"}, "4"},
    BuiltinCase{u"typeof", {"k:"}, "7"},
    BuiltinCase{u"reduce", {"ai:", "n"}, "!reduce: the second argument must be a function"},
    BuiltinCase{u"fetch", {"s:http://x"}, "!fetch: not available in this engine"},
    BuiltinCase{u"JSONParse", {"s:{}"}, "!JSONParse: JSON is not available in this engine"},
    BuiltinCase{u"JSONCreateObject", {}, "{}"},
    BuiltinCase{u"JSONCreateArray", {}, "[]"},
    BuiltinCase{u"JSONGetValue", {"k:a=1", "s:a"}, "1"},
    BuiltinCase{u"JSONGetValue", {"k:a=1", "s:b", "s:none"}, "none"},
    BuiltinCase{u"JSONGetValue", {"ai:5|6", "i:1"}, "6"},
    BuiltinCase{u"JSONGetObject", {"k:a=1", "s:a"}, "null"},
    BuiltinCase{u"JSONSetValue", {"k:a=1", "s:b", "i:2"}, "{\"a\":1,\"b\":2}"},
    BuiltinCase{u"JSONSetValue", {"ai:5", "i:7", "i:2"}, "[5,2]"},
    BuiltinCase{u"JSONSetValue", {"s:x", "i:7", "i:2"}, "!JSONSetValue: the first argument must be a map, or an array with an int key"},
    BuiltinCase{u"JSONRemoveValue", {"k:a=1", "s:a"}, "true"},
    BuiltinCase{u"JSONRemoveValue", {"k:a=1", "s:b"}, "false"},
    BuiltinCase{u"JSONMergeObject", {"k:a=1|b=2", "k:b=3|c=4"}, "{\"a\":1,\"b\":3,\"c\":4}"},
    BuiltinCase{u"JSONAddFromObject", {"k:a=1", "k:b=3|c=4", "a:c|z"}, "{\"a\":1,\"c\":4}"},
    BuiltinCase{u"JSONFindArrayString", {"a:x|y", "s:y"}, "1"},
    BuiltinCase{u"JSONFindArrayString", {"a:x|y", "s:z"}, "-1"},
    BuiltinCase{u"JSONClone", {"k:a=1"}, "{\"a\":1}"},
    BuiltinCase{u"JSONFormat", {"s:a\"b"}, "\"a\\\"b\""},
    BuiltinCase{u"JSONFormat", {"k:a=1|b=2", "i:2"}, "{\n  \"a\": 1,\n  \"b\": 2\n}"},
    BuiltinCase{u"JSONFormat", {"ai:", "i:2"}, "[]"}));

// Methods of arrays and maps: the result (or "!message"), and the receiver afterwards.
struct MethodCase {
  // Receiver spec in Arg's format; the method is called on the value it builds.
  const char* self;
  const char* name;
  std::vector<std::string> args;
  const char* expected;
  // The receiver's string form after the call. Every failing case here expects it unchanged, and
  // push, pop, insert, removeAt and sort expect it changed in place.
  const char* selfAfter;
};

class ValueMethodTest : public ::testing::TestWithParam<MethodCase> {};

// Each case builds a fresh TBareVm, then the receiver and the arguments on it.
TEST_P(ValueMethodTest, ResultAndReceiver) {
  const MethodCase& c = GetParam();
  TBareVm bare;
  Value self = Arg(bare.vm, c.self);
  std::vector<Value> args;
  for (auto& s : c.args) args.push_back(Arg(bare.vm, s));
  Value result;
  bool known = false;
  // Methods are looked up by name on the receiver's kind; known says whether the name was found.
  int st = CallValueMethod(bare.vm, self, Widen(c.name), args.data(), unsigned(args.size()), &result, &known);
  ASSERT_TRUE(known) << c.name;
  ExpectOutcome(bare, st, result, c.expected);
  // self is the very object the method worked on, so in-place changes show here.
  EXPECT_EQ(c.selfAfter, bare.Text(self));
}

// slice counts negative bounds from the end and clamps the rest: slice(-2) of [1,2,3,4] is [3,4],
// a start after the end gives [], and -99 to 99 gives the whole array. insert accepts an index
// equal to the length and appends there. indexOf matches 5.0 to 5 but not the string "5".
INSTANTIATE_TEST_SUITE_P(Arrays, ValueMethodTest, ::testing::Values(
    MethodCase{"ai:1|2", "push", {"i:3", "s:x"}, "4", "[1,2,3,\"x\"]"},
    MethodCase{"ai:1|2", "push", {}, "!push: takes at least 1 argument", "[1,2]"},
    MethodCase{"ai:1|2", "pop", {}, "2", "[1]"},
    MethodCase{"ai:", "pop", {}, "!pop: the array is empty", "[]"},
    MethodCase{"ai:1|2", "pop", {"i:1"}, "!pop: takes 0 arguments but is given 1", "[1,2]"},
    MethodCase{"ai:1|2", "insert", {"i:2", "i:9"}, "null", "[1,2,9]"},
    MethodCase{"ai:1|2", "insert", {"i:0", "i:9"}, "null", "[9,1,2]"},
    MethodCase{"ai:1|2", "insert", {"i:3", "i:9"}, "!insert: index out of range", "[1,2]"},
    MethodCase{"ai:1|2", "insert", {"s:a", "i:9"}, "!insert: argument 1 must be a whole number", "[1,2]"},
    MethodCase{"ai:1|2|3", "removeAt", {"i:1"}, "2", "[1,3]"},
    MethodCase{"ai:1|2|3", "removeAt", {"i:-1"}, "!removeAt: index out of range", "[1,2,3]"},
    MethodCase{"ai:1|2|3|4", "slice", {"i:1", "i:3"}, "[2,3]", "[1,2,3,4]"},
    MethodCase{"ai:1|2|3|4", "slice", {"i:-2"}, "[3,4]", "[1,2,3,4]"},
    MethodCase{"ai:1|2|3|4", "slice", {"i:3", "i:1"}, "[]", "[1,2,3,4]"},
    MethodCase{"ai:1|2|3|4", "slice", {"i:-99", "i:99"}, "[1,2,3,4]", "[1,2,3,4]"},
    MethodCase{"ai:5|6|5", "indexOf", {"d:5.0"}, "0", "[5,6,5]"},
    MethodCase{"ai:5|6|5", "indexOf", {"i:5", "i:1"}, "2", "[5,6,5]"},
    MethodCase{"ai:5|6|5", "indexOf", {"s:5"}, "-1", "[5,6,5]"},
    MethodCase{"ai:3|1|2", "sort", {}, "[1,2,3]", "[1,2,3]"},
    MethodCase{"a:pear|apple|fig", "sort", {}, "[\"apple\",\"fig\",\"pear\"]", "[\"apple\",\"fig\",\"pear\"]"},
    MethodCase{"ai:", "sort", {}, "[]", "[]"},
    MethodCase{"ai:3|1", "sort", {"i:1"}, "!sort: argument 1 must be a function", "[3,1]"},
    MethodCase{"ai:3|1", "map", {"n"}, "!map: argument 1 must be a function", "[3,1]"},
    MethodCase{"ai:3|1", "filter", {}, "!filter: takes 1 argument but is given 0", "[3,1]"},
    MethodCase{"ai:3|1", "join", {"s:, "}, "3, 1", "[3,1]"},
    MethodCase{"ai:3|1", "join", {}, "31", "[3,1]"}));

// has with a key that is not a string answers false instead of throwing; keys and values list in
// the order the map prints.
INSTANTIATE_TEST_SUITE_P(Maps, ValueMethodTest, ::testing::Values(
    MethodCase{"k:a=1|b=2", "has", {"s:b"}, "true", "{\"a\":1,\"b\":2}"},
    MethodCase{"k:a=1|b=2", "has", {"s:c"}, "false", "{\"a\":1,\"b\":2}"},
    MethodCase{"k:a=1", "has", {"ai:"}, "false", "{\"a\":1}"},
    MethodCase{"k:a=1|b=2", "keys", {}, "[\"a\",\"b\"]", "{\"a\":1,\"b\":2}"},
    MethodCase{"k:a=1|b=2", "values", {}, "[1,2]", "{\"a\":1,\"b\":2}"},
    MethodCase{"k:a=1|b=2", "remove", {"s:a"}, "true", "{\"b\":2}"},
    MethodCase{"k:a=1|b=2", "remove", {"s:z"}, "false", "{\"a\":1,\"b\":2}"}));

// A mixed array that < cannot order throws, and leaves the array as it was.
TEST(ValueMethods, SortThatCannotCompareLeavesTheArray) {
  TBareVm bare;
  Value self = Arg(bare.vm, "a:b|a");
  // Appends an Int after two strings, so sort must compare a string with an int, which throws.
  static_cast<GcArray*>(self.o)->items.push_back(Value::Int(1));
  Value result;
  bool known = false;
  EXPECT_EQ(ST_THROW, CallValueMethod(bare.vm, self, u"sort", nullptr, 0, &result, &known));
  // The array keeps its first order, so the failed sort leaves no half-sorted result behind.
  EXPECT_EQ("[\"b\",\"a\",1]", bare.Text(self));
  // length is no array method: the call returns a zero status and leaves known false.
  EXPECT_FALSE(CallValueMethod(bare.vm, self, u"length", nullptr, 0, &result, &known) || known);
}

// Calls each built-in with its minimum count of Int 1 arguments. A throw is allowed, but not the
// message kept for an ID that has no function.
TEST(Builtins, EveryIdHasAFunction) {
  TBareVm bare;
  for (unsigned id = 0; id < kBuiltinCount; ++id) {
    std::vector<Value> args(kBuiltins[id].minArgs, Value::Int(1));
    Value result;
    bare.vm.CallBuiltin(id, args.data(), unsigned(args.size()), &result);
    // Only a string exception is inspected; the status is ignored because many built-ins reject
    // plain ints.
    if (bare.vm.Exception().kind == VK_STRING) {
      EXPECT_NE("built-in not available", bare.ExceptionText()) << Narrow(kBuiltins[id].name);
    }
  }
}

// srand(7) followed by fifty rand(6) calls must give the same sequence both times, and every value
// from 0 to 5 must appear at least once.
TEST(Builtins, RandIsRepeatableAfterSrandAndStaysInRange) {
  TBareVm bare;
  auto roll = [&]() {
    std::vector<int64_t> out;
    Value seed = Value::Int(7), n = Value::Int(6), r;
    bare.vm.CallBuiltin(unsigned(Id(u"srand")), &seed, 1, &r);
    for (int i = 0; i < 50; ++i) {
      bare.vm.CallBuiltin(unsigned(Id(u"rand")), &n, 1, &r);
      out.push_back(r.i);
    }
    return out;
  };
  std::vector<int64_t> first = roll(), second = roll();
  EXPECT_EQ(first, second);
  std::vector<bool> seen(6, false);
  for (int64_t v : first) {
    ASSERT_TRUE(v >= 0 && v < 6) << v;
    seen[size_t(v)] = true;
  }
  EXPECT_EQ(6, std::count(seen.begin(), seen.end(), true));
}

// stringbuilder returns a handle whose members are reached through CallMember and GetMember.
// append turns each argument into text, so "a" plus 1 and 2.5 gives "a12.5", with length 5.
TEST(Builtins, StringBuilderAppendsAndGivesItsText) {
  TBareVm bare;
  Value start = bare.vm.Str(u"a"), sb;
  ASSERT_EQ(ST_OK, bare.vm.CallBuiltin(unsigned(Id(u"stringbuilder")), &start, 1, &sb));
  auto* h = static_cast<GcHandle*>(sb.o);
  Value args[2] = {Value::Int(1), Value::Double(2.5)}, out;
  ASSERT_EQ(ST_OK, h->CallMember(bare.vm, u"append", args, 2, &out));
  ASSERT_EQ(ST_OK, h->GetMember(bare.vm, u"length", &out));
  EXPECT_EQ(5, out.i);
  EXPECT_EQ("a12.5", bare.Text(sb));
  // An unknown member throws with its name in the message.
  EXPECT_EQ(ST_THROW, h->CallMember(bare.vm, u"nothing", args, 0, &out));
  EXPECT_EQ("no member nothing", bare.ExceptionText());
}

// host.input supplies lines one at a time, and once they run out input returns null. The prompt is
// written to host.output only when it is passed, so output holds a single "> ".
TEST(Builtins, InputReadsLinesThenNull) {
  TBareVm bare;
  bare.host.input = {u"first"};
  Value prompt = bare.vm.Str(u"> "), r;
  ASSERT_EQ(ST_OK, bare.vm.CallBuiltin(unsigned(Id(u"input")), &prompt, 1, &r));
  EXPECT_EQ("first", bare.Text(r));
  ASSERT_EQ(ST_OK, bare.vm.CallBuiltin(unsigned(Id(u"input")), nullptr, 0, &r));
  EXPECT_EQ(VK_NULL, r.kind);
  EXPECT_EQ(u"> ", bare.host.output);
}

}  // namespace
}  // namespace vantra

namespace vantra {
namespace {

// Member names are compared without case: setting NAME after Name updates the same entry, which
// keeps its first spelling when printed. An unset member reads as null without a throw, and a
// member set to null still appears in the JSON.
TEST(Builtins, PropBagIgnoresCaseAndGivesJson) {
  TBareVm bare;
  Value bag;
  ASSERT_EQ(ST_OK, bare.vm.CallBuiltin(unsigned(Id(u"propbag")), nullptr, 0, &bag));
  auto* h = static_cast<GcHandle*>(bag.o);
  ASSERT_EQ(ST_OK, h->SetMember(bare.vm, u"Name", bare.vm.Str(u"x")));
  ASSERT_EQ(ST_OK, h->SetMember(bare.vm, u"NAME", Value::Int(2)));
  ASSERT_EQ(ST_OK, h->SetMember(bare.vm, u"other", Value()));
  Value out;
  ASSERT_EQ(ST_OK, h->GetMember(bare.vm, u"name", &out));
  EXPECT_EQ(2, out.i);
  ASSERT_EQ(ST_OK, h->GetMember(bare.vm, u"never", &out));
  EXPECT_EQ(VK_NULL, out.kind);
  EXPECT_EQ("{\"Name\":2,\"other\":null}", bare.Text(bag));
}

// JSONClone copies nested containers, so changing the inner map after the clone shows only in the
// original.
TEST(Builtins, CloneIsDeepAndDictionarySharesKeys) {
  TBareVm bare;
  GcMap* inner = bare.vm.NewMap();
  *inner->Insert(bare.vm.Str(u"k")) = Value::Int(1);
  GcArray* outer = bare.vm.NewArray();
  outer->items.push_back(Value::Object(VK_MAP, inner));
  Value original = Value::Object(VK_ARRAY, outer), copy;
  ASSERT_EQ(ST_OK, bare.vm.CallBuiltin(unsigned(Id(u"JSONClone")), &original, 1, &copy));
  *inner->Insert(bare.vm.Str(u"k")) = Value::Int(9);
  EXPECT_EQ("[{\"k\":1}]", bare.Text(copy));
  EXPECT_EQ("[{\"k\":9}]", bare.Text(original));
}

}  // namespace
}  // namespace vantra
