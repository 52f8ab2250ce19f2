// debug_step_bench: F10 in a stopped program, as the user meets it: the project window sends
// the step to VRX.exe over the pipe, the engine stops on the next line, the window asks for the
// stack, marks the line and the editor paints it. Timed from the command to the paint of the
// new current line, in a shown window. The engine is the build's own VRX.exe beside this
// program, registered for the run and the registration put back afterwards.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchProjectHost.h"
#include "DebugSession.h"
#include "ProjectDebugger.h"
#include "VantraProject.h"
#include "resource.h"

namespace {

constexpr wchar_t kCommandKey[] = L"VantraScript\\shell\\open\\command";

double Milliseconds(LARGE_INTEGER start, LARGE_INTEGER end) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
}

LARGE_INTEGER Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now;
}

template <class Done>
bool Pump(Done done, DWORD limit) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > limit) return false;
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  return true;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
  CloseHandle(file);
  return ok;
}

// The registered command line as it was, to be put back.
struct SAVED_COMMAND {
  bool had = false;
  wchar_t value[1024] = {};
};

SAVED_COMMAND Register(const std::wstring& engine) {
  SAVED_COMMAND saved;
  DWORD size = sizeof(saved.value);
  saved.had = RegGetValueW(HKEY_CLASSES_ROOT, kCommandKey, nullptr, RRF_RT_REG_SZ, nullptr, saved.value, &size) ==
              ERROR_SUCCESS;
  std::wstring line = L"\"" + engine + L"\" \"%1\"";
  RegSetKeyValueW(HKEY_CLASSES_ROOT, kCommandKey, nullptr, REG_SZ, line.c_str(),
                  static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t)));
  return saved;
}

void Restore(const SAVED_COMMAND& saved) {
  if (saved.had)
    RegSetKeyValueW(HKEY_CLASSES_ROOT, kCommandKey, nullptr, REG_SZ, saved.value,
                    static_cast<DWORD>((wcslen(saved.value) + 1) * sizeof(wchar_t)));
  else
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VantraScript");
}

}  // namespace

int main(int argc, char** argv) {
  int steps = argc > 1 ? atoi(argv[1]) : 60;
  if (steps <= 0) steps = 60;
  CBenchProjectHost host;
  host.Start(L"DebugBenchFrame");

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring engine(self);
  engine = engine.substr(0, engine.rfind(L'\\')) + L"\\VRX.exe";
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"vt_debug_bench";
  CreateDirectoryW(folder.c_str(), nullptr);
  // An endless loop of three lines: every step lands on another line, and there is always one more.
  std::string script = "\xEF\xBB\xBFvar n = 0;\r\nwhile (true) {\r\n  n = n + 1;\r\n  n = n * 1;\r\n}\r\n";
  for (int i = 0; i < 400; ++i) script += "// padding, so the file is as long as a real one\r\n";
  std::wstring projectPath = folder + L"\\bench.vtproj";
  if (!WriteBytes(folder + L"\\loop.vantra", script) ||
      !WriteBytes(projectPath, "\xEF\xBB\xBF{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\loop.vantra\", \"default\": "
                               "true}], \"breakpoints\": [{\"path\": \".\\\\loop.vantra\", \"line\": 3}]}")) {
    printf("could not write the project\n");
    return 1;
  }
  SAVED_COMMAND saved = Register(engine);

  CVantraProject* project = host.OpenProject(projectPath.c_str());
  HRESULT hr = project ? S_OK : E_FAIL;
  if (SUCCEEDED(hr)) hr = project->OpenFile(project->FileTable().entries.data[0].value);
  if (SUCCEEDED(hr)) hr = project->Exec(nullptr, IDM_START_DEBUGGING, 0, nullptr, nullptr);
  CDebugSession* session = project ? project->Debugger()->Session() : nullptr;
  IEditorControl* editor = project ? project->Editor() : nullptr;
  auto stoppedAt = [&](INT64 line) {
    return session && session->State() == DEBUG_STOPPED && editor->NextMarkerLine(0, EDITOR_MARKER_CURRENT_LINE) >= 0 &&
           (line < 0 || editor->NextMarkerLine(0, EDITOR_MARKER_CURRENT_LINE) != line);
  };
  if (FAILED(hr) || !Pump([&] { return stoppedAt(-1); }, 60000)) {
    printf("the program did not stop at its breakpoint (hr %08lX)\n", static_cast<unsigned long>(hr));
    Restore(saved);
    return 1;
  }
  std::vector<double> times;
  int failed = 0;
  for (int i = 0; i < steps; ++i) {
    INT64 before = editor->NextMarkerLine(0, EDITOR_MARKER_CURRENT_LINE);
    LARGE_INTEGER start = Now();
    project->Exec(nullptr, IDM_STEP_OVER, 0, nullptr, nullptr);
    if (!Pump([&] { return stoppedAt(before); }, 10000)) {
      ++failed;
      continue;
    }
    // The paint the marked line asked for, done now rather than at the next idle moment.
    RedrawWindow(project->Window(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    times.push_back(Milliseconds(start, Now()));
  }
  project->Exec(nullptr, IDM_STOP_DEBUGGING, 0, nullptr, nullptr);
  Pump([&] { return session->State() == DEBUG_IDLE; }, 10000);
  Restore(saved);
  if (times.empty()) {
    printf("no step finished\n");
    return 1;
  }
  std::sort(times.begin(), times.end());
  double median = times[times.size() / 2];
  printf("F10 to the new current line drawn: median %.1f ms, best %.1f ms, worst %.1f ms over %zu steps (%d lost); "
         "bar 100 ms: %s\n",
         median, times.front(), times.back(), times.size(), failed, median <= 100 ? "met" : "missed");
  project->Debugger()->Shutdown();
  return 0;
}
