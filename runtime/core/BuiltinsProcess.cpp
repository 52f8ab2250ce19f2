// Built-ins for the program's process and its files: exit, getenv, deletefile, listdir. They
// reach the system through the engine's host, so every engine (console, windowed, a compiled
// program) gives them its own way, and a host without them refuses with a clear message.
#include <algorithm>

#include "Builtins.h"
#include "NumericRange.h"

namespace vantra {
namespace {

int Exit(CArgs& a) {
  int64_t code = 0;
  if (a.Has(0))
    if (int st = a.Integer(0, &code)) return st;
  // Exit codes are 32 bits: a larger one gives the nearest.
  code = code > INT32_MAX ? INT32_MAX : code < INT32_MIN ? INT32_MIN : code;
  return a.vm.Exit(int(code));
}

int GetEnv(CArgs& a) {
  std::u16string name, value;
  if (int st = a.Text(0, &name)) return st;
  if (name.empty()) return a.Fail("empty name");
  if (!a.vm.Host()->Environment(name, &value)) return a.Return(Value());
  return a.ReturnText(std::move(value));
}

int DeleteFileBuiltin(CArgs& a) {
  std::u16string path;
  if (int st = a.Text(0, &path)) return st;
  if (path.empty()) return a.Fail("empty path");
  if (!a.vm.Host()->RemoveFile(path)) return a.vm.ErrorText(u"deletefile: cannot delete " + path);
  return a.Return(Value());
}

int ListDir(CArgs& a) {
  std::u16string path;
  if (int st = a.Text(0, &path)) return st;
  if (path.empty()) return a.Fail("empty path");
  std::vector<std::u16string> names;
  if (!a.vm.Host()->ListFolder(path, &names)) return a.vm.ErrorText(u"listdir: cannot read the folder " + path);
  // The system gives names in its own order: sorted, a program's output does not depend on it.
  std::sort(names.begin(), names.end());
  GcArray* arr = a.vm.NewArray();
  *a.result = Value::Object(VK_ARRAY, arr);
  for (std::u16string& n : names) arr->items.push_back(a.vm.Str(std::move(n)));
  return ST_OK;
}

}  // namespace

void RegisterProcessBuiltins(BuiltinFunction* t) {
  t[BI_exit] = Exit;
  t[BI_getenv] = GetEnv;
  t[BI_deletefile] = DeleteFileBuiltin;
  t[BI_listdir] = ListDir;
}

}  // namespace vantra
