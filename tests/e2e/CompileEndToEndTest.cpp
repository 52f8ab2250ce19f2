// Compile to executable and go to definition in the real program: the compiled program is run and
// reports what was embedded in it; the definition's line is found by typing at the caret and saving.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "EngineCommand.h"
#include "StudioProcess.h"
#include "TempFolder.h"
#include "VantraParser.h"
#include "resource.h"

namespace {

// <build>\<relative>, from the test's own place in <build>\bin.
std::wstring BuildPath(const wchar_t* relative) {
  // Build path example: <build>\bin\x.exe loses "x.exe" and then "\bin", which leaves <build>.
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  folder.resize(folder.rfind(L'\\'));
  folder.resize(folder.rfind(L'\\'));
  return folder + L"\\" + relative;
}

// The registered command line that opens a script with <build>\<engine>.
std::wstring EngineCommand(const wchar_t* engine) { return L"\"" + BuildPath(engine) + L"\" \"%1\""; }

// Returns an empty vector when the file cannot be opened. It reads until ReadFile reports zero
// bytes.
std::vector<BYTE> ReadBytes(const std::wstring& path) {
  std::vector<BYTE> bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  BYTE buffer[65536];
  DWORD n = 0;
  while (ReadFile(f, buffer, sizeof(buffer), &n, nullptr) && n) bytes.insert(bytes.end(), buffer, buffer + n);
  CloseHandle(f);
  return bytes;
}

// The raw bytes, with no decoding; a byte order mark stays in the result.
std::string ReadText(const std::wstring& path) {
  std::vector<BYTE> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::wstring& path, const std::string& text) {
  // CREATE_ALWAYS truncates any earlier content.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
}

std::string Utf8(const std::wstring& text) {
  // The first call measures the UTF-8 size and the second fills the buffer.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], bytes, nullptr, nullptr);
  return utf8;
}


// Collects what the compiler writes, to compare with what the program carries.
class ByteSink final : public ISequentialStream {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Write(const void* data, ULONG count, ULONG* written) override {
    bytes.insert(bytes.end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + count);
    if (written) *written = count;
    return S_OK;
  }
  std::vector<BYTE> bytes;
};

// Hashes byte by byte, xor then multiply, and prints 16 hex digits. This matches the VXB line the
// compiled program prints.
std::string Fnv1a(const std::vector<BYTE>& bytes) {
  unsigned long long hash = 0xcbf29ce484222325ull;
  for (BYTE b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  char text[17];
  snprintf(text, sizeof(text), "%016llx", hash);
  return text;
}

std::string RunAndCollect(const std::wstring& path, const std::wstring& arguments = L"", DWORD* exitCode = nullptr) {
  std::string output;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  // Returns empty output if the pipe cannot be made.
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return output;
  // Only the write end is inherited by the child. Both stdout and stderr go into the pipe.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + path + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  // CreateProcessW may modify the command line, so it gets a writable buffer. The path is quoted
  // in case it contains spaces.
  BOOL started = CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &startup, &process);
  // The parent must close its own copy of the write end. Otherwise ReadFile never sees the end of
  // the pipe after the child exits, and the loop blocks.
  CloseHandle(writeEnd);
  if (started) {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &n, nullptr) && n) output.append(buffer, n);
    // Waits at most 30 seconds for the child before reading its exit code.
    WaitForSingleObject(process.hProcess, 30000);
    if (exitCode) GetExitCodeProcess(process.hProcess, exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return output;
}

std::vector<BYTE> Resource(const std::wstring& path, const wchar_t* type, WORD id) {
  std::vector<BYTE> bytes;
  // The file is loaded as data and resources only, so none of its code runs. Language 0 selects
  // the neutral resource.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return bytes;
  HRSRC found = FindResourceExW(module, type, MAKEINTRESOURCEW(id), 0);
  if (found) {
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    if (data) bytes.assign(data, data + SizeofResource(module, found));
  }
  FreeLibrary(module);
  return bytes;
}

bool OpenProject(StudioProcess& studio, const std::wstring& path) {
  // Posts the menu command, answers the file dialog, then waits for the project window to appear.
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_OPEN_PROJECT, 0);
  return AnswerFileDialog(L"Open Project File", path) &&
         WaitFor([&] { return FindWindowExW(studio.Frame(), nullptr, L"VantraProjectCls", nullptr) != nullptr; });
}

