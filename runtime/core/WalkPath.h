#pragma once
// The Arrays and Maps a recursive walk over a value is inside, outermost first. A container met
// again on its own path is a cycle, which the walk must not follow. Each container on the path
// is rooted while it is walked: a walk that runs the script's toString may see it dropped from
// its parent and collected.
#include <algorithm>

#include "Vm.h"

namespace vantra {

class CWalkPath {
 public:
  explicit CWalkPath(CVm& vm) : vm_(vm), rootAt_(vm.tempRoots.size()) {}
  ~CWalkPath() { vm_.tempRoots.resize(rootAt_); }
  CWalkPath(const CWalkPath&) = delete;
  CWalkPath& operator=(const CWalkPath&) = delete;

  // False when v is already on the path (the walk would go round for ever).
  bool Enter(const Value& v) {
    auto first = vm_.tempRoots.begin() + std::ptrdiff_t(rootAt_);
    auto same = [&](const Value& on) { return on.o == v.o; };
    if (std::find_if(first, vm_.tempRoots.end(), same) != vm_.tempRoots.end()) return false;
    vm_.tempRoots.push_back(v);
    return true;
  }
  void Leave() { vm_.tempRoots.pop_back(); }

 private:
  CVm& vm_;
  size_t rootAt_;
};

}  // namespace vantra
