/*
 * Declares the fixed list of built-in functions, with each one's name and the range of argument
 * counts a call may pass. A call names a built-in by its row index in kBuiltins. The byte-code
 * reader rejects any CALLB whose index is not below kBuiltinCount. FindBuiltin turns a name and
 * its length into that index, or gives -1 when no row has the name.
 */
#pragma once
// The built-in functions every engine provides, shared by the compiler (which checks calls and
// emits CALLB with the id) and the runtime (which dispatches on the id). The id is the row's
// position; rows never move within a major byte-code version. Portable: no Windows headers.
#include <cstdint>

namespace vantra {

// One row. A call with n arguments fits when minArgs <= n <= maxArgs: for example, substring {2,
// 3} takes two or three arguments, and now {0, 0} takes none.
struct BuiltinInfo {
  const char16_t* name;
  // The fewest arguments a call may pass. For example, async needs its first argument and may take
  // any number after it.
  uint8_t minArgs;
  uint8_t maxArgs;  // kBuiltinVariadic: any number from minArgs up to 250
};

// No real maximum can be this value, because variadic calls stop at 250, so it is free to serve as
// the no-upper-bound marker.
constexpr uint8_t kBuiltinVariadic = 255;
// This must equal the number of rows. The array is declared with this bound, so one row too many
// fails to compile, and one too few leaves a last row with a null name and zero argument counts.
constexpr unsigned kBuiltinCount = 112;
// The JSON built-ins are the last rows of the table, so an id is a JSON one exactly when
// kFirstJsonBuiltin <= id < kBuiltinCount.
constexpr unsigned kFirstJsonBuiltin = 96;  // ids 96..111 are the JSON built-ins

// The comment at the end of each row is its id and must match its position. Inserting a row in the
// middle would shift every id after it.
constexpr BuiltinInfo kBuiltins[kBuiltinCount] = {
    {u"len", 1, 1},            // 0
    {u"sqrt", 1, 1},           // 1
    {u"log", 1, 1},            // 2
    {u"log10", 1, 1},          // 3
    {u"exp", 1, 1},            // 4
    {u"asc", 1, 1},            // 5
    {u"chr", 1, 1},            // 6
    {u"trim", 1, 1},           // 7
    {u"substring", 2, 3},      // 8
    {u"strchr", 2, 2},         // 9
    {u"strrchr", 2, 2},        // 10
    {u"hex", 1, 2},            // 11
    {u"abs", 1, 1},            // 12
    {u"lcase", 1, 1},          // 13
    {u"ucase", 1, 1},          // 14
    {u"instr", 2, 3},          // 15
    {u"instri", 2, 3},         // 16
    {u"instrrev", 2, 3},       // 17
    {u"instrrevi", 2, 3},      // 18
    {u"now", 0, 0},            // 19
    {u"nowutc", 0, 0},         // 20
    {u"strcmpi", 2, 2},        // 21
    {u"replace", 3, 3},        // 22
    {u"timer", 0, 0},          // 23
    {u"rand", 0, 1},           // 24
    {u"srand", 1, 1},          // 25
    {u"yield", 0, 0},          // 26
    {u"split", 2, 2},          // 27
    {u"space", 1, 1},          // 28
    {u"sin", 1, 1},            // 29
    {u"cos", 1, 1},            // 30
    {u"tan", 1, 1},            // 31
    {u"hyp", 2, 2},            // 32
    {u"left", 2, 2},           // 33
    {u"right", 2, 2},          // 34
    {u"stringbuilder", 0, 1},  // 35
    {u"gc", 0, 0},             // 36
    {u"mutex", 0, 0},          // 37
    {u"extract", 3, 3},        // 38
    {u"extracti", 3, 3},       // 39
    {u"eventsource", 1, 2},    // 40
    {u"modf", 1, 1},           // 41
    {u"sigmoid", 1, 1},        // 42
    {u"sinh", 1, 1},           // 43
    {u"cosh", 1, 1},           // 44
    {u"tanh", 1, 1},           // 45
    {u"rad", 1, 1},            // 46
    {u"deg", 1, 1},            // 47
    {u"event", 0, 1},          // 48
    {u"wait", 1, 2},           // 49
    {u"waitall", 1, 2},        // 50
    {u"asin", 1, 1},           // 51
    {u"acos", 1, 1},           // 52
    {u"atan", 1, 2},           // 53
    {u"strcmp", 2, 2},         // 54
    {u"scan", 1, 1},           // 55
    {u"sleep", 1, 1},          // 56
    {u"print", 0, kBuiltinVariadic},    // 57
    {u"println", 0, kBuiltinVariadic},  // 58
    {u"utoa", 1, 2},           // 59
    {u"replacei", 3, 3},       // 60
    {u"isempty", 1, 1},        // 61
    {u"nsn", 0, 0},            // 62
    {u"inf", 0, 0},            // 63
    {u"ramp", 1, 1},           // 64
    {u"newasync", 0, 0},       // 65
    {u"async", 1, kBuiltinVariadic},  // 66
    {u"await", 1, 2},          // 67
    {u"propbag", 0, 0},        // 68
    {u"strcmpn", 3, 3},        // 69
    {u"strcmpni", 3, 3},       // 70
    {u"base64", 1, 1},         // 71
    {u"base64url", 1, 1},      // 72
    {u"strins", 3, 3},         // 73
    {u"strtok", 2, 2},         // 74
    {u"reduce", 2, 3},         // 75
    {u"dice", 1, 2},           // 76
    {u"stringlist", 0, kBuiltinVariadic},  // 77
    {u"join", 1, 2},           // 78
    {u"round", 1, 2},          // 79
    {u"ceil", 1, 1},           // 80
    {u"floor", 1, 1},          // 81
    {u"sum", 1, kBuiltinVariadic},  // 82
    {u"splitlines", 1, 1},     // 83
    {u"min", 1, kBuiltinVariadic},  // 84
    {u"max", 1, kBuiltinVariadic},  // 85
    {u"writer", 1, 2},         // 86
    {u"reader", 1, 1},         // 87
    {u"atou", 1, 2},           // 88
    {u"input", 0, 1},          // 89
    {u"linereader", 1, 1},     // 90
    {u"fetch", 1, 2},          // 91
    {u"mapfind", 2, 2},        // 92
    {u"strrcmp", 2, 2},        // 93
    {u"strrcmpi", 2, 2},       // 94
    {u"typeof", 1, 1},         // 95
    {u"JSONParse", 1, 1},                // 96
    {u"JSONParseWithDictionary", 2, 2},  // 97
    {u"JSONParseBase64", 1, 1},          // 98
    {u"JSONParseBase64Url", 1, 1},       // 99
    {u"JSONCreateDictionary", 0, 0},     // 100
    {u"JSONGetObject", 2, 2},            // 101
    {u"JSONGetValue", 2, 3},             // 102
    {u"JSONSetValue", 3, 3},             // 103
    {u"JSONRemoveValue", 2, 2},          // 104
    {u"JSONCreateObject", 0, 0},         // 105
    {u"JSONCreateArray", 0, 0},          // 106
    {u"JSONMergeObject", 2, 2},          // 107
    {u"JSONAddFromObject", 3, 3},        // 108
    {u"JSONFindArrayString", 2, 2},      // 109
    {u"JSONClone", 1, 1},                // 110
    {u"JSONFormat", 1, 2},               // 111
};

// The id of a built-in by name, or -1. Linear: the compiler keeps its own hash of names.
int FindBuiltin(const char16_t* name, unsigned length);

}  // namespace vantra
