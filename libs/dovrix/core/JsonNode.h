#pragma once
// The document model of the JSON core: reference-counted nodes, portable C++ only.
//
// Scalars carry their text right behind the 16-byte node, in the same allocation: strings as
// UTF-16, numbers as the exact text they were read from, packed four bits a character (their
// grammar has only fifteen characters; see JsonNumber.h). true, false and null are
// shared static nodes. Containers hold their children in a separate item buffer: pointers for
// arrays, (name, value) pairs for objects, in document order. Nodes made by the parser live in
// large chunks (JsonChunk.h) that are freed when their last node goes; nodes made one at a time
// come from the heap.
//
// A number of at most 15 characters inside a parsed container takes no node: the container's
// entry holds it in place of a pointer, marked by its lowest bit (nodes are 8-byte aligned),
// with the characters' four-bit codes above the low four bits, unused codes all ones. Such an
// entry is never counted or freed; JsonEntryNode reads it as a node.
//
// A container is held by at most one container at a time and remembers it, so that inserting a
// container into its own subtree can be refused by walking up from the target. Scalars are
// immutable and may be shared freely. Reference counts are atomic; everything else about a
// document belongs to one thread at a time.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "JsonResult.h"

namespace dovrix {

enum class JsonKind : uint8_t { Null, False, True, Number, String, Array, Object };

enum JsonNodeFlags : uint8_t {
  kNodeStatic = 1,   // shared literal: never counted, never freed
  kNodeInChunk = 2,  // lives in a chunk; chunkOffset leads back to it
  kNodeSharedName = 4,  // the one node of its text among the member names of one parse
  kNodeInlineEntries = 8,  // a container whose entries follow it in its own block
};

struct JsonNode {
  std::atomic<uint32_t> refs;
  JsonKind kind;
  uint8_t flags;
  uint16_t spare;
  uint32_t length;       // characters of a string or number, or children of a container
  uint32_t chunkOffset;  // bytes from the chunk's start, with kNodeInChunk
};
static_assert(sizeof(JsonNode) == 16, "nodes are packed for large documents");

struct JsonMember {
  JsonNode* name;  // a string node
  JsonNode* value;
};

// Header of a container's entries on the heap; the entries follow it. A parsed container's
// entries follow the container itself instead (kNodeInlineEntries), exactly as many as it was
// parsed with: the first insertion moves them to the heap.
struct JsonItems {
  uint64_t capacity;
  uint64_t spare;
};

struct JsonContainer : JsonNode {
  void* entries;      // JsonNode* of an array, JsonMember of an object; null while there are none
  JsonNode* parent;   // the container holding this one; while being freed, the next to free
};

static_assert(sizeof(void*) == 8, "an entry holds a short number in place of a 64-bit pointer");

constexpr size_t kJsonInlineDigits = 15;  // characters of a number kept in its entry at most

inline bool JsonIsInlineNumber(const JsonNode* entry) { return reinterpret_cast<uintptr_t>(entry) & 1; }
// The entry for number text of at most kJsonInlineDigits characters, already in four-bit codes.
inline JsonNode* JsonInlineNumber(uint64_t codes) { return reinterpret_cast<JsonNode*>((codes << 4) | 1); }

// Room for a short number read out of its entry: a static node, whose text follows it.
struct JsonNumberCopy {
  JsonNode node;
  uint64_t codes;
};
// The node an entry stands for: the entry itself, or the number it holds, read into `copy`.
const JsonNode* JsonEntryNode(const JsonNode* entry, JsonNumberCopy* copy);

inline bool JsonIsContainer(const JsonNode* n) {
  return !JsonIsInlineNumber(n) && (n->kind == JsonKind::Array || n->kind == JsonKind::Object);
}
// The characters of a string node.
inline const char16_t* JsonText(const JsonNode* n) { return reinterpret_cast<const char16_t*>(n + 1); }
inline char16_t* JsonText(JsonNode* n) { return reinterpret_cast<char16_t*>(n + 1); }
inline JsonContainer* JsonAsContainer(JsonNode* n) { return static_cast<JsonContainer*>(n); }
inline const JsonContainer* JsonAsContainer(const JsonNode* n) { return static_cast<const JsonContainer*>(n); }
inline JsonNode** JsonElements(const JsonContainer* c) { return static_cast<JsonNode**>(c->entries); }
inline JsonMember* JsonMembers(const JsonContainer* c) { return static_cast<JsonMember*>(c->entries); }
// Entries the container has room for.
inline size_t JsonCapacity(const JsonContainer* c) {
  if (!c->entries) return 0;
  if (c->flags & kNodeInlineEntries) return c->length;
  return static_cast<const JsonItems*>(c->entries)[-1].capacity;
}
// Bytes of a string node of `length` characters and of a number node of `length` characters,
// rounded to keep chunks aligned.
inline size_t JsonStringBytes(size_t length) { return (sizeof(JsonNode) + length * 2 + 7) & ~static_cast<size_t>(7); }
inline size_t JsonNumberBytes(size_t length) { return (sizeof(JsonNode) + (length + 1) / 2 + 7) & ~static_cast<size_t>(7); }

JsonNode* JsonLiteral(JsonKind kind);  // the shared null, false or true node
// Both do nothing for static nodes and for numbers held in an entry.
void JsonAddRef(JsonNode* node);
// Gives back one reference; a node whose last reference goes frees its subtree without
// recursion, so that any depth is safe.
void JsonRelease(JsonNode* node);
void JsonFreeEntries(JsonContainer* container);

// Heap-made nodes, each with one reference for the caller.
JsonResult JsonNewString(const char16_t* chars, size_t length, JsonNode** out);
JsonResult JsonNewContainer(JsonKind kind, JsonNode** out);

// Equal texts of a string node and characters.
bool JsonTextEquals(const JsonNode* node, const char16_t* chars, size_t length);

}  // namespace dovrix
