#include "EngineRun.h"

#include <cwchar>

namespace vantra {

int RunByteCode(const std::vector<uint8_t>& bytes, const std::vector<std::u16string>& args,
                CEngineHost* host, std::u16string* error) {
  error->clear();
  Program program;
  std::string loadError;
  if (!LoadProgram(bytes.data(), bytes.size(), &program, &loadError)) {
    *error = Widen(loadError.c_str()) + u"\n";
    return 3;
  }
  VmLimits limits;
  // VANTRA_MEMORY_LIMIT_MB lowers (or raises) the allocation limit, e.g. for tests.
  wchar_t value[32];
  DWORD n = GetEnvironmentVariableW(L"VANTRA_MEMORY_LIMIT_MB", value, 32);
  if (n > 0 && n < 32) {
    unsigned long mb = wcstoul(value, nullptr, 10);
    if (mb >= 1 && mb <= (1ul << 20)) limits.memoryLimit = size_t(mb) << 20;
  }
  CVm vm(host, limits);
  vm.Load(std::move(program));
  int code = vm.Run(args);
  *error = vm.UncaughtReport();
  return code;
}

}  // namespace vantra
