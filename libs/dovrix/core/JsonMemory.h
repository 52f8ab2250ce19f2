#pragma once
// Every block the JSON core takes from the heap goes through these two functions, so that the
// number of live blocks can be checked for leaks.
#include <cstddef>
#include <cstdint>

namespace dovrix {

void* JsonAllocate(size_t bytes);  // null on failure or when bytes does not fit
void JsonFree(void* block);        // null allowed
intptr_t JsonLiveBlocks();

}  // namespace dovrix
