// Parses and writes a generated document of about 50 MB of UTF-16 JSON text with Dovrix.dll and
// with RapidJSON's DOM (GenericDocument<UTF16<>>), each in a process of its own so that each
// peak working set is its own, and prints throughput, peak memory and the ratios.
//
// Both writers fill a CMemoryStream, whose buffer doubles from 1 KB (StreamOutput.h), so that the
// output buffer's growth is the same for both.
//
//   dovrix_bench.exe [megabytes]          runs both and compares
//   dovrix_bench.exe --run <lib> <records> one library, one line of figures (lib: dovrix, rapidjson)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include "BenchDocument.h"
#include "BenchProcess.h"
#include "Dovrix.h"
#include "MemoryStream.h"
#include "StreamOutput.h"

namespace {

constexpr int kRounds = 3;     // parse, write and release rounds in one process
constexpr int kProcesses = 3;  // processes per library, taken in turns so that both see the same load

struct Figures {
  double parseSeconds = 1e9;   // best of the rounds
  double writeSeconds = 1e9;
  double releaseSeconds = 1e9;
  double parsePeak = 0;        // peak working set above the text alone, MB, first round
  double totalPeak = 0;        // the same after writing too
  double outputMB = 0;
};

double MB(double bytes) { return bytes / (1024.0 * 1024.0); }

// One library behind the same three steps.
class CLibrary {
 public:
  virtual ~CLibrary() = default;
  virtual bool Parse(const wchar_t* text, size_t length) = 0;
  virtual bool Write(size_t* bytes) = 0;
  virtual void Release() = 0;
};

class CDovrix final : public CLibrary {
 public:
  bool Parse(const wchar_t* text, size_t length) override {
    return SUCCEEDED(DvxParse(0, text, static_cast<UINT>(length), &value_)) &&
           SUCCEEDED(value_->GetObject(&object_));
  }
  bool Write(size_t* bytes) override {
    CMemoryStream stream;
    if (FAILED(DvxSerialize(object_, &stream))) return false;
    *bytes = stream.ContentLength();
    return true;
  }
  void Release() override {
    object_->Release();
    value_->Release();
  }

 private:
  IJSONValue* value_ = nullptr;
  IJSONObject* object_ = nullptr;
};

class CRapidJson final : public CLibrary {
 public:
  using Document = rapidjson::GenericDocument<rapidjson::UTF16<>>;
  bool Parse(const wchar_t* text, size_t length) override {
    // The peer's length-taking Parse goes byte by byte through an encoded stream (and does not
    // compile for wide text); its fast path reads the same characters up to the terminator.
    (void)length;
    doc_ = new Document;
    doc_->Parse(text);
    return !doc_->HasParseError() && doc_->IsObject();
  }
  bool Write(size_t* bytes) override {
    // The same kind of buffer as Dovrix's, with the same growth (StreamOutput.h).
    CMemoryStream stream;
    CStreamOutput output(&stream);
    rapidjson::Writer<CStreamOutput, rapidjson::UTF16<>, rapidjson::UTF16<>> writer(output);
    bool written = doc_->Accept(writer);
    if (!output.Finish() || !written) return false;
    *bytes = stream.ContentLength();
    return true;
  }
  void Release() override {
    delete doc_;
    doc_ = nullptr;
  }

