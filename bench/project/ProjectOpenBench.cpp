// Opens a large script from the project's tree in a real project window and times each step up
// to the editor's first paint: reading and decoding the file alone, the editor's SetText of the
// decoded text, then the whole path that a double click takes (tab, read, decode, editor
// document), then the first paint.
#include <windows.h>
#include <psapi.h>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include "DecodeText.h"
#include "BenchProjectHost.h"
#include "TComPtr.h"
#include "Theme.h"
#include "VantraProject.h"

namespace {
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now;
}

// A script of about `megabytes` MB in UTF-8 with a mark: varied lines of code with non-ASCII text.
bool WriteScript(const std::wstring& path, int megabytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string chunk = "\xEF\xBB\xBF";
  const char* lines[] = {
      "function compute(values)\r\n", "{\r\n",
      "\tvar total = 0; // running sum \xC3\xA9t\xC3\xA9\r\n",
      "\tfor (var i = 0; i < len(values); i++) total = total + sqrt(abs(values[i]));\r\n",
      "\tprintln(\"total: \" + total);\r\n", "\treturn JSONCreateObject();\r\n", "}\r\n"};
  const size_t target = static_cast<size_t>(megabytes) * 1024 * 1024;
  size_t written = 0;
  bool ok = true;
  while (ok && written < target) {
    chunk.clear();
    if (written == 0) chunk = "\xEF\xBB\xBF";
    while (chunk.size() < (1u << 20))
      for (const char* line : lines) chunk += line;
    DWORD done = 0;
    ok = WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &done, nullptr) && done == chunk.size();
    written += chunk.size();
  }
  CloseHandle(file);
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  int megabytes = argc > 1 ? atoi(argv[1]) : 100;
  if (megabytes <= 0) megabytes = 100;
  CBenchProjectHost host;
  host.Start(L"ProjectBenchFrame");

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"vt_open_bench";
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring script = folder + L"\\big.vantra";
  std::wstring projectPath = folder + L"\\bench.vtproj";
  if (!WriteScript(script, megabytes)) {
    printf("could not write the script\n");
    return 1;
  }
  {
    const char json[] = "\xEF\xBB\xBF{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\big.vantra\"}]}";
    HANDLE file = CreateFileW(projectPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD done = 0;
    WriteFile(file, json, sizeof(json) - 1, &done, nullptr);
    CloseHandle(file);
  }
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  GetFileAttributesExW(script.c_str(), GetFileExInfoStandard, &attributes);
  printf("script: %.1f MB of UTF-8\n", attributes.nFileSizeLow / 1048576.0);

  // Reading and decoding alone, as a reference for the rest.
  LARGE_INTEGER start = Now();
  wchar_t* text = nullptr;
  UINT32 length = 0;
  HRESULT hr = ReadTextFile(script.c_str(), &text, &length);
  LARGE_INTEGER decoded = Now();
  printf("read and decode alone: %.3f s (%u characters, hr %08lX)\n", Seconds(start, decoded), length,
         static_cast<unsigned long>(hr));

  CVantraProject* project = host.OpenProject(projectPath.c_str());
  if (!project) return 1;
  CProjectFile* file = static_cast<CProjectFile*>(project->FileTable().entries.data[0].value);

  TComPtr<IBaseWindow> editorWindow;
  project->Editor()->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&editorWindow));
  HWND editor = nullptr;
  if (editorWindow) editorWindow->GetWindow(&editor);

  // Rounds in turn: the editor's own SetText of the same decoded text, as the yardstick, then
  // the open from the tree to the first paint; the tab is closed again after each round. Taking
  // turns lets both see the same load on a shared machine.
  const int rounds = 5;
  double setTimes[rounds];
  double openTimes[rounds];
  for (int round = 0; round < rounds; ++round) {
    LARGE_INTEGER setStart = Now();
    hr = project->Editor()->SetText(text, length);
    setTimes[round] = Seconds(setStart, Now());
    project->Editor()->SetText(nullptr, 0);

    start = Now();
    project->OpenTreeItem(file->treeItem);
    LARGE_INTEGER shown = Now();
    RedrawWindow(project->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    UpdateWindow(editor);
    LARGE_INTEGER painted = Now();
    openTimes[round] = Seconds(start, painted);
    IEditorDocument* document = project->Editor()->GetDocument();
    printf("round %d: SetText %.3f s (hr %08lX); open from the tree %.3f s + first paint %.3f s = %.3f s (%lld "
           "characters, %lld lines); ratio %.2f\n",
           round + 1, setTimes[round], static_cast<unsigned long>(hr), Seconds(start, shown), Seconds(shown, painted),
           openTimes[round], static_cast<long long>(document->GetLength()),
           static_cast<long long>(document->GetLineCount()), openTimes[round] / setTimes[round]);
    project->CloseTab(0);
  }
  free(text);
  std::sort(setTimes, setTimes + rounds);
  std::sort(openTimes, openTimes + rounds);
  double setText = setTimes[rounds / 2];
  double total = openTimes[rounds / 2];
  printf("the editor's SetText of the decoded text, median: %.3f s\n", setText);
  printf("double click to first paint, median: %.3f s (target: at most 2 s) %s\n", total,
         total <= 2.0 ? "met" : "NOT MET");
  double ratio = total / setText;
  printf("double click to first paint against SetText (medians): %.2f x (bar 1.5 x) %s\n", ratio,
         ratio <= 1.5 ? "ok" : "OVER");
  PROCESS_MEMORY_COUNTERS memory{};
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  printf("peak working set: %.1f MB\n", memory.PeakWorkingSetSize / 1048576.0);

  project->EmptyFileTable();
  project->Destroy();
  project->Release();
  DeleteFileW(script.c_str());
  DeleteFileW(projectPath.c_str());
  RemoveDirectoryW(folder.c_str());
  return 0;
}
