// libFuzzer target for compiler, loader and interpreter together: the input is a script as
// UTF-8. Whatever compiles must load, and must run to an end without a crash, a sanitizer report
// or a hang, with a collection at every safe point.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Compiler.h"
#include "FuzzRun.h"
#include "SourceLoader.h"

using namespace vantra;

namespace {

// The script is the only file: an include of anything else finds nothing.
class CScriptLoader : public SourceLoader {
 public:
  std::u16string text;
  int32_t ResolvePath(const std::u16string& base, const std::u16string& relative, std::u16string* full) override {
    *full = base.empty() ? relative : u"/f/" + relative.substr(0, 64);
    return 0;
  }
  int32_t Load(const std::u16string& path, std::u16string* out) override {
    if (path != u"/f/main.vantra") return static_cast<int32_t>(0x80070002);
    *out = text;
    return 0;
  }
  std::u16string PathKey(const std::u16string& path) override { return path; }
};

class CQuiet : public CompileStatus {
 public:
  void Error(int32_t, const std::u16string&, uint32_t, const std::u16string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CScriptLoader loader;
  loader.text = FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  CQuiet quiet;
  std::vector<uint8_t> code;
  if (CompileProgram(u"/f/main.vantra", &loader, &quiet, 100, &code) != 0) return 0;
  Program program;
  std::string error;
  if (!LoadProgram(code.data(), code.size(), &program, &error)) {
    fprintf(stderr, "compiled byte code is refused by the loader: %s\n", error.c_str());
    abort();
  }
  RunFuzzedProgram(std::move(program));
  return 0;
}
