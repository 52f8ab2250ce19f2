#pragma once
// What the runtime's fuzz targets share: a host with nothing outside the process (output is
// dropped, there is no input, file or network, and waiting only moves a clock of its own), and
// one bounded run of a loaded program. A run that crashes, trips a sanitizer or never ends is a
// fault of the machine, whatever the program does.
#include <cstdint>
#include <string>
#include <utility>

#include "Program.h"
#include "Vm.h"

namespace vantra {

class CFuzzHost : public IVmHost {
 public:
  void Write(const std::u16string& text) override { written += text.size(); }
  double NowMs() override { return clock; }
  void SleepMs(double ms) override { clock += ms; }
  size_t written = 0;
  double clock = 0;
};

inline void RunFuzzedProgram(Program program) {
  CFuzzHost host;
  VmLimits limits;
  limits.memoryLimit = size_t(32) << 20;
  limits.maxFrames = 500;
  // Every safe point collects, so a value that native code forgets to root is freed at once
  // and read after, and the collection count bounds a script that never ends. Each collection
  // marks the whole heap and register stack: the limits above keep a run under a second.
  limits.gcStress = true;
  limits.maxCollections = 2000;
  CVm vm(&host, limits);
  vm.Load(std::move(program));
  vm.Run({u"first", u"second"});
}

}  // namespace vantra
