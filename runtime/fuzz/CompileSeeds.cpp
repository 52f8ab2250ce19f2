// Compiles scripts natively into byte-code files, the seeds of the byte-code fuzz target:
// compile-seeds <out-dir> <file>... writes <out-dir>/<name>.vxc for each file that compiles.
#include <cstdio>
#include <string>
#include <vector>

#include "Compiler.h"
#include "NativeLoader.h"

using namespace vantra;

namespace {
// Reports each compile error on stderr as "file(line) - message".
class CPrintStatus : public CompileStatus {
 public:
  void Error(int32_t, const std::u16string& file, uint32_t line, const std::u16string& message) override {
    fprintf(stderr, "%s(%u) - %s\n", NativeLoader::Narrow(file).c_str(), line, NativeLoader::Narrow(message).c_str());
  }
};
}  // namespace

int main(int argc, char** argv) {
  // Needs the output folder and at least one script.
  if (argc < 3) return 2;
  int failed = 0;
  for (int i = 2; i < argc; ++i) {
    std::string path = argv[i];
    // A fresh loader and status for each file, so one script's state does not reach the next.
    NativeLoader loader;
    CPrintStatus status;
    std::vector<uint8_t> code;
    // Each byte of the path becomes one UTF-16 code unit. Any nonzero result counts as a failed
    // compile, and that file is skipped.
    if (CompileProgram(std::u16string(path.begin(), path.end()), &loader, &status, 100, &code) != 0) {
      fprintf(stderr, "%s does not compile\n", path.c_str());
      ++failed;
      continue;
    }
    size_t slash = path.find_last_of('/');
    // The name keeps its extension and only '/' separates folders: "tests/a.vantra" becomes
    // "<out-dir>/a.vantra.vxc".
    std::string out = std::string(argv[1]) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".vxc";
    FILE* f = fopen(out.c_str(), "wb");
    // A file that would not open or was written short counts as a failure.
    if (!f || fwrite(code.data(), 1, code.size(), f) != code.size()) ++failed;
    if (f) fclose(f);
  }
  // Exit code 1 when any file failed, 0 when all were written.
  return failed ? 1 : 0;
}
