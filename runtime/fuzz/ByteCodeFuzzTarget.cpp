// libFuzzer target for the loader and the interpreter: the input is a byte-code file. Whatever
// the loader accepts must run to an end without a crash, a sanitizer report or a hang.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ByteCodeFormat.h"
#include "FuzzRun.h"

using namespace vantra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  // The header's size field would turn away nearly every mutation that adds or drops a byte;
  // set it, so that those reach the tables behind it.
  if (size >= kHeaderSize) {
    uint32_t total = static_cast<uint32_t>(size);
    memcpy(bytes.data() + 20, &total, 4);
  }
  Program program;
  std::string error;
  if (!LoadProgram(bytes.data(), bytes.size(), &program, &error)) return 0;
  RunFuzzedProgram(std::move(program));
  return 0;
}
