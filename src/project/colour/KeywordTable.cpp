// The script language's words and their colours.
#include "KeywordTable.h"

namespace {
// Each pair is a COLORREF laid out as 0x00BBGGRR, the form RGB() builds. Build in the colouring
// code takes the light or the dark member of every entry, depending on the theme.
constexpr COLORREF kKeywordLight = 0xFF0000, kKeywordDark = 0xE8A200;
// All built-in functions share this one pair, so changing it recolours every function word in both
// themes at once.
constexpr COLORREF kFunctionLight = 0x0000FF, kFunctionDark = 0x2434E8;
// The JSON built-ins get a pair of their own, kept apart from the other functions.
constexpr COLORREF kJsonLight = 0xC08040, kJsonDark = 0x46F078;
}  // namespace

// Takes a narrow string literal. L## pastes the L prefix onto it to make the wide word, and sizeof
// counts its characters plus the terminator, so "array" has sizeof 6 and a length of 5. An
// argument that is not a plain literal fails to build or gives a wrong length.
#define VT_WORD(text, light, dark) {L##text, sizeof(text) - 1, light, dark}
// The three wrappers fix the colour pair for each section, so moving a word to another macro is
// all it takes to recolour it.
#define VT_KEYWORD(text) VT_WORD(text, kKeywordLight, kKeywordDark)
#define VT_FUNCTION(text) VT_WORD(text, kFunctionLight, kFunctionDark)
#define VT_JSON(text) VT_WORD(text, kJsonLight, kJsonDark)