void Click(HWND dialog, int id) {
  // The control's handle goes in lParam, as a real button click sends it.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Compiles the open project through the dialog into `output` with `arguments` and `icon` embedded.
void CompileThroughTheDialog(StudioProcess& studio, const wchar_t* arguments, const std::wstring& icon,
                             const std::wstring& output) {
  // The icon preview must show an icon before OK, so that the chosen icon is loaded when compiling
  // starts.
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_COMPILE, 0);
  HWND dialog = WaitForDialog(L"Compile to Executable");
  ASSERT_NE(nullptr, dialog);
  SetDlgItemTextW(dialog, IDC_EMBEDDED_ARGS, arguments);
  Click(dialog, IDC_SELECT_ICON);
  ASSERT_TRUE(AnswerFileDialog(L"Select Program Icon", icon));
  ASSERT_TRUE(WaitFor([&] { return SendDlgItemMessageW(dialog, IDC_ICON_PREVIEW, STM_GETICON, 0, 0) != 0; }));
  Click(dialog, IDOK);
  ASSERT_TRUE(AnswerFileDialog(L"Select Compilation Output", output));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
}

// The engine registration and the temporary folder are undone when the fixture is destroyed.
class CompileEndToEnd : public ::testing::Test {
 protected:
  // A console project whose default file holds `source`.
  std::wstring WriteProject(const char* name, const std::string& source) {
    // The name is widened one char at a time, which only works for ASCII names.
    std::wstring file = folder.Path((std::wstring(name, name + strlen(name)) + L".vantra").c_str());
    WriteText(file, "\xEF\xBB\xBF" + source);
    std::wstring project = folder.Path(L"compile.vtproj");
    // A UTF-8 byte order mark, then a project whose one default file is the script, given relative
    // to the project folder.
    WriteText(project, std::string("\xEF\xBB\xBF{\"target\": \"vrx\", \"argsEmbedded\": \"\", \"files\": [{\"path\": \".\\\\") +
                           name + ".vantra\", \"default\": true}]}");
    return project;
  }

  ScopedEngineCommand engine{EngineCommand(L"testbed\\engines\\VRX.exe")};
  TempFolder folder{L"vt_e2e_compile"};
};

