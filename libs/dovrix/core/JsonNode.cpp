#include "JsonNode.h"

#include <cstring>

#include "JsonChunk.h"
#include "JsonMemory.h"

namespace dovrix {

namespace {

JsonNode g_null{{1}, JsonKind::Null, kNodeStatic, 0, 0, 0};
JsonNode g_false{{1}, JsonKind::False, kNodeStatic, 0, 0, 0};
JsonNode g_true{{1}, JsonKind::True, kNodeStatic, 0, 0, 0};

void FreeBlock(void* block, uint8_t flags, uint32_t offset) {
  if (flags & kNodeInChunk) {
    JsonChunkFree(block, offset);
  } else {
    JsonFree(block);
  }
}

// True when the caller gave back the last reference. A count of 1 seen by its holder cannot
// rise any more, which spares the atomic write for the many nodes of a tree being freed.
bool DropReference(JsonNode* node) {
  if (node->refs.load(std::memory_order_acquire) == 1) return true;
  return node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void FreeNode(JsonNode* node) { FreeBlock(node, node->flags, node->chunkOffset); }

// Frees the nodes of a tree: those in chunks are counted off in runs, since nodes freed one
// after another mostly share a chunk, and one atomic operation a run costs less than one a
// node. A chunk is given back only later than its last node, never earlier.
class CFreeRun {
 public:
  CFreeRun() = default;
  CFreeRun(const CFreeRun&) = delete;
  CFreeRun& operator=(const CFreeRun&) = delete;
  ~CFreeRun() { Flush(); }

  void Free(JsonNode* node) {
    if (!(node->flags & kNodeInChunk)) {
      JsonFree(node);
      return;
    }
    char* chunk = reinterpret_cast<char*>(node) - node->chunkOffset;
    if (chunk != chunk_) {
      Flush();
      chunk_ = chunk;
    }
    ++count_;
  }

  void Flush() {
    if (count_) JsonChunkFreeMany(chunk_, count_);
    chunk_ = nullptr;
    count_ = 0;
  }

 private:
  char* chunk_ = nullptr;
  uint32_t count_ = 0;
};

}  // namespace

JsonResult JsonNewString(const char16_t* chars, size_t length, JsonNode** out) {
  *out = nullptr;
  if (length > UINT32_MAX) return kJsonOverflow;
  auto* node = static_cast<JsonNode*>(JsonAllocate(JsonStringBytes(length)));
  if (!node) return kJsonOutOfMemory;
  node->refs.store(1, std::memory_order_relaxed);
  node->kind = JsonKind::String;
  node->flags = 0;
  node->spare = 0;
  node->length = static_cast<uint32_t>(length);
  node->chunkOffset = 0;
  if (length) memcpy(JsonText(node), chars, length * 2);
  *out = node;
  return kJsonOk;
}

JsonNode* JsonLiteral(JsonKind kind) {
  switch (kind) {
    case JsonKind::True: return &g_true;
    case JsonKind::False: return &g_false;
    default: return &g_null;
  }
}

const JsonNode* JsonEntryNode(const JsonNode* entry, JsonNumberCopy* copy) {
  if (!JsonIsInlineNumber(entry)) return entry;
  uint64_t codes = reinterpret_cast<uintptr_t>(entry) >> 4;
  uint32_t length = 0;
  while (length < kJsonInlineDigits && ((codes >> (4 * length)) & 15) != 15) ++length;
  copy->node.refs.store(1, std::memory_order_relaxed);
  copy->node.kind = JsonKind::Number;
  copy->node.flags = kNodeStatic;
  copy->node.spare = 0;
  copy->node.length = length;
  copy->node.chunkOffset = 0;
  copy->codes = codes;  // character i in bits 4i to 4i + 3: the layout of a number node's text
  return &copy->node;
}

void JsonAddRef(JsonNode* node) {
  if (JsonIsInlineNumber(node)) return;
  if (!(node->flags & kNodeStatic)) node->refs.fetch_add(1, std::memory_order_relaxed);
}

void JsonFreeEntries(JsonContainer* c) {
  if (c->entries && !(c->flags & kNodeInlineEntries)) JsonFree(static_cast<JsonItems*>(c->entries) - 1);
  c->entries = nullptr;
  c->flags &= static_cast<uint8_t>(~kNodeInlineEntries);
}

void JsonRelease(JsonNode* node) {
  if (!node || JsonIsInlineNumber(node) || (node->flags & kNodeStatic)) return;
  if (!DropReference(node)) return;
  if (!JsonIsContainer(node)) {
    FreeNode(node);
    return;
  }
  // Containers whose last reference went wait in a list linked through their parent field,
  // which no longer means anything for them.
  JsonContainer* pending = JsonAsContainer(node);
  pending->parent = nullptr;
  CFreeRun run;
  auto drop = [&pending, &run](JsonNode* child) {
    if (JsonIsInlineNumber(child) || (child->flags & kNodeStatic)) return;
    if (JsonIsContainer(child)) JsonAsContainer(child)->parent = nullptr;
    if (!DropReference(child)) return;
    if (JsonIsContainer(child)) {
      JsonAsContainer(child)->parent = pending;
      pending = JsonAsContainer(child);
    } else {
      run.Free(child);
    }
  };
  while (pending) {
    JsonContainer* c = pending;
    pending = static_cast<JsonContainer*>(c->parent);
    if (c->kind == JsonKind::Array) {
      JsonNode** elements = JsonElements(c);
      for (uint32_t i = 0; i < c->length; ++i) drop(elements[i]);
    } else {
      JsonMember* members = JsonMembers(c);
      for (uint32_t i = 0; i < c->length; ++i) {
        drop(members[i].name);
        drop(members[i].value);
      }
    }
    JsonFreeEntries(c);
    run.Free(c);
  }
}

JsonResult JsonNewContainer(JsonKind kind, JsonNode** out) {
  *out = nullptr;
  if (kind != JsonKind::Array && kind != JsonKind::Object) return kJsonInvalidArg;
  auto* c = static_cast<JsonContainer*>(JsonAllocate(sizeof(JsonContainer)));
  if (!c) return kJsonOutOfMemory;
  c->refs.store(1, std::memory_order_relaxed);
  c->kind = kind;
  c->flags = 0;
  c->spare = 0;
  c->length = 0;
  c->chunkOffset = 0;
  c->entries = nullptr;
  c->parent = nullptr;
  *out = c;
  return kJsonOk;
}

bool JsonTextEquals(const JsonNode* node, const char16_t* chars, size_t length) {
  return node->length == length && (length == 0 || memcmp(JsonText(node), chars, length * 2) == 0);
}

}  // namespace dovrix