 private:
  Document* doc_ = nullptr;
};

int RunOne(const char* name, size_t records) {
  CDovrix dovrix;
  CRapidJson rapid;
  CLibrary* library = strcmp(name, "dovrix") == 0 ? static_cast<CLibrary*>(&dovrix) : &rapid;
  // The text is made at its exact size, so that nothing before the measurement raises the peak.
  size_t chars = GenerateDocument(records, nullptr);
  auto* text = static_cast<wchar_t*>(malloc((chars + 1) * sizeof(wchar_t)));
  if (!text) return 2;
  GenerateDocument(records, text);
  text[chars] = 0;
  Figures f;
  for (int round = 0; round < kRounds; ++round) {
    MemorySample base = SampleMemory();
    double t0 = Seconds();
    if (!library->Parse(text, chars)) return 3;
    double t1 = Seconds();
    MemorySample parsed = SampleMemory();
    size_t bytes = 0;
    if (!library->Write(&bytes)) return 4;
    double t2 = Seconds();
    MemorySample written = SampleMemory();
    library->Release();
    double t3 = Seconds();
    if (round == 0) {
      f.parsePeak = MB(static_cast<double>(parsed.peakWorkingSet - base.workingSet));
      f.totalPeak = MB(static_cast<double>(written.peakWorkingSet - base.workingSet));
    }
    f.outputMB = MB(static_cast<double>(bytes));
    if (t1 - t0 < f.parseSeconds) f.parseSeconds = t1 - t0;
    if (t2 - t1 < f.writeSeconds) f.writeSeconds = t2 - t1;
    if (t3 - t2 < f.releaseSeconds) f.releaseSeconds = t3 - t2;
  }
  printf("@@ %.6f %.6f %.6f %.3f %.3f %.3f %.3f\n", f.parseSeconds, f.writeSeconds, f.releaseSeconds, f.parsePeak,
         f.totalPeak, f.outputMB, MB(static_cast<double>(chars) * 2));
  free(text);
  return 0;
}

// Runs one library in a process of its own and keeps the best times seen so far.
bool Measure(const char* name, size_t records, Figures* best, double* textMB) {
  std::string output;
  std::wstring arguments = L"--run " + std::wstring(name, name + strlen(name)) + L" " + std::to_wstring(records);
  if (!RunChild(arguments, &output)) return false;
  const char* line = strstr(output.c_str(), "@@ ");
  Figures f;
  if (!line || sscanf(line, "@@ %lf %lf %lf %lf %lf %lf %lf", &f.parseSeconds, &f.writeSeconds, &f.releaseSeconds,
                      &f.parsePeak, &f.totalPeak, &f.outputMB, textMB) != 7) {
    return false;
  }
  if (f.parseSeconds < best->parseSeconds) best->parseSeconds = f.parseSeconds;
  if (f.writeSeconds < best->writeSeconds) best->writeSeconds = f.writeSeconds;
  if (f.releaseSeconds < best->releaseSeconds) best->releaseSeconds = f.releaseSeconds;
  // The peaks are the same in every process; the last one's are kept.
  best->parsePeak = f.parsePeak;
  best->totalPeak = f.totalPeak;
  best->outputMB = f.outputMB;
  printf("  %-9s parse %.3f s, write %.3f s\n", name, f.parseSeconds, f.writeSeconds);
  fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "--run") == 0) return RunOne(argv[2], strtoull(argv[3], nullptr, 10));
  double megabytes = argc > 1 ? atof(argv[1]) : 50.0;
  size_t records = RecordsForBytes(static_cast<size_t>(megabytes * 1024 * 1024));
  Figures dovrix, rapid;
  double textMB = 0;
  printf("Measuring %zu records (about %.0f MB of UTF-16 text), %d processes per library in turns...\n", records,
         megabytes, kProcesses);
  fflush(stdout);
  for (int i = 0; i < kProcesses; ++i) {
    if (!Measure("dovrix", records, &dovrix, &textMB) || !Measure("rapidjson", records, &rapid, &textMB)) {
      printf("a measurement failed\n");
      return 1;
    }
  }
  printf("\nDocument: %.1f MB of UTF-16 text; best of %d rounds in each of %d processes; peak working set\n"
         "above the text alone, in the first round\n\n",
         textMB, kRounds, kProcesses);
  printf("%-10s %12s %12s %12s %14s %14s %10s\n", "", "parse MB/s", "write MB/s", "free ms", "parse peak MB",
         "total peak MB", "out MB");
  const struct {
    const char* name;
    const Figures* f;
  } rows[] = {{"Dovrix", &dovrix}, {"RapidJSON", &rapid}};
  for (const auto& row : rows) {
    printf("%-10s %12.1f %12.1f %12.1f %14.1f %14.1f %10.1f\n", row.name, textMB / row.f->parseSeconds,
           row.f->outputMB / row.f->writeSeconds, row.f->releaseSeconds * 1000, row.f->parsePeak, row.f->totalPeak,
           row.f->outputMB);
  }
  double parseRatio = rapid.parseSeconds / dovrix.parseSeconds;
  double writeRatio = (dovrix.outputMB / dovrix.writeSeconds) / (rapid.outputMB / rapid.writeSeconds);
  double memoryRatio = dovrix.parsePeak / rapid.parsePeak;
  printf("\nDovrix / RapidJSON: parse throughput %.2fx, write throughput %.2fx, parse peak memory %.2fx, "
         "total peak memory %.2fx\n",
         parseRatio, writeRatio, memoryRatio, dovrix.totalPeak / rapid.totalPeak);
  printf("Bars: parse throughput >= 0.9x: %s; write throughput >= 1.0x: %s; parse peak memory <= 1.5x: %s\n",
         parseRatio >= 0.9 ? "met" : "NOT met", writeRatio >= 1.0 ? "met" : "NOT met",
         memoryRatio <= 1.5 ? "met" : "NOT met");
  return 0;
}
