// check_bench: the check the editor runs as the user types, through VantraParser.dll ordinal 8
// as the IDE calls it, on a generated program of about 10,000 lines held in memory (an unsaved
// text). Prints the median of the rounds against the bar of 50 ms, for a clean program and for
// the same program with a syntax error every 500 lines.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "VantraParser.h"

namespace {

class CCounter final : public IVantraCompilerStatus {
 public:
  // Calls to ReportError during one check; Measure makes a new counter each round, so this is that
  // round's count.
  int errors = 0;
  void STDMETHODCALLTYPE BeginFile(const wchar_t*) override {}
  void STDMETHODCALLTYPE EndCompile(HRESULT) override {}
  void STDMETHODCALLTYPE ReportError(HRESULT, int, const wchar_t*, const wchar_t*) override { ++errors; }
  // Every option asked for is answered with 100000, whatever its number.
  HRESULT STDMETHODCALLTYPE QueryOption(unsigned int, unsigned int* value) override {
    *value = 100000;
    return S_OK;
  }
};

// Functions of 25 lines with locals, branches, loops, strings, arrays and calls.
std::wstring Program(int lines, bool broken) {
  std::wstring text;
  wchar_t block[2048];
  int written = 0;
  // Blocks of 21 lines are appended until at least the requested number of lines is written. For
  // 10000 lines, 477 blocks give 10017 lines, and the println makes 10018.
  for (int i = 0; written < lines; ++i) {
    // Every 24th block, block 0 included, gets var broken = ; in place of a no-op, about one per
    // 504 lines. Each function calls the one before it, and f0 calls itself.
    int length = swprintf(block, 2048,
                          L"function f%d(a, b) {\n"
                          L"  var x = a + %d;\n"
                          L"  var y = b * 2 - x;\n"
                          L"  var s = \"name%d\" + string(x);\n"
                          L"  var list = [x, y, %d];\n"
                          L"  if (x > y) {\n"
                          L"    y = y + 1;\n"
                          L"  } else {\n"
                          L"    x = x - 1;\n"
                          L"  }\n"
                          L"  for (var i = 0; i < 10; i++) {\n"
                          L"    x += i * 3;\n"
                          L"  }\n"
                          L"  while (y > 100) {\n"
                          L"    y = y / 2;\n"
                          L"  }\n"
                          L"  %ls\n"
                          L"  if (a == 0) { return len(list) + len(s); }\n"
                          L"  return f%d(x - 1, y) + len(list);\n"
                          L"}\n"
                          L"\n",
                          i, i, i, i % 97, broken && i % 24 == 0 ? L"var broken = ;" : L"x = x + 0;", i ? i - 1 : 0);
    text.append(block, static_cast<size_t>(length));
    written += 21;
  }
  text += L"println(f10(3, 4));\n";
  return text;
}

// Takes a copy so the caller's order is kept; with 21 rounds, index 10 is the exact middle.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Measure(const wchar_t* what, const std::wstring& text, int rounds) {
  const wchar_t* path = L"C:\\bench\\unsaved.vantra";
  VpSourceText source = {path, text.c_str(), static_cast<unsigned>(text.size())};
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> times;
  int errors = 0;
  HRESULT result = S_OK;
  for (int i = 0; i < rounds; ++i) {
    CCounter counter;
    LARGE_INTEGER start, end;
    // Only the VpCheckTexts call is inside the timed span; the counter is built before the clock
    // starts.
    QueryPerformanceCounter(&start);
    result = VpCheckTexts(path, &source, 1, &counter);
    QueryPerformanceCounter(&end);
    times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
    // The printed errors and result are those of the last round.
    errors = counter.errors;
  }
  // Lines are counted as newline characters, so the figure includes the closing println line.
  int lines = static_cast<int>(std::count(text.begin(), text.end(), L'\n'));
  double median = Median(times);
  printf("%-28ls %6d lines  %4d errors  result 0x%08lX  median %7.2f ms  min %7.2f ms  (bar 50 ms: %s)\n", what, lines,
         errors, static_cast<unsigned long>(result), median, *std::min_element(times.begin(), times.end()),
         median <= 50.0 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  int lines = argc > 1 ? atoi(argv[1]) : 10000;
  if (lines < 100) lines = 100;
  const int rounds = 21;
  Measure(L"check, no errors", Program(lines, false), rounds);
  Measure(L"check, an error per 500 lines", Program(lines, true), rounds);
  return 0;
}
