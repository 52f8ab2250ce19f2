// A native command-line compiler for development: vpc file [-d] prints errors, or the
// disassembly with -d.
#include <cstdio>
#include <cstring>

#include "ByteCodeReader.h"
#include "Compiler.h"
#include "NativeLoader.h"

using namespace vantra;

// Prints each compile error as "file(line) - message".
class PrintStatus : public CompileStatus {
 public:
  void Error(int32_t, const std::u16string& file, uint32_t line, const std::u16string& message) override {
    printf("%s(%u) - %s\n", NativeLoader::Narrow(file).c_str(), line, NativeLoader::Narrow(message).c_str());
  }
};

// The exit codes are 2 without a file argument, 1 when compiling fails, 3 when the output fails
// the byte-code reader, and 0 on success.
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  NativeLoader loader;
  PrintStatus status;
  std::vector<uint8_t> out;
  std::string path = argv[1];
  // Each byte of the argument becomes one UTF-16 unit, so only ASCII paths arrive unchanged.
  int32_t rc = CompileProgram(std::u16string(path.begin(), path.end()), &loader, &status, 100, &out);
  if (rc) {
    printf("failed %08X\n", static_cast<unsigned>(rc));
    return 1;
  }
  Module m;
  std::string error;
  // The output is re-read with the reader's check before anything is disassembled or counted.
  if (!ReadByteCode(out.data(), out.size(), &m, &error)) {
    printf("bad byte code: %s\n", error.c_str());
    return 3;
  }
  if (argc > 2 && !strcmp(argv[2], "-d")) printf("%s", Disassemble(m).c_str());
  printf("ok: %zu bytes, %zu functions, %zu classes\n", out.size(), m.functions.size(), m.classes.size());
  return 0;
}