TEST_F(CompileEndToEnd, TheProgramCarriesTheArgumentsTheIconAndTheCompilersByteCode) {
  const std::wstring project = WriteProject("hello", "println(\"hello\");\r\nprintln(1 + 2);\r\n");
  const std::wstring source = folder.Path(L"hello.vantra");
  const std::wstring icon = BuildPath(L"tests\\compile\\icons\\w48_16_32.ico");
  const std::wstring output = folder.Path(L"hello.exe");
  ByteSink expected;
  // The library compiles the same source into a byte sink. The output of this call is what the
  // program must embed and report.
  ASSERT_EQ(S_OK, VpCompile(source.c_str(), 0, &expected, 0, nullptr, 0)) << "the same source through the library";

  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  ASSERT_TRUE(OpenProject(studio, project));
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_COMPILE, 0);
  HWND dialog = WaitForDialog(L"Compile to Executable");
  ASSERT_NE(nullptr, dialog);
  SetDlgItemTextW(dialog, IDC_EMBEDDED_ARGS, L"plain \"with space\" \"with\ttab\" x\\\"y");
  Click(dialog, IDC_SELECT_ICON);
  ASSERT_TRUE(AnswerFileDialog(L"Select Program Icon", icon));
  ASSERT_TRUE(WaitFor([&] { return SendDlgItemMessageW(dialog, IDC_ICON_PREVIEW, STM_GETICON, 0, 0) != 0; }));
  Click(dialog, IDOK);
  ASSERT_TRUE(AnswerFileDialog(L"Select Compilation Output", output));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));

  const std::string path = Utf8(source);
  // ARGS is the raw command line with the source path first; x\"y is re-quoted as "x\"y". ARG
  // lines show each argument after splitting: the tab stays inside its quotes and \" becomes a
  // plain quote. VXB gives the embedded size and hash.
  EXPECT_EQ("ARGS \"" + path + "\" plain \"with space\" \"with\ttab\" \"x\\\"y\"\n" + "ARG 0 " + path +
                "\nARG 1 plain\nARG 2 with space\nARG 3 with\ttab\n"
                "ARG 4 x\"y\n"
                "VXB " + std::to_string(expected.bytes.size()) + " " + Fnv1a(expected.bytes) + "\n",
            RunAndCollect(output));
  // The compiler's bytes are stored as resource VXB 101.
  EXPECT_EQ(expected.bytes, Resource(output, L"VXB", 101));

  // The chosen icon: its three images as RT_ICON 1 to 3 (the template has none), 16 pixels first.
  const std::vector<BYTE> ico = ReadBytes(icon);
  // An .ico file starts with a 6-byte header followed by 16-byte directory entries. Byte 0 of an
  // entry is the width, bytes 8 to 11 the image size and bytes 12 to 15 its offset.
  ASSERT_GE(ico.size(), 6u + 3 * 16);
  std::vector<std::pair<BYTE, std::vector<BYTE>>> images;
  for (int i = 0; i < 3; ++i) {
    DWORD size, offset;
    memcpy(&size, &ico[6 + 16 * i + 8], 4);
    memcpy(&offset, &ico[6 + 16 * i + 12], 4);
    images.push_back({ico[6 + 16 * i], std::vector<BYTE>(ico.begin() + offset, ico.begin() + offset + size)});
  }
  // Sorting by width turns the 48, 16, 32 order into 16, 32, 48, matching RT_ICON ids 1 to 3.
  std::sort(images.begin(), images.end());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(images[i].second, Resource(output, RT_ICON, static_cast<WORD>(i + 1)));
  // The group resource has a 6-byte header and 14 bytes per image.
  EXPECT_EQ(6u + 3 * 14, Resource(output, RT_GROUP_ICON, 103).size());

  const std::string saved = ReadText(project);
  // The arguments are saved JSON-escaped: quotes as \", the tab as \t and the backslash as \\.
  EXPECT_NE(std::string::npos, saved.find("\"argsEmbedded\": \"plain \\\"with space\\\" \\\"with\\ttab\\\" x\\\\\\\"y\""))
      << saved;
  EXPECT_NE(std::string::npos, saved.find("\"icon\": \"")) << saved;
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
}

