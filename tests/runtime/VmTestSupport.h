/*
 * Gives tests a one-call path from a TAssembler or raw bytes to a loaded and run machine, with
 * output kept by a TCaptureHost and returned as UTF-8 in a TRunResult; TBareVm instead loads a
 * program whose chunk only returns, for tests that call machine operations directly.
 */
#pragma once
// Runs hand-assembled programs on the machine with a host that keeps the output.
#include <string>
#include <vector>

#include "Program.h"
#include "TAssembler.h"
#include "Vm.h"

namespace vantra {

class TCaptureHost : public IVmHost {
 public:
  std::u16string output;
  std::vector<std::u16string> input;
  void Write(const std::u16string& text) override { output += text; }
  // Serves queued lines front first and reports end of input once the queue is empty.
  bool ReadLine(std::u16string* line) override {
    if (input.empty()) return false;
    *line = input.front();
    input.erase(input.begin());
    return true;
  }
};

struct TRunResult {
  bool loaded = false;
  std::string loadError;
  int exitCode = -1;
  std::string output;  // UTF-8
  std::string report;  // uncaught exception text
};

inline TRunResult RunBytes(const std::vector<uint8_t>& bytes, VmLimits limits = VmLimits(),
                           std::vector<std::u16string> args = {}) {
  TRunResult r;
  Program prog;
  r.loaded = LoadProgram(bytes.data(), bytes.size(), &prog, &r.loadError);
  // After a load failure only loaded and loadError are filled; exitCode stays -1 and output stays
  // empty.
  if (!r.loaded) return r;
  TCaptureHost host;
  CVm vm(&host, limits);
  vm.Load(std::move(prog));
  r.exitCode = vm.Run(args);
  r.output = Narrow(host.output);
  r.report = Narrow(vm.UncaughtReport());
  return r;
}

inline TRunResult RunAsm(TAssembler& a, VmLimits limits = VmLimits()) { return RunBytes(a.Build(), limits); }

// A machine with an empty program, for calling operations directly.
struct TBareVm {
  TCaptureHost host;
  CVm vm{&host};
  TBareVm() {
    TAssembler a;
    a.Chunk().Op(OP_RETNULL);
    std::vector<uint8_t> bytes = a.Build();
    Program prog;
    std::string error;
    LoadProgram(bytes.data(), bytes.size(), &prog, &error);
    vm.Load(std::move(prog));
  }
  std::string Text(const Value& v) {
    std::u16string s;
    vm.AppendText(v, &s);
    return Narrow(s);
  }
  std::string ExceptionText() { return Text(vm.Exception()); }
};

}  // namespace vantra
