/*
 * Provides the argument helpers used by every built-in and the dispatch from a built-in id to its
 * native function. CVm::CallBuiltin looks the id up in a table that the Register functions fill
 * once, wraps the arguments in a CArgs, and records the call on nativeCalls_ while it runs. The
 * CArgs helpers turn arguments into strings, doubles or integers, and report an argument of the
 * wrong kind as "<name>: <reason>". The name comes from an ASCII copy of kBuiltins that is built
 * on first use.
 */
#include "Builtins.h"

#include <cmath>

namespace vantra {

namespace {

// The built-ins' names in ASCII for error messages, made once (a guarded static: machines on
// several threads may fail at the same moment).
struct CBuiltinNames {
  char names[kBuiltinCount][32] = {};
  CBuiltinNames() {
    for (unsigned id = 0; id < kBuiltinCount; ++id) {
      const char16_t* w = kBuiltins[id].name;
      int i = 0;
      // Each name is cut to 31 units, each UTF-16 unit narrowed by a char cast. The
      // zero-initialised rows keep the terminator.
      for (; w[i] && i < 31; ++i) names[id][i] = char(w[i]);
    }
  }
};

}  // namespace

const char* CArgs::Name() const {
  static CBuiltinNames table;
  return table.names[id];
}

int CArgs::Fail(const char* reason) { return vm.Error("%s: %s", Name(), reason); }

int CArgs::Text(unsigned i, std::u16string* out) {
  out->clear();
  // A missing argument or a null gives the empty string with ST_OK.
  if (i >= n || a[i].IsNull()) return ST_OK;
  const Value& v = a[i];
  if (v.kind == VK_STRING) { *out = static_cast<GcString*>(v.o)->text; return ST_OK; }
  // AppendText appends to out, which was cleared above.
  if (v.IsNumber() || v.kind == VK_BOOL) { vm.AppendText(v, out); return ST_OK; }
  return vm.Error("%s: argument %u is %s, not a string", Name(), i + 1, KindName(v.kind));
}

int CArgs::Number(unsigned i, double* out) {
  // A missing argument reads as null and so falls to the error below.
  const Value& v = i < n ? a[i] : Value();
  switch (v.kind) {
    case VK_INT: *out = double(v.i); return ST_OK;
    case VK_DOUBLE: *out = v.d; return ST_OK;
    case VK_MONEY: *out = double(v.i) / kMoneyScale; return ST_OK;
    case VK_BOOL: *out = v.b; return ST_OK;
    case VK_STRING: {
      // A String counts only when ParseDouble accepts all of it; otherwise it falls to the error.
      if (ParseDouble(static_cast<GcString*>(v.o)->text, out)) return ST_OK;
      break;
    }
    default: break;
  }
  return vm.Error("%s: argument %u is %s, not a number", Name(), i + 1, KindName(v.kind));
}

int CArgs::Integer(unsigned i, int64_t* out) {
  const Value& v = i < n ? a[i] : Value();
  if (v.kind == VK_INT) { *out = v.i; return ST_OK; }
  double d;
  if (int st = Number(i, &d)) return st;
  // NaN fails d == d. Other values at or beyond ±9.2e18 clamp to INT64_MAX or INT64_MIN, and the
  // rest truncate toward zero: 3.9 gives 3, and -3.9 gives -3.
  if (!(d == d)) return vm.Error("%s: argument %u is not a number", Name(), i + 1);
  *out = d >= 9.2e18 ? INT64_MAX : d <= -9.2e18 ? INT64_MIN : int64_t(d);
  return ST_OK;
}

// Only ASCII letters are folded. Every other unit, accented letters included, is returned
// unchanged.
char16_t FoldCase(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }

char16_t UpperCase(char16_t c) { return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c; }

struct CBuiltinTable {
  BuiltinFunction entries[kBuiltinCount] = {};
  CBuiltinTable() {
    RegisterTextBuiltins(entries);
    RegisterMathBuiltins(entries);
    RegisterDataBuiltins(entries);
    RegisterSystemBuiltins(entries);
    RegisterJsonBuiltins(entries);
    RegisterFormatBuiltins(entries);
    RegisterProcessBuiltins(entries);
  }
};

// Filled once, as a function-local static, so that machines on several threads (the in-process
// engine) never see a half-filled table.
static BuiltinFunction* Table() {
  static CBuiltinTable table;
  return table.entries;
}

int CVm::CallBuiltin(unsigned id, Value* args, unsigned count, Value* result) {
  // An id past the table or a row that no Register function filled is a script error, not a crash.
  if (id >= kBuiltinCount) return Error("invalid built-in");
  BuiltinFunction fn = Table()[id];
  if (!fn) return Error("built-in not available");
  CArgs a{*this, id, args, count, result};
  // The record lasts exactly as long as fn runs and is popped whatever status fn returns.
  nativeCalls_.push_back(NativeCall{args, count, result});
  int st = fn(a);
  nativeCalls_.pop_back();
  return st;
}

}  // namespace vantra
