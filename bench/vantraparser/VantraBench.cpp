// Compile throughput and peak memory of the VantraScript compiler against luac 5.4, on generated
// programs of about a million lines that do the same things in both languages. Each compile
// runs in a process of its own (this program started again with --compile, or luac5.4), timed
// from start to exit, so both sides pay for reading the source and writing the byte code, and
// each peak is the process's own. Best of three rounds, run in turns; the processor time
// (user + system) is printed beside the elapsed time, as it moves less with the machine's load.
// Usage: vantra_bench [lines]   (built and run by run-bench.sh)
//        vantra_bench --generate [lines]   writes the VantraScript program only, and keeps it
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Compiler.h"
#include "NativeLoader.h"

using namespace vantra;

namespace {

// Fixed paths: main writes both sources here, hands them to the two compiles through their
// argument lists, and removes them after the report.
const char* kVantraFile = "/tmp/vantra_bench.vantra";
const char* kLuaFile = "/tmp/vantra_bench.lua";

// One function of 20 lines in each language; the same statements line for line.
void Generate(unsigned functions, std::string* vantra, std::string* lua) {
  // The longer template is about 400 characters with five unsigned numbers of at most ten digits
  // each, so one function always fits in this buffer.
  char b[4096];
  for (unsigned i = 0; i < functions; ++i) {
    // There is no function before f0, so f0 calls itself; every later fi calls f(i-1). For
    // example, i = 0 gives prev 0 and i = 5 gives prev 4.
    unsigned prev = i ? i - 1 : 0;
    snprintf(b, sizeof b,
             "function f%u(a, b) {\n"
             "  var x = a + %u;\n"
             "  var y = b * 2 - x;\n"
             "  var s = \"name%u\" + string(x);\n"
             "  var list = [x, y, %u];\n"
             "  if (x > y) {\n"
             "    y = y + 1;\n"
             "  } else {\n"
             "    x = x - 1;\n"
             "  }\n"
             "  for (var i = 0; i < 10; i++) {\n"
             "    x += i * 3;\n"
             "  }\n"
             "  while (y > 100) {\n"
             "    y = y / 2;\n"
             "  }\n"
             "  if (a == 0) { return len(list) + len(s); }\n"
             "  return f%u(x - 1, y) + len(list);\n"
             "}\n"
             "\n",
             i, i, i, i % 97, prev);
    *vantra += b;
    // These are the same arguments as the VantraScript template, so the two functions differ only
    // in syntax; 'for i = 0, 9' covers the same ten values as 'i < 10'.
    snprintf(b, sizeof b,
             "function f%u(a, b)\n"
             "  local x = a + %u\n"
             "  local y = b * 2 - x\n"
             "  local s = \"name%u\" .. tostring(x)\n"
             "  local list = {x, y, %u}\n"
             "  if x > y then\n"
             "    y = y + 1\n"
             "  else\n"
             "    x = x - 1\n"
             "  end\n"
             "  for i = 0, 9 do\n"
             "    x = x + i * 3\n"
             "  end\n"
             "  while y > 100 do\n"
             "    y = y / 2\n"
             "  end\n"
             "  if a == 0 then return #list + #s end\n"
             "  return f%u(x - 1, y) + #list\n"
             "end\n"
             "\n",
             i, i, i, i % 97, prev);
    *lua += b;
  }
  // The one top-level call starts at the last function, so the whole call chain is reachable. main
  // passes at least one function, so functions - 1 never wraps.
  snprintf(b, sizeof b, "print(f%u(3, 4));\n", functions - 1);
  *vantra += b;
  snprintf(b, sizeof b, "print(f%u(3, 4))\n", functions - 1);
  *lua += b;
}

// Counts newline characters, so blank separator lines are included. Each template yields 20, plus
// 1 for the print line; 50,000 functions give 1,000,001 lines.
size_t CountLines(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// Returns false if the open fails, the write is short, or the close fails; the close result counts
// because buffered data is flushed there.
bool WriteFile(const char* path, const std::string& text) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

// The child: compile one file and write the byte code.
int CompileChild(const char* path, const char* output) {
  NativeLoader loader;
  std::vector<uint8_t> bytes;
  std::string p = path;
  // The path is widened byte by byte into UTF-16, which keeps an ASCII path such as the /tmp ones
  // unchanged.
  int32_t rc = CompileProgram(std::u16string(p.begin(), p.end()), &loader, nullptr, 100, &bytes);
  // Any nonzero code makes the child exit with 1, which Spawn turns into ok == false.
  if (rc != 0) {
    fprintf(stderr, "compile failed: %08X\n", static_cast<unsigned>(rc));
    return 1;
  }
  FILE* f = fopen(output, "wb");
  if (!f) return 1;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return 0;
}

// One child's figures: elapsed seconds, user plus system seconds, ru_maxrss (kilobytes on Linux),
// and whether it exited normally with status 0.
struct Run {
  double seconds;
  double cpuSeconds;
  long peakKb;
  bool ok;
};

// execv does not search PATH, so argv[0] must be a full path. The clock starts before fork, so
// elapsed time includes process start, reading, compiling and writing.
Run Spawn(char* const argv[]) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv);
    // Reached only if exec fails; _exit skips the parent's copied stdio buffers and atexit work,
    // and status 127 makes the run not ok.
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  memset(&usage, 0, sizeof usage);
  // wait4 fills usage for this one child, so its peak and processor time are the child's own and
  // not the parent's.
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Example: a user time of 1 s 250000 µs plus a system time of 0 s 50000 µs gives 1.3 s.
  double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  return Run{seconds, cpu, usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// Returns the byte count as the end offset, or -1 when the file cannot be opened.
long FileSize(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  // The child form is checked first, so a spawned "self --compile source output" never generates
  // or spawns anything.
  if (argc == 4 && !strcmp(argv[1], "--compile")) return CompileChild(argv[2], argv[3]);
  // --generate is shifted off, so argv[1] is the optional line count in both forms.
  bool generateOnly = argc > 1 && !strcmp(argv[1], "--generate");
  if (generateOnly) {
    --argc;
    ++argv;
  }
  unsigned lines = argc > 1 ? static_cast<unsigned>(atoi(argv[1])) : 1000000;
  // One function per 20 lines: 1,000,000 gives 50,000 functions. Below 20 lines, or a non-numeric
  // argument that atoi reads as 0, still gives one function.
  unsigned functions = lines / 20 ? lines / 20 : 1;
  std::string vantra, lua;
  Generate(functions, &vantra, &lua);
  if (generateOnly) {
    if (!WriteFile(kVantraFile, vantra)) return 1;
    printf("%s\n", kVantraFile);
    return 0;
  }
  if (!WriteFile(kVantraFile, vantra) || !WriteFile(kLuaFile, lua)) {
    fprintf(stderr, "cannot write the generated programs\n");
    return 1;
  }
  // The rates use these counted lines, not the requested number, so the counts match the text
  // actually compiled.
  size_t vLines = CountLines(vantra), lLines = CountLines(lua);
  printf("generated: %zu lines of VantraScript (%.1f MB), %zu lines of Lua (%.1f MB), %u functions each\n",
         vLines, vantra.size() / 1e6, lLines, lua.size() / 1e6, functions);

  char self[4096];
  // readlink does not add a terminator, so one byte is held back and the terminator is written at
  // n.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  // execv takes char* const[], so the arguments are kept in writable arrays rather than string
  // literals.
  char compileArg[] = "--compile";
  char vOut[] = "/tmp/vantra_bench.vxb";
  char luac[] = "/usr/bin/luac5.4";
  char oArg[] = "-o";
  char lOut[] = "/tmp/vantra_bench.luac";
  // Four arguments, which match the argc == 4 check at the top of main.
  char* vantraArgv[] = {self, compileArg, const_cast<char*>(kVantraFile), vOut, nullptr};
  char* luaArgv[] = {luac, oArg, lOut, const_cast<char*>(kLuaFile), nullptr};

  // Times start high and keep the minimum; peaks start at 0 and keep the maximum, so the report
  // pairs the best time with the worst peak.
  Run bestV{1e9, 1e9, 0, true}, bestL{1e9, 1e9, 0, true};
  // The two compilers take turns within each round, so a slow spell on the machine tends to affect
  // both.
  for (int round = 0; round < 3; ++round) {
    Run v = Spawn(vantraArgv);
    Run l = Spawn(luaArgv);
    if (!v.ok || !l.ok) {
      fprintf(stderr, "a compile failed (vantra %d, luac %d)\n", v.ok, l.ok);
      return 1;
    }
    printf("round %d: VantraScript %.3f s (%.3f s CPU), %ld KB peak; luac5.4 %.3f s (%.3f s CPU), %ld KB peak\n",
           round + 1, v.seconds, v.cpuSeconds, v.peakKb, l.seconds, l.cpuSeconds, l.peakKb);
    if (v.seconds < bestV.seconds) bestV.seconds = v.seconds;
    if (l.seconds < bestL.seconds) bestL.seconds = l.seconds;
    if (v.cpuSeconds < bestV.cpuSeconds) bestV.cpuSeconds = v.cpuSeconds;
    if (l.cpuSeconds < bestL.cpuSeconds) bestL.cpuSeconds = l.cpuSeconds;
    if (v.peakKb > bestV.peakKb) bestV.peakKb = v.peakKb;
    if (l.peakKb > bestL.peakKb) bestL.peakKb = l.peakKb;
  }
  // Example: 1,000,001 lines in a best time of 0.8 s gives about 1.25 million lines per second.
  double vRate = vLines / bestV.seconds, lRate = lLines / bestL.seconds;
  double vCode = FileSize(vOut) / 1e6, lCode = FileSize(lOut) / 1e6;
  printf("VantraScript compiler: %.0f lines/s (best %.3f s; %.0f lines/s of CPU), peak memory %.1f MB, byte code %.1f MB\n",
         vRate, bestV.seconds, vLines / bestV.cpuSeconds, bestV.peakKb / 1024.0, vCode);
  printf("luac5.4:               %.0f lines/s (best %.3f s; %.0f lines/s of CPU), peak memory %.1f MB, byte code %.1f MB\n",
         lRate, bestL.seconds, lLines / bestL.cpuSeconds, bestL.peakKb / 1024.0, lCode);
  // A ratio above 1 means VantraScript compiles more lines per second than luac; only the elapsed
  // ratio decides "met" below.
  double ratio = vRate / lRate;
  double cpuRatio = (vLines / bestV.cpuSeconds) / (lLines / bestL.cpuSeconds);
  double memory = static_cast<double>(bestV.peakKb) / static_cast<double>(bestL.peakKb);
  // Both byte-code sizes are read before the outputs are removed below.
  double code = vCode / lCode;
  printf("lines per second against luac: %.2f elapsed, %.2f CPU  (bar: at least 1.0) %s\n", ratio, cpuRatio,
         ratio >= 1.0 ? "met" : "NOT met");
  printf("peak memory against luac:      %.2f  (bar: at most 1.5) %s\n", memory, memory <= 1.5 ? "met" : "NOT met");
  printf("byte code size against luac:   %.2f  (bar: at most 1.1) %s\n", code, code <= 1.1 ? "met" : "NOT met");
  remove(kVantraFile);
  remove(kLuaFile);
  remove(vOut);
  remove(lOut);
  return 0;
}
