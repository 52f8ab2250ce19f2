// libFuzzer target for the portable language core: the input's bytes are UTF-16 code units of
// a script (or, when the first unit is odd, of a page). Whatever the text, compiling, finding
// definitions, completing at a position and following names from a place must neither crash nor
// hang, and byte code that the compiler accepts must pass the reader's full check of the format.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ByteCodeReader.h"
#include "Compiler.h"
#include "Completion.h"
#include "Definitions.h"
#include "Navigate.h"
#include "SourceLoader.h"

using namespace vantra;

namespace {

// The program's own text stands for every file it includes, so include chains are exercised.
class FuzzLoader : public SourceLoader {
 public:
  std::u16string text;
  int32_t ResolvePath(const std::u16string& base, const std::u16string& relative, std::u16string* full) override {
    *full = base.empty() ? relative : u"/f/" + relative;
    if (full->size() > 64) full->resize(64);
    return 0;
  }
  int32_t Load(const std::u16string& path, std::u16string* out) override {
    if (++loads > 8) return static_cast<int32_t>(0x80070002);
    *out = path == u"/f/second.vantra" ? u"function second() { return 2; }" : text;
    return 0;
  }
  std::u16string PathKey(const std::u16string& path) override { return path; }
  int loads = 0;
};

class Quiet : public CompileStatus {
 public:
  void Error(int32_t, const std::u16string&, uint32_t, const std::u16string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint16_t first;
  memcpy(&first, data, 2);
  bool page = first & 1;
  FuzzLoader loader;
  loader.text.resize((size - 2) / 2);
  if (!loader.text.empty()) memcpy(&loader.text[0], data + 2, loader.text.size() * 2);
  Quiet quiet;
  std::vector<uint8_t> code;
  std::u16string path = page ? u"/f/main.asp" : u"/f/main.vantra";
  int32_t rc = CompileProgram(path, &loader, &quiet, 100, &code);
  if (rc == 0) {
    Module module;
    std::string error;
    if (!ReadByteCode(code.data(), code.size(), &module, &error)) {
      fprintf(stderr, "compiled byte code fails the reader: %s\n", error.c_str());
      abort();
    }
  } else if (!code.empty()) {
    abort();  // a failed compile writes nothing
  }
  FuzzLoader again;
  again.text = loader.text;
  std::vector<Definition> found;
  FindDefinitions(path, u"main", &again, &found);
  // Completion where the text is most often asked about: its end, and a position inside it.
  std::vector<CompletionItem> items;
  for (uint32_t offset : {static_cast<uint32_t>(loader.text.size()), static_cast<uint32_t>(first % (loader.text.size() + 1))}) {
    FuzzLoader third;
    third.text = loader.text;
    FindCompletions(path, offset, &third, &items);
  }
  // A few places spread over the text, the first lines where most names stand.
  std::vector<Reference> uses;
  for (uint32_t line = 1; line <= 3; ++line) {
    uint32_t column = 1 + static_cast<uint32_t>(size % 17) * line;
    DefinitionAt(path, line, column, {}, &again, &found);
    ReferencesAt(path, line, column, {}, &again, &uses);
  }
  return 0;
}
