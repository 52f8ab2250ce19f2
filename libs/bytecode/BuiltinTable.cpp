/*
 * Maps a builtin's UTF-16 name to its kBuiltins index, or -1, through a table built on first call;
 * a repeated name keeps its first index.
 */
#include "BuiltinTable.h"

#include <string_view>
#include <unordered_map>

namespace vantra {

int FindBuiltin(const char16_t* name, unsigned length) {
  static const std::unordered_map<std::u16string_view, int> index = [] {
    std::unordered_map<std::u16string_view, int> m;
    for (unsigned i = 0; i < kBuiltinCount; ++i) m.emplace(kBuiltins[i].name, static_cast<int>(i));
    return m;
  }();
  auto it = index.find(std::u16string_view(name, length));
  return it == index.end() ? -1 : it->second;
}

}  // namespace vantra