// Sized by kKeywordCount, which must equal kLanguageKeywordCount + kBuiltinFunctionCount +
// kJsonBuiltinCount (49 + 104 + 16 = 169). More than 169 initialisers fail to compile. Fewer leave
// the trailing entries zeroed with a null word, and Build hands all 169 entries to the map. Adding
// or removing a word therefore means changing the counts in the header too.
const KEYWORD_ENTRY g_keywordTable[kKeywordCount] = {
    // Language keywords
    VT_KEYWORD("array"), VT_KEYWORD("bool"), VT_KEYWORD("break"), VT_KEYWORD("case"), VT_KEYWORD("catch"),
    VT_KEYWORD("class"), VT_KEYWORD("continue"), VT_KEYWORD("default"), VT_KEYWORD("delete"),
    VT_KEYWORD("do"), VT_KEYWORD("double"), VT_KEYWORD("else"), VT_KEYWORD("enum"), VT_KEYWORD("extern"),
    VT_KEYWORD("false"), VT_KEYWORD("fiber"), VT_KEYWORD("finally"), VT_KEYWORD("float"), VT_KEYWORD("for"), VT_KEYWORD("function"),
    VT_KEYWORD("get"), VT_KEYWORD("goto"), VT_KEYWORD("if"), VT_KEYWORD("int"), VT_KEYWORD("interface"),
    VT_KEYWORD("long"), VT_KEYWORD("map"), VT_KEYWORD("money"), VT_KEYWORD("namespace"), VT_KEYWORD("new"),
    VT_KEYWORD("null"), VT_KEYWORD("operator"), VT_KEYWORD("partial"), VT_KEYWORD("property"),
    VT_KEYWORD("ref"), VT_KEYWORD("return"), VT_KEYWORD("set"), VT_KEYWORD("static"), VT_KEYWORD("string"),
    VT_KEYWORD("super"), VT_KEYWORD("switch"), VT_KEYWORD("this"), VT_KEYWORD("throw"), VT_KEYWORD("true"),
    VT_KEYWORD("try"), VT_KEYWORD("var"), VT_KEYWORD("virtual"), VT_KEYWORD("void"), VT_KEYWORD("while"),
    // Built-in functions (words with digits are listed but never match: only letters make a word)
    VT_FUNCTION("len"), VT_FUNCTION("sqrt"), VT_FUNCTION("log"), VT_FUNCTION("log10"), VT_FUNCTION("exp"),
    VT_FUNCTION("asc"), VT_FUNCTION("chr"), VT_FUNCTION("trim"), VT_FUNCTION("substring"),
    VT_FUNCTION("strchr"), VT_FUNCTION("strrchr"), VT_FUNCTION("hex"), VT_FUNCTION("abs"),
    VT_FUNCTION("lcase"), VT_FUNCTION("ucase"), VT_FUNCTION("instr"), VT_FUNCTION("instri"),
    VT_FUNCTION("instrrev"), VT_FUNCTION("instrrevi"), VT_FUNCTION("now"), VT_FUNCTION("nowutc"),
    VT_FUNCTION("strcmpi"), VT_FUNCTION("replace"), VT_FUNCTION("timer"), VT_FUNCTION("rand"),
    VT_FUNCTION("srand"), VT_FUNCTION("yield"), VT_FUNCTION("split"), VT_FUNCTION("space"),
    VT_FUNCTION("sin"), VT_FUNCTION("cos"), VT_FUNCTION("tan"), VT_FUNCTION("hyp"), VT_FUNCTION("left"),
    VT_FUNCTION("right"), VT_FUNCTION("stringbuilder"), VT_FUNCTION("gc"), VT_FUNCTION("mutex"),
    VT_FUNCTION("extract"), VT_FUNCTION("extracti"), VT_FUNCTION("eventsource"), VT_FUNCTION("modf"),
    VT_FUNCTION("sigmoid"), VT_FUNCTION("sinh"), VT_FUNCTION("cosh"), VT_FUNCTION("tanh"), VT_FUNCTION("rad"),
    VT_FUNCTION("deg"), VT_FUNCTION("event"), VT_FUNCTION("wait"), VT_FUNCTION("waitall"),
    VT_FUNCTION("asin"), VT_FUNCTION("acos"), VT_FUNCTION("atan"), VT_FUNCTION("strcmp"), VT_FUNCTION("scan"),
    VT_FUNCTION("sleep"), VT_FUNCTION("print"), VT_FUNCTION("println"), VT_FUNCTION("utoa"),
    VT_FUNCTION("replacei"), VT_FUNCTION("isempty"), VT_FUNCTION("nsn"), VT_FUNCTION("inf"),
    VT_FUNCTION("ramp"), VT_FUNCTION("newasync"), VT_FUNCTION("async"), VT_FUNCTION("await"),
    VT_FUNCTION("propbag"), VT_FUNCTION("strcmpn"), VT_FUNCTION("strcmpni"), VT_FUNCTION("base64"),
    VT_FUNCTION("base64url"), VT_FUNCTION("strins"), VT_FUNCTION("strtok"), VT_FUNCTION("reduce"),
    VT_FUNCTION("dice"), VT_FUNCTION("stringlist"), VT_FUNCTION("join"), VT_FUNCTION("round"),
    VT_FUNCTION("ceil"), VT_FUNCTION("floor"), VT_FUNCTION("sum"), VT_FUNCTION("splitlines"),
    VT_FUNCTION("min"), VT_FUNCTION("max"), VT_FUNCTION("writer"), VT_FUNCTION("reader"), VT_FUNCTION("atou"),
    VT_FUNCTION("input"), VT_FUNCTION("linereader"), VT_FUNCTION("fetch"), VT_FUNCTION("mapfind"),
    VT_FUNCTION("strrcmp"), VT_FUNCTION("strrcmpi"), VT_FUNCTION("typeof"), VT_FUNCTION("pow"),
    VT_FUNCTION("format"), VT_FUNCTION("exit"), VT_FUNCTION("eprint"), VT_FUNCTION("eprintln"),
    VT_FUNCTION("getenv"), VT_FUNCTION("deletefile"), VT_FUNCTION("listdir"),
    // JSON built-ins
    VT_JSON("JSONParse"), VT_JSON("JSONParseWithDictionary"), VT_JSON("JSONParseBase64"),
    VT_JSON("JSONParseBase64Url"), VT_JSON("JSONCreateDictionary"), VT_JSON("JSONGetObject"),
    VT_JSON("JSONGetValue"), VT_JSON("JSONSetValue"), VT_JSON("JSONRemoveValue"), VT_JSON("JSONCreateObject"),
    VT_JSON("JSONCreateArray"), VT_JSON("JSONMergeObject"), VT_JSON("JSONAddFromObject"),
    VT_JSON("JSONFindArrayString"), VT_JSON("JSONClone"), VT_JSON("JSONFormat"),
};
