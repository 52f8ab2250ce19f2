#include "JsonEdit.h"

#include <cstring>

#include "JsonMemory.h"
#include "JsonStack.h"

namespace dovrix {

namespace {

// Would putting `value` into `target` make a cycle? It would when `value` is `target` or one of
// its ancestors. The walk up from `target` and a walk through the subtree of `value` go in
// step, and the first to end decides, so that neither a deep target nor a large value makes
// an insertion slow.
JsonResult CheckCycle(JsonNode* target, JsonNode* value) {
  // An empty container is nobody's ancestor; new containers usually go in empty.
  if (value->length == 0) return value == target ? kJsonCycle : kJsonOk;
  TJsonStack<JsonNode*> below;
  bool walkBelow = !JsonFailed(below.Push(value));
  for (JsonNode* up = target;;) {
    if (up == value) return kJsonCycle;
    up = JsonAsContainer(up)->parent;
    if (!up) return kJsonOk;
    if (!walkBelow) continue;
    if (below.Empty()) return kJsonOk;
    const JsonContainer* c = JsonAsContainer(below.Pop());
    for (uint32_t i = 0; i < c->length && walkBelow; ++i) {
      JsonNode* child = c->kind == JsonKind::Array ? JsonElements(c)[i] : JsonMembers(c)[i].value;
      if (child == target) return kJsonCycle;
      // Without room for the walk below, the walk up alone still decides.
      if (JsonIsContainer(child)) walkBelow = !JsonFailed(below.Push(child));
    }
  }
}

// May `value` go into `target` in place of `replaced` (null when nothing is replaced)?
JsonResult CheckInsert(JsonNode* target, JsonNode* value, const JsonNode* replaced) {
  if (!value) return kJsonInvalidArg;
  if (!JsonIsContainer(value) || value == replaced) return kJsonOk;
  JsonResult r = CheckCycle(target, value);
  if (JsonFailed(r)) return r;
  return JsonAsContainer(value)->parent ? kJsonHeld : kJsonOk;
}

void Adopt(JsonNode* container, JsonNode* value) {
  JsonAddRef(value);
  if (JsonIsContainer(value)) JsonAsContainer(value)->parent = container;
}

// Takes the container's reference off a child leaving it; `removed` receives it when given.
void Disown(JsonNode* value, JsonNode** removed) {
  if (JsonIsContainer(value)) JsonAsContainer(value)->parent = nullptr;
  if (removed) {
    *removed = value;
  } else {
    JsonRelease(value);
  }
}

JsonResult Reserve(JsonContainer* c, size_t needed, size_t entryBytes) {
  size_t capacity = JsonCapacity(c);
  if (capacity >= needed) return kJsonOk;
  if (needed > UINT32_MAX) return kJsonOverflow;
  capacity = capacity < 4 ? 4 : capacity * 2;
  if (capacity < needed) capacity = needed;
  if (capacity > UINT32_MAX) capacity = UINT32_MAX;
  if (capacity > (SIZE_MAX - sizeof(JsonItems)) / entryBytes) return kJsonOverflow;
  auto* items = static_cast<JsonItems*>(JsonAllocate(sizeof(JsonItems) + capacity * entryBytes));
  if (!items) return kJsonOutOfMemory;
  items->capacity = capacity;
  items->spare = 0;
  if (c->length) memcpy(items + 1, c->entries, c->length * entryBytes);
  JsonFreeEntries(c);
  c->entries = items + 1;
  return kJsonOk;
}

}  // namespace

size_t JsonFindMember(const JsonNode* object, const char16_t* name, size_t length) {
  if (object->kind != JsonKind::Object) return kJsonNoIndex;
  const JsonContainer* c = JsonAsContainer(object);
  JsonMember* members = JsonMembers(c);
  for (uint32_t i = 0; i < c->length; ++i) {
    if (JsonTextEquals(members[i].name, name, length)) return i;
  }
  return kJsonNoIndex;
}

JsonResult JsonSetMember(JsonNode* object, const char16_t* name, size_t length, JsonNode* value) {
  if (!object || object->kind != JsonKind::Object || (!name && length)) return kJsonInvalidArg;
  JsonContainer* c = JsonAsContainer(object);
  size_t index = JsonFindMember(object, name, length);
  JsonNode* replaced = index == kJsonNoIndex ? nullptr : JsonMembers(c)[index].value;
  JsonResult r = CheckInsert(object, value, replaced);
  if (JsonFailed(r)) return r;
  if (replaced) {
    if (replaced == value) return kJsonOk;
    Adopt(object, value);
    JsonMembers(c)[index].value = value;
    Disown(replaced, nullptr);
    return kJsonOk;
  }
  r = Reserve(c, static_cast<size_t>(c->length) + 1, sizeof(JsonMember));
  if (JsonFailed(r)) return r;
  JsonNode* nameNode;
  r = JsonNewString(name, length, &nameNode);
  if (JsonFailed(r)) return r;
  Adopt(object, value);
  JsonMembers(c)[c->length++] = JsonMember{nameNode, value};
  return kJsonOk;
}

JsonResult JsonRemoveMember(JsonNode* object, size_t index, JsonNode** removed) {
  if (removed) *removed = nullptr;
  if (!object || object->kind != JsonKind::Object) return kJsonInvalidArg;
  JsonContainer* c = JsonAsContainer(object);
  if (index >= c->length) return kJsonBadIndex;
  JsonMember* members = JsonMembers(c);
  JsonMember gone = members[index];
  memmove(members + index, members + index + 1, (c->length - index - 1) * sizeof(JsonMember));
  --c->length;
  JsonRelease(gone.name);
  Disown(gone.value, removed);
  return kJsonOk;
}

JsonResult JsonInsertElement(JsonNode* array, size_t index, JsonNode* value) {
  if (!array || array->kind != JsonKind::Array) return kJsonInvalidArg;
  JsonContainer* c = JsonAsContainer(array);
  if (index > c->length) return kJsonBadIndex;
  JsonResult r = CheckInsert(array, value, nullptr);
  if (JsonFailed(r)) return r;
  r = Reserve(c, static_cast<size_t>(c->length) + 1, sizeof(JsonNode*));
  if (JsonFailed(r)) return r;
  JsonNode** elements = JsonElements(c);
  memmove(elements + index + 1, elements + index, (c->length - index) * sizeof(JsonNode*));
  Adopt(array, value);
  elements[index] = value;
  ++c->length;
  return kJsonOk;
}

JsonResult JsonReplaceElement(JsonNode* array, size_t index, JsonNode* value) {
  if (!array || array->kind != JsonKind::Array) return kJsonInvalidArg;
  JsonContainer* c = JsonAsContainer(array);
  if (index >= c->length) return kJsonBadIndex;
  JsonNode** elements = JsonElements(c);
  JsonNode* replaced = elements[index];
  JsonResult r = CheckInsert(array, value, replaced);
  if (JsonFailed(r) || replaced == value) return r;
  Adopt(array, value);
  elements[index] = value;
  Disown(replaced, nullptr);
  return kJsonOk;
}

JsonResult JsonRemoveElement(JsonNode* array, size_t index, JsonNode** removed) {
  if (removed) *removed = nullptr;
  if (!array || array->kind != JsonKind::Array) return kJsonInvalidArg;
  JsonContainer* c = JsonAsContainer(array);
  if (index >= c->length) return kJsonBadIndex;
  JsonNode** elements = JsonElements(c);
  JsonNode* gone = elements[index];
  memmove(elements + index, elements + index + 1, (c->length - index - 1) * sizeof(JsonNode*));
  --c->length;
  Disown(gone, removed);
  return kJsonOk;
}

void JsonClear(JsonNode* container) {
  if (!container || !JsonIsContainer(container)) return;
  JsonContainer* c = JsonAsContainer(container);
  // Children go from the back, so that the container is consistent at every step.
  while (c->length) {
    if (c->kind == JsonKind::Array) {
      JsonRemoveElement(c, c->length - 1, nullptr);
    } else {
      JsonRemoveMember(c, c->length - 1, nullptr);
    }
  }
}

}  // namespace dovrix