// With the build's own engine registered, Compile copies the real template beside it, and the
// program runs the compiled script: the embedded arguments come first, then its own.
TEST(CompileWithTheRealTemplate, TheProgramDoesWhatTheScriptSays) {
  // This uses the build's own engine rather than the testbed one.
  ScopedEngineCommand engine{EngineCommand(L"bin\\VRX.exe")};
  TempFolder folder{L"vt_e2e_real_compile"};
  const std::wstring source = folder.Path(L"squares.vantra");
  // main prints the argument count and the arguments joined by "|", then the sum of squares from 1
  // to 10 (385), and returns 7.
  WriteText(source, "\xEF\xBB\xBF" "function main(args)\r\n{\r\n"
                    "\tprintln(len(args), \" arguments: \", join(args, \"|\"));\r\n"
                    "\tvar total = 0;\r\n\tfor (var i = 1; i <= 10; i++) total += i * i;\r\n"
                    "\tprintln(\"sum of squares: \", total);\r\n\treturn 7;\r\n}\r\n");
  const std::wstring project = folder.Path(L"squares.vtproj");
  WriteText(project, "\xEF\xBB\xBF{\"target\": \"vrx\", \"argsEmbedded\": \"\", \"files\": "
                     "[{\"path\": \".\\\\squares.vantra\", \"default\": true}]}");
  const std::wstring output = folder.Path(L"squares.exe");

  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  ASSERT_TRUE(OpenProject(studio, project));
  // A folder ending in a backslash, an empty argument and an escaped quote come out as typed.
  CompileThroughTheDialog(studio, L"alpha \"beta gamma\" \"C:\\my dir\\\\\" \"\" x\\\"y",
                          BuildPath(L"tests\\compile\\icons\\one32.ico"), output);
  // The helper's ASSERTs only return from the helper itself, so the test stops here when one of
  // them failed.
  if (HasFatalFailure()) return;
  EXPECT_EQ(6u + 14, Resource(output, RT_GROUP_ICON, 103).size()) << "the chosen icon's one image";
  DWORD exitCode = 0;
  EXPECT_EQ("7 arguments: alpha|beta gamma|C:\\my dir\\||x\"y|own|last\nsum of squares: 385\n",
            RunAndCollect(output, L"own last", &exitCode));
  EXPECT_EQ(7u, exitCode) << "the exit code is what main returns";
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD studioExit = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &studioExit));
}

TEST_F(CompileEndToEnd, TwoErrorsShowOneBoxAndCancelKeepsTheProjectFile) {
  const std::wstring project = WriteProject("broken", "var = 1;\r\nprintln(\"ok\");\r\nvar = 2;\r\n");
  const std::wstring source = folder.Path(L"broken.vantra");
  const std::wstring output = folder.Path(L"broken.exe");
  const std::string before = ReadText(project);

  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  ASSERT_TRUE(OpenProject(studio, project));
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_COMPILE, 0);
  HWND dialog = WaitForDialog(L"Compile to Executable");
  ASSERT_NE(nullptr, dialog);
  // Because the compile fails, these arguments must not reach the project file.
  SetDlgItemTextW(dialog, IDC_EMBEDDED_ARGS, L"not kept");
  Click(dialog, IDOK);
  ASSERT_TRUE(AnswerFileDialog(L"Select Compilation Output", output));
  HWND box = WaitForDialog(L"Compilation Error");
  ASSERT_NE(nullptr, box);
  wchar_t message[1024] = {};
  // The last Static control with non-empty text holds the message.
  for (HWND label = FindWindowExW(box, nullptr, L"Static", nullptr); label;
       label = FindWindowExW(box, label, L"Static", nullptr)) {
    wchar_t text[1024] = {};
    GetWindowTextW(label, text, 1024);
    if (text[0]) wcscpy(message, text);
  }
  EXPECT_EQ(0, wcsncmp(message, (source + L"(1) - ").c_str(), source.size() + 6)) << Utf8(message);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
  // The second error comes from the same compile at once; no box may follow the first.
  int later = 0;
  // Polls for about one and a half seconds for any further visible error box. Any box found is
  // counted and closed.
  for (int i = 0; i < 30; ++i) {
    HWND another = FindWindowW(L"#32770", L"Compilation Error");
    if (another && IsWindowVisible(another)) {
      ++later;
      PostMessageW(another, WM_COMMAND, IDOK, 0);
    }
    Sleep(50);
  }
  EXPECT_EQ(0, later);
  EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open for another try";
  // A failed compile leaves no output file.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(output.c_str()));
  Click(dialog, IDCANCEL);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
  // After the failed compile and Cancel, the project file is byte for byte unchanged.
  EXPECT_EQ(before, ReadText(project));
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
}
}  // namespace
