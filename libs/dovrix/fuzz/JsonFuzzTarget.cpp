// libFuzzer target for the portable JSON core: the input's bytes are UTF-16 code units. Text
// that parses must survive both layouts: written, read back and written again, it gives the
// same text; and every number must convert without harm. A second reader checks the core from
// outside (SecondReader.h), so that a fault that stays consistent with itself is caught too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "JsonEdit.h"
#include "JsonMemory.h"
#include "JsonNumber.h"
#include "JsonParser.h"
#include "JsonWriter.h"
#include "SecondReader.h"

using namespace dovrix;

namespace {

class CTextSink final : public JsonSink {
 public:
  JsonResult Write(const char16_t* chars, size_t count) override {
    text.insert(text.end(), chars, chars + count);
    return kJsonOk;
  }
  std::vector<char16_t> text;
};

std::vector<char16_t> Write(const JsonNode* root, JsonLayout layout) {
  CTextSink sink;
  if (JsonFailed(JsonWrite(root, layout, &sink))) abort();
  return sink.text;
}

JsonNode* Parse(const std::vector<char16_t>& text) {
  JsonNode* root = nullptr;
  if (JsonFailed(JsonParse(text.data(), text.size(), &root))) abort();
  return root;
}

void ReadNumbers(const JsonNode* n) {
  if (n->kind == JsonKind::Number) {
    double d;
    int64_t i;
    JsonNumberToDouble(n, &d);
    JsonNumberToInt64(n, &i);
    return;
  }
  if (!JsonIsContainer(n)) return;
  const JsonContainer* c = JsonAsContainer(n);
  for (uint32_t i = 0; i < c->length; ++i) {
    ReadNumbers(c->kind == JsonKind::Array ? JsonElements(c)[i] : JsonMembers(c)[i].value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> input(size / 2);
  if (!input.empty()) memcpy(input.data(), data, input.size() * 2);
  intptr_t blocks = JsonLiveBlocks();
  JsonNode* root = nullptr;
  JsonResult parsed = JsonParse(input.data(), input.size(), &root);
  if (JsonFailed(parsed)) {
    if (root || JsonLiveBlocks() != blocks) abort();  // a failed parse leaves nothing behind
    dovrix_fuzz::CheckAgainstSecondReader(input.data(), input.size(), parsed, nullptr, {});
    return 0;
  }
  ReadNumbers(root);
  std::vector<char16_t> compact = Write(root, JsonLayout::kJsonCompact);
  dovrix_fuzz::CheckAgainstSecondReader(input.data(), input.size(), parsed, root, compact);
  std::vector<char16_t> pretty = Write(root, JsonLayout::kJsonProjectFile);
  JsonNode* again = Parse(compact);
  if (Write(again, JsonLayout::kJsonCompact) != compact) abort();
  JsonNode* fromPretty = Parse(pretty);
  if (Write(fromPretty, JsonLayout::kJsonCompact) != compact) abort();
  if (Write(fromPretty, JsonLayout::kJsonProjectFile) != pretty) abort();
  // Editing: empty the parsed container from the back.
  JsonClear(again);
  JsonRelease(fromPretty);
  JsonRelease(again);
  JsonRelease(root);
  if (JsonLiveBlocks() != blocks) abort();
  return 0;
}
