#pragma once
// The built-in functions, one table of native functions indexed by the id of BuiltinTable.h.
// Argument helpers give the "<name>: <reason>" errors for arguments of the wrong kind.
#include <string>

#include "BuiltinTable.h"
#include "Vm.h"

namespace vantra {

struct CArgs {
  CVm& vm;
  unsigned id;
  Value* a;
  unsigned n;
  Value* result;

  const char* Name() const;
  int Fail(const char* reason);
  bool Has(unsigned i) const { return i < n && !a[i].IsNull(); }
  // Strings; numbers and Bool give their string form, null the empty string.
  int Text(unsigned i, std::u16string* out);
  int Number(unsigned i, double* out);
  int Integer(unsigned i, int64_t* out);
  int Return(const Value& v) { *result = v; return ST_OK; }
  int ReturnText(std::u16string text) { *result = vm.Str(std::move(text)); return ST_OK; }
  int ReturnInt(int64_t v) { *result = Value::Int(v); return ST_OK; }
  int ReturnDouble(double v) { *result = Value::Double(v); return ST_OK; }
  int ReturnBool(bool v) { *result = Value::Bool(v); return ST_OK; }
};

typedef int (*BuiltinFunction)(CArgs& args);

// Each file fills its rows of the table.
void RegisterTextBuiltins(BuiltinFunction* table);
void RegisterMathBuiltins(BuiltinFunction* table);
void RegisterDataBuiltins(BuiltinFunction* table);
void RegisterSystemBuiltins(BuiltinFunction* table);
void RegisterJsonBuiltins(BuiltinFunction* table);
void RegisterFormatBuiltins(BuiltinFunction* table);
void RegisterProcessBuiltins(BuiltinFunction* table);
// Base64 (standard or URL-safe alphabet, padding optional) to bytes; false on a bad character.
bool DecodeBase64(const std::u16string& text, std::string* bytes);


// Case folding for the case-insensitive built-ins: the letters A-Z/a-z only.
char16_t FoldCase(char16_t c);
char16_t UpperCase(char16_t c);

}  // namespace vantra
