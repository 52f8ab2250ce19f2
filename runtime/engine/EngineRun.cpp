#include "EngineRun.h"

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
  CVm vm(host);
  vm.Load(std::move(program));
  int code = vm.Run(args);
  *error = vm.UncaughtReport();
  return code;
}

}  // namespace vantra
