#pragma once
// Methods of the language's own values: arrays (push, pop, sort, ...), maps (has, keys, ...)
// and strings. A script calls them as members (`list.push(x)`), so they need no global names.
#include <string>

#include "Vm.h"

namespace vantra {

// Calls the method name of self (an Array, Map or String). *known is false, with nothing
// thrown, when the kind has no method of that name.
int CallValueMethod(CVm& vm, const Value& self, const std::u16string& name, const Value* args,
                    unsigned count, Value* result, bool* known);

}  // namespace vantra
