#pragma once
// What the Windows engines give the virtual machine: output to a sink (the console or a
// window), input, files in the encodings scripts use, functions of DLLs named by `extern`, and
// JSON parsing through Dovrix.dll.
#include <windows.h>

#include <string>

#include "Vm.h"

namespace vantra {

class IOutputSink {
 public:
  virtual ~IOutputSink() {}
  virtual void WriteText(const std::u16string& text) = 0;
};

class CEngineHost : public IVmHost {
 public:
  explicit CEngineHost(IOutputSink* sink, bool hasInput) : sink_(sink), hasInput_(hasInput) {}
  void Write(const std::u16string& text) override { sink_->WriteText(text); }
  bool ReadLine(std::u16string* line) override;
  GcFunction* BindFunction(CVm& vm, const std::u16string& name, const std::u16string* library) override;
  int JsonParse(CVm& vm, const std::u16string& text, Value* result) override;
  int Fetch(CVm& vm, const std::u16string& url, const Value& options, Value* result) override;
  int EventSource(CVm& vm, const std::u16string& url, const Value& options, Value* result) override;
  bool ReadFileText(const std::u16string& path, std::u16string* text) override;
  bool WriteFileText(const std::u16string& path, const std::u16string& text, bool append) override;
  void LocalTime(int parts[7], bool utc) override;
  bool Environment(const std::u16string& name, std::u16string* value) override;
  bool RemoveFile(const std::u16string& path) override;
  bool ListFolder(const std::u16string& path, std::vector<std::u16string>* names) override;

 private:
  IOutputSink* sink_;
  bool hasInput_;
};

// Text of a file in any encoding scripts come in: UTF-16 with either mark, UTF-8 with or
// without a mark, else the ANSI code page.
std::u16string DecodeText(const std::string& bytes);
// The folder of the module (executable or DLL) this code is in, with a trailing backslash.
std::wstring ModuleFolder();
// The folder of the registered console engine ("VantraScript\shell\open\command"), or empty.
std::wstring RegisteredEngineFolder();
// An export found by GetProcAddress, as the function type it has.
template <class T>
T ProcAs(FARPROC proc) { return reinterpret_cast<T>(reinterpret_cast<void*>(proc)); }
inline const wchar_t* WideChars(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline std::u16string ToU16String(const wchar_t* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }

}  // namespace vantra
