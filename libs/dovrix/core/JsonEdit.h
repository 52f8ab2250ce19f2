#pragma once
// Changing containers. Values are inserted with a reference of the container's own; the caller
// keeps its reference. A container may sit in one container at a time: inserting one that is
// already held elsewhere fails with kJsonHeld, and inserting one into its own subtree (which
// would make a cycle) fails with kJsonCycle. Failures leave the container unchanged.
#include <cstddef>

#include "JsonNode.h"

namespace dovrix {

constexpr size_t kJsonNoIndex = static_cast<size_t>(-1);

// Index of the member with that name, or kJsonNoIndex.
size_t JsonFindMember(const JsonNode* object, const char16_t* name, size_t length);
// Replaces the value of the member with that name in place, or appends a new member.
JsonResult JsonSetMember(JsonNode* object, const char16_t* name, size_t length, JsonNode* value);
// removed (may be null) receives the container's reference on the removed value.
JsonResult JsonRemoveMember(JsonNode* object, size_t index, JsonNode** removed);

// index == count appends.
JsonResult JsonInsertElement(JsonNode* array, size_t index, JsonNode* value);
JsonResult JsonReplaceElement(JsonNode* array, size_t index, JsonNode* value);
JsonResult JsonRemoveElement(JsonNode* array, size_t index, JsonNode** removed);

// Removes every child of an array or object.
void JsonClear(JsonNode* container);

}  // namespace dovrix
