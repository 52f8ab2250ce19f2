#pragma once
// Results of the portable JSON core. The values are the HRESULTs the COM shell hands on
// unchanged, spelt out here so that the core needs no Windows header.
#include <cstdint>

namespace dovrix {

using JsonResult = int32_t;

constexpr JsonResult kJsonOk = 0;
constexpr JsonResult kJsonFalse = 1;  // nothing to do
constexpr JsonResult kJsonOutOfMemory = static_cast<JsonResult>(0x8007000Eu);
constexpr JsonResult kJsonInvalidArg = static_cast<JsonResult>(0x80070057u);
constexpr JsonResult kJsonSyntax = static_cast<JsonResult>(0x8007000Du);      // invalid data
constexpr JsonResult kJsonTooDeep = static_cast<JsonResult>(0x800703E9u);     // stack overflow
constexpr JsonResult kJsonDuplicate = static_cast<JsonResult>(0x800700B7u);   // already exists
constexpr JsonResult kJsonNotFound = static_cast<JsonResult>(0x80070490u);
constexpr JsonResult kJsonOverflow = static_cast<JsonResult>(0x80070216u);    // arithmetic overflow
constexpr JsonResult kJsonWrongKind = static_cast<JsonResult>(0x8007065Du);   // invalid data type
constexpr JsonResult kJsonBadIndex = static_cast<JsonResult>(0x8000000Bu);    // out of bounds
constexpr JsonResult kJsonCycle = static_cast<JsonResult>(0x80070423u);       // circular dependency
constexpr JsonResult kJsonHeld = static_cast<JsonResult>(0x800700AAu);        // in use elsewhere
constexpr JsonResult kJsonWriteFault = static_cast<JsonResult>(0x8007001Du);  // short write

inline bool JsonFailed(JsonResult r) { return r < 0; }

// Containers nest at most this deep in parsed text; deeper text fails with kJsonTooDeep.
constexpr uint32_t kJsonMaxDepth = 512;

}  // namespace dovrix
