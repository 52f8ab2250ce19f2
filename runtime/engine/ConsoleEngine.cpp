#include "ConsoleEngine.h"

#include "DapServer.h"
#include "EngineRun.h"
#include "ProgramSource.h"

namespace vantra {
namespace {

// A console shows text through WriteConsoleW in any code page; a pipe or file gets UTF-8,
// buffered (flushed before reading input and at the end).
class CStreamSink : public IOutputSink {
 public:
  explicit CStreamSink(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode;
    console_ = handle_ && handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &mode);
  }
  ~CStreamSink() override { Flush(); }
  void WriteText(const std::u16string& text) override {
    if (!handle_ || handle_ == INVALID_HANDLE_VALUE) return;
    if (console_) {
      DWORD written;
      WriteConsoleW(handle_, WideChars(text), DWORD(text.size()), &written, nullptr);
      return;
    }
    buffer_ += Narrow(text);
    if (buffer_.size() > 16384) Flush();
  }
  void Flush() {
    if (buffer_.empty()) return;
    DWORD written;
    WriteFile(handle_, buffer_.data(), DWORD(buffer_.size()), &written, nullptr);
    buffer_.clear();
  }

 private:
  HANDLE handle_;
  bool console_ = false;
  std::string buffer_;
};

class CConsoleHost : public CEngineHost {
 public:
  CConsoleHost(CStreamSink* out, CStreamSink* err) : CEngineHost(out, true), out_(out), err_(err) {}
  bool ReadLine(std::u16string* line) override {
    out_->Flush();
    return CEngineHost::ReadLine(line);
  }
  // What was printed before stays before: both streams often end in the same console or file.
  void WriteError(const std::u16string& text) override {
    out_->Flush();
    err_->WriteText(text);
    err_->Flush();
  }

 private:
  CStreamSink* out_;
  CStreamSink* err_;
};

}  // namespace

int RunConsoleEngine(bool embedded) {
  int adapterCode;
  if (!embedded && RunDebugAdapter(true, &adapterCode)) return adapterCode;
  CStreamSink out(STD_OUTPUT_HANDLE);
  CStreamSink err(STD_ERROR_HANDLE);
  ProgramSource source;
  std::wstring loadError;
  if (!(embedded ? LoadEmbeddedSource(&source, &loadError) : LoadScriptSource(&source, &loadError))) {
    err.WriteText(ToU16String(loadError.c_str()));
    return 2;
  }
  CConsoleHost host(&out, &err);
  std::u16string error;
  int code = RunByteCode(source.bytes, source.args, &host, &error);
  out.Flush();
  if (!error.empty()) err.WriteText(error);
  return code;
}

}  // namespace vantra
