// Ctrl+F5: the console run through "_run.cmd", the windowed run, failures in the "Run Error" box,
// and the saving of modified files first. The stand-in engines write down how they were started.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "ConsolePause.h"
#include "EngineRecords.h"
#include "EngineRegistration.h"
#include "ProjectFixture.h"
#include "TComPtr.h"

namespace {
// Two calls: the first asks for the UTF-8 size, the second fills a string of exactly that size.
// Empty text gives an empty string.
std::string Narrow(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0], size, nullptr, nullptr);
  return result;
}

// A JSON string's inside: backslashes and quotes escaped.
std::string Json(const std::wstring& text) {
  std::string out;
  // Converts to UTF-8 first, so non-ASCII names survive, and then escapes backslashes and quotes
  // for a JSON string.
  for (char c : Narrow(text)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Polls every 50 ms, 20 s by default. One last check after the time-out counts a condition that
// became true during the final sleep.
bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds = 20000) {
  for (DWORD waited = 0; waited < milliseconds; waited += 50) {
    if (condition()) return true;
    Sleep(50);
  }
  return condition();
}

class RunProjectTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    // Every test here needs the test engines registered. If they are not, the test stops before it
    // starts any run.
    ASSERT_TRUE(registration.ok());
  }

  // A project in `directory` (the test folder by default) whose first file is the default; the
  // members are JSON text put before "files".
  void OpenRunProject(const std::string& members, const std::vector<std::wstring>& files,
                      const std::wstring& directory = std::wstring()) {
    // Kept so that BatchFiles later looks in the same folder.
    projectDirectory = directory.empty() ? folder.path() : directory;
    std::string list;
    for (size_t i = 0; i < files.size(); ++i) {
      // Every script is the same BOM-prefixed print(1) line.
      WriteAt(projectDirectory + L"\\" + files[i], "\xEF\xBB\xBFprint(1)\r\n");
      if (!list.empty()) list += ",";
      // For {a.vantra, b.vantra} this gives {"path": ".\\a.vantra", "default": true},{"path":
      // ".\\b.vantra"}, so only the first file is the default.
      list += "{\"path\": \".\\\\" + Json(files[i]) + "\"" + (i == 0 ? ", \"default\": true" : "") + "}";
    }
    std::wstring path = projectDirectory + L"\\demo.vtproj";
    WriteAt(path, "\xEF\xBB\xBF{" + members + (members.empty() ? "" : ", ") + "\"files\": [" + list + "]}");
    ASSERT_EQ(S_OK, OpenProject(path));
  }
  // Unlike WriteUtf8, adds no byte-order mark and writes to any full path, such as a project
  // folder outside the test folder.
  static void WriteAt(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
  }
  // The batch files a run writes in the project folder ("_run-XXXXXXXX.cmd"), by full path.
  // Those of a project folder whose path holds a '%' are in the temporary folder.
  std::vector<std::wstring> BatchFiles() const {
    // GetTempPathW ends with a backslash. It is dropped because Listing adds its own.
    std::vector<std::wstring> files = Listing(projectDirectory, L"_run-*.cmd");
    wchar_t temp[MAX_PATH] = {};
    if (GetTempPathW(MAX_PATH, temp)) {
      std::wstring folder(temp);
      folder.pop_back();
      for (const std::wstring& file : Listing(folder, L"_run-*.cmd")) files.push_back(file);
    }
    return files;
  }
  // Full paths without the "." and ".." entries, sorted so that comparisons with expected vectors
  // do not depend on the order the file system returns them.
  static std::vector<std::wstring> Listing(const std::wstring& directory, const wchar_t* pattern = L"*") {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((directory + L"\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0)
        names.push_back(directory + L"\\" + data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
  }
  // The one batch file a run has written and not yet deleted.
  std::wstring BatchFile() const {
    std::vector<std::wstring> files = BatchFiles();
    // An unexpected count becomes a visible text rather than a crash. Reading that name gives no
    // bytes, so the comparison shows the mismatch.
    return files.size() == 1 ? files[0] : L"<" + std::to_wstring(files.size()) + L" batch files>";
  }
  // Waits for `count` records.
  std::vector<EngineRecord> WaitForRecords(size_t count) {
    // After a time-out, whatever records exist are returned, and the caller's ASSERT on the size
    // reports the shortfall.
    WaitUntil([&] { return records.Read().size() >= count; });
    return records.Read();
  }
  // Answers the pause of the consoles titled `title` until every batch file has deleted itself.
  bool EndConsoleRun(const std::wstring& title) {
    // Each round answers the console's pause, then waits 200 ms for the batch file's last line to
    // delete it. The wait ends once no batch file remains in either folder.
    return WaitUntil([&] {
      if (BatchFiles().empty()) return true;
      AnswerConsolePause(title);
      Sleep(200);
      return BatchFiles().empty();
    });
  }

  // Runs the open project, expects the "Run Error" box with `expected` in it, closes the project.
  HRESULT RunExpectingError(HRESULT expected) {
    wchar_t message[100];
    // %.8X prints eight upper-case hex digits, matching the box's text, e.g. 0x80070002 becomes
    // 80070002.
    swprintf(message, 100, L"Failed to run your project due to error %.8X!", static_cast<unsigned>(expected));
    DialogAnswer answer(L"Run Error", IDOK);
    HRESULT hr = project->StartWithoutDebugging();
    Sleep(100);
    // The project is closed before the message is compared. The answerer is destroyed after this
    // function's return value is taken.
    CloseProject();
    EXPECT_EQ(message, answer.Message());
    return hr;
  }

  EngineRegistration registration;
  // The test engines append one record per start to this file, with engine name, command line,
  // working folder, title and argv.
  EngineRecordFile records{folder.Path(L"engine-record.txt")};
  std::wstring projectDirectory;
};

// The first two batch lines and the opening quote of the engine path. The batch file has five
// lines: echo off, title, command, pause, self-delete.
const std::string kBatchStart = "@Echo off\r\ntitle .\\main.vantra\r\n\"";

TEST_F(RunProjectTest, AConsoleProjectRunsThroughTheBatchFile) {
  const struct {
    const char* args;
    const wchar_t* tail;  // after the script's quoted path, on the command line and in the batch file
    std::vector<std::wstring> arguments;
  } cases[] = {
      {"", L"", {}},
      {"-v input.txt", L" -v input.txt", {L"-v", L"input.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    OpenRunProject(std::string("\"target\": \"vrx\", \"args\": \"") + c.args + "\", \"startDir\": \".\\\\\"",
                   {L"main.vantra"});
    size_t before = records.Read().size();
    ASSERT_EQ(S_OK, project->StartWithoutDebugging());
    std::vector<EngineRecord> run = WaitForRecords(before + 1);
    ASSERT_EQ(before + 1, run.size());
    const EngineRecord& record = run.back();
    const std::wstring script = folder.Path(L"main.vantra");
    const std::wstring engine = EngineRegistration::ConsoleEngine();
    EXPECT_EQ(L"VRX", record.engine);
    // The command line quotes the engine and the full script path and adds the arguments as
    // stored.
    EXPECT_EQ(L"\"" + engine + L"\" \"" + script + L"\"" + c.tail, record.commandLine);
    EXPECT_EQ(folder.path(), record.directory);
    EXPECT_EQ(L".\\main.vantra", record.title);
    std::vector<std::wstring> argv = {engine, script};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(argv, record.argv);

    // The batch file waits in its pause: its bytes are the five lines, in ASCII.
    std::vector<BYTE> bytes = ReadFile(BatchFile());
    // Bytes are compared through Narrow, and these paths are plain ASCII, so the two forms agree.
    EXPECT_EQ(kBatchStart + Narrow(engine) + "\" \"" + Narrow(script) + "\"" + Narrow(c.tail) +
                  "\r\npause\r\ndel \"%~f0\"\r\n",
              std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(EndConsoleRun(L".\\main.vantra"));  // deletes itself once the pause is answered
    // Still one more record than before, so the batch file ran the engine only once.
    EXPECT_EQ(before + 1, records.Read().size());
  }
}

TEST_F(RunProjectTest, CommandCharactersInNamesAndArgumentsStayText) {
  OpenRunProject("\"target\": \"vrx\", \"args\": \"x & echo owned > pwned.txt\", \"startDir\": \"\"",
                 {L"a&calc.vantra"});
  ASSERT_EQ(S_OK, project->StartWithoutDebugging());
  std::vector<EngineRecord> run = WaitForRecords(1);
  ASSERT_EQ(1u, run.size());
  const std::wstring script = folder.Path(L"a&calc.vantra");
  EXPECT_EQ(L".\\a&calc.vantra", run[0].title);
  // The whole args text follows the quoted script on the engine's command line. The argv vector
  // below shows it arrives as separate words, and no command runs from it.
  EXPECT_EQ(L"\"" + EngineRegistration::ConsoleEngine() + L"\" \"" + script + L"\" x & echo owned > pwned.txt",
            run[0].commandLine);
  EXPECT_EQ((std::vector<std::wstring>{EngineRegistration::ConsoleEngine(), script, L"x", L"&", L"echo", L"owned",
                                       L">", L"pwned.txt"}),
            run[0].argv);
  EXPECT_TRUE(EndConsoleRun(L".\\a&calc.vantra"));
  EXPECT_EQ(1u, records.Read().size());  // the engine ran once and nothing else ran
  EXPECT_FALSE(Exists(folder.Path(L"pwned.txt")));
  // The & in the script's name does not split it, so no file named calc.vantra is created or run.
  EXPECT_FALSE(Exists(folder.Path(L"calc.vantra")));
}

TEST_F(RunProjectTest, NonAsciiFoldersAndNamesReachTheEngineExactly) {
  const std::wstring directory = folder.Path(L"caf\u00e9 \u65e5\u672c");
  const std::wstring name = L"\u00e9t\u00e9 \u65e5.vantra";
  ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
  // The args are UTF-8 in the JSON (\xC3\xAF is ï), and "100%" must reach the engine unchanged.
  OpenRunProject("\"target\": \"vrx\", \"args\": \"na\xC3\xAFve 100%\", \"startDir\": \".\\\\\"", {name}, directory);
  ASSERT_EQ(S_OK, project->StartWithoutDebugging());
  std::vector<EngineRecord> run = WaitForRecords(1);
  ASSERT_EQ(1u, run.size());
  const std::wstring script = directory + L"\\" + name;
  EXPECT_EQ(L".\\" + name, run[0].title);
  EXPECT_EQ(directory, run[0].directory);
  EXPECT_EQ((std::vector<std::wstring>{EngineRegistration::ConsoleEngine(), script, L"na\u00efve", L"100%"}), run[0].argv);
  EXPECT_TRUE(EndConsoleRun(L".\\" + name));
  // Nothing of the run stays in the process that started it.
  wchar_t value[8];
  EXPECT_EQ(0u, GetEnvironmentVariableW(L"VANTRA_RUN_1", value, 8));
  CloseProject();
  DeleteFileW(script.c_str());
  DeleteFileW((directory + L"\\demo.vtproj").c_str());
  // RemoveDirectoryW only succeeds on an empty folder, so this also shows no batch file was left
  // behind.
  EXPECT_TRUE(RemoveDirectoryW(directory.c_str()));
}

TEST_F(RunProjectTest, AWindowedProjectStartsTheWindowedEngineDirectly) {
  const std::wstring other = folder.Path(L"elsewhere");
  CreateDirectoryW(other.c_str(), nullptr);
  const struct {
    std::string startDir;
    std::wstring directory;
  } cases[] = {
      {"", folder.path()},
      {".\\\\", folder.path()},
      {Json(other), other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startDir);
    OpenRunProject("\"target\": \"wvrx\", \"args\": \"-w\", \"startDir\": \"" + c.startDir + "\"", {L"main.vantra"});
    size_t before = records.Read().size();
    ASSERT_EQ(S_OK, project->StartWithoutDebugging());
    std::vector<EngineRecord> run = WaitForRecords(before + 1);
    ASSERT_EQ(before + 1, run.size());
    EXPECT_EQ(L"WVRX", run.back().engine);
    EXPECT_EQ(c.directory, run.back().directory);
    EXPECT_EQ((std::vector<std::wstring>{EngineRegistration::WindowedEngine(), folder.Path(L"main.vantra"), L"-w"}),
              run.back().argv);
    // A windowed run writes no batch file in either folder.
    EXPECT_TRUE(BatchFiles().empty());
  }
  RemoveDirectoryW(other.c_str());
}

TEST_F(RunProjectTest, AnUnquotedCommandWithoutFolderRunsItsFirstWord) {
  // The first word is found the way ShellExecuteW finds programs: here on the PATH.
  wchar_t path[4096] = {};
  GetEnvironmentVariableW(L"PATH", path, 4096);
  // Puts the engine folder first on PATH so that the registered bare name "WVRX.exe" is found
  // there.
  SetEnvironmentVariableW(L"PATH", (EngineRegistration::Folder() + L";" + path).c_str());
  ASSERT_TRUE(EngineRegistration::SetCommandLine(L"WVRX.exe \"%1\""));
  OpenRunProject("\"target\": \"wvrx\", \"args\": \"\", \"startDir\": \"\"", {L"main.vantra"});
  HRESULT hr = project->StartWithoutDebugging();
  // Restored right after the call, before any ASSERT can leave the test with the changed PATH.
  SetEnvironmentVariableW(L"PATH", path);
  ASSERT_EQ(S_OK, hr);
  std::vector<EngineRecord> run = WaitForRecords(1);
  ASSERT_EQ(1u, run.size());
  EXPECT_EQ(L"WVRX", run[0].engine);
  // Empty args, so only the engine and the script are in argv.
  ASSERT_EQ(2u, run[0].argv.size());
  EXPECT_EQ(folder.Path(L"main.vantra"), run[0].argv[1]);
}

TEST_F(RunProjectTest, FailuresShowRunErrorAndStartNothing) {
  const struct {
    const char* members;
    bool hasDefault;
    bool registered;
    HRESULT expected;
  } cases[] = {
      {"\"target\": \"vrx\", \"args\": \"\", \"startDir\": \"\"", false, true, static_cast<HRESULT>(0x80070490)},
      {"\"target\": \"vrx\", \"args\": \"\", \"startDir\": \"\"", true, false, static_cast<HRESULT>(0x80070002)},
      {"\"target\": \"wvrx\", \"args\": \"\", \"startDir\": \"\"", true, false, static_cast<HRESULT>(0x80070002)},
      // A line break cannot be written into the batch file's lines.
      {"\"target\": \"vrx\", \"args\": \"a\\r\\nstart calc\", \"startDir\": \"\"", true, true,
       static_cast<HRESULT>(0x8007000D)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    if (!c.registered) RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VantraScript");
    OpenRunProject(c.members, {L"main.vantra"});
    // Clearing the flag leaves the project without a default file to run.
    if (!c.hasDefault) project->FindDefaultFile()->isDefault = false;
    HRESULT hr;
    wchar_t expected[100];
    swprintf(expected, 100, L"Failed to run your project due to error %.8X!", static_cast<unsigned>(c.expected));
    {
      DialogAnswer answer(L"Run Error", IDOK);
      hr = project->StartWithoutDebugging();
      Sleep(100);
      CloseProject();
      EXPECT_TRUE(answer.Answered());
      EXPECT_EQ(expected, answer.Message());
    }
    EXPECT_EQ(c.expected, hr);
    if (!c.registered) EngineRegistration::SetCommandLine(L"\"" + EngineRegistration::ConsoleEngine() + L"\" \"%1\"");
  }
  // Half a second gives any late start time to leave a record before the count is checked.
  Sleep(500);
  EXPECT_EQ(0u, records.Read().size());
}

TEST_F(RunProjectTest, AnEngineOrStartFolderThatIsNotThereIsReportedAndNothingStarts) {
  const std::wstring engine = L"\"" + EngineRegistration::ConsoleEngine() + L"\" \"%1\"";
  const struct {
    const char* target;
    std::wstring command;
    const char* startDir;
    HRESULT expected;
  } cases[] = {
      {"vrx", L"\"C:\\nowhere\\VRX.exe\" \"%1\"", "", static_cast<HRESULT>(0x80070002)},
      {"wvrx", L"\"C:\\nowhere\\VRX.exe\" \"%1\"", "", static_cast<HRESULT>(0x80070002)},
      {"vrx", L"\"\" \"%1\"", "", static_cast<HRESULT>(0x80070002)},
      {"wvrx", L" " + EngineRegistration::ConsoleEngine() + L" \"%1\"", "", static_cast<HRESULT>(0x80070002)},
      {"vrx", engine, ".\\\\missing", static_cast<HRESULT>(0x80070003)},
      {"wvrx", engine, ".\\\\missing", static_cast<HRESULT>(0x80070003)},
      {"vrx", engine, ".\\\\main.vantra", static_cast<HRESULT>(0x80070003)},  // a file, not a folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.command) + " " + c.startDir);
    ASSERT_TRUE(EngineRegistration::SetCommandLine(c.command));
    OpenRunProject(std::string("\"target\": \"") + c.target + "\", \"args\": \"\", \"startDir\": \"" + c.startDir + "\"",
                   {L"main.vantra"});
    // RunExpectingError also checks the box's text and closes the project, so each round starts
    // fresh.
    EXPECT_EQ(c.expected, RunExpectingError(c.expected));
  }
  // Restores the working command line for the tests that follow.
  EngineRegistration::SetCommandLine(engine);
  Sleep(1000);
  EXPECT_EQ(0u, records.Read().size());
  EXPECT_TRUE(BatchFiles().empty());
}

TEST_F(RunProjectTest, RunSettingsThatAreMissingStopTheRun) {
  // Each list lacks one of "args", "startDir" or "target". OpenRunProject closes the previous
  // round's project.
  for (const char* members : {"\"target\": \"vrx\", \"startDir\": \"\"", "\"target\": \"vrx\", \"args\": \"\"",
                              "\"args\": \"\", \"startDir\": \"\""}) {
    SCOPED_TRACE(members);
    OpenRunProject(members, {L"main.vantra"});
    DialogAnswer answer(L"Run Error", IDOK);
    EXPECT_TRUE(FAILED(project->StartWithoutDebugging()));
  }
  EXPECT_TRUE(BatchFiles().empty());
  EXPECT_EQ(0u, records.Read().size());
}

TEST_F(RunProjectTest, AComSpecTooLongForItsBufferStartsNothing) {
  wchar_t saved[MAX_PATH] = {};
  GetEnvironmentVariableW(L"ComSpec", saved, MAX_PATH);
  // "C:\\" plus 270 letters plus "\\cmd.exe" is 281 characters, longer than MAX_PATH.
  SetEnvironmentVariableW(L"ComSpec", (L"C:\\" + std::wstring(270, L'x') + L"\\cmd.exe").c_str());
  OpenRunProject("\"target\": \"vrx\", \"args\": \"\", \"startDir\": \"\"", {L"main.vantra"});
  HRESULT hr;
  {
    DialogAnswer answer(L"Run Error", IDOK);
    hr = project->StartWithoutDebugging();
    Sleep(100);
    EXPECT_EQ(L"Failed to run your project due to error 8007007A!", answer.Message());
  }
  // Restored from the saved copy after the answerer's scope, so later tests see the original
  // interpreter.
  SetEnvironmentVariableW(L"ComSpec", saved);
  EXPECT_EQ(static_cast<HRESULT>(0x8007007A), hr);
  Sleep(1000);
  EXPECT_EQ(0u, records.Read().size());
  EXPECT_TRUE(BatchFiles().empty());  // written before the interpreter was looked up, then removed
}
TEST_F(RunProjectTest, FolderNamesThatAreCommandsToTheInterpreterStillRunTheProject) {
  // Each name contains characters the command interpreter treats specially, such as &, ^,
  // parentheses, %, !, ; or =.
  const wchar_t* names[] = {
      L"Tom & Jerry",      L"Dropbox (Personal)", L"demo&mkdir X&x", L"a^b c",       L"x (1) & y",
      L"@at home",         L"bang! (z)",          L"a;b,c=d",     L"50% off",         L"%PATH% (y)",
      L"%OS%",             L"a%%b!c!",
  };
  for (const wchar_t* name : names) {
    SCOPED_TRACE(Narrow(name));
    const std::wstring directory = folder.Path(name);
    ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
    OpenRunProject("\"target\": \"vrx\", \"args\": \"one\", \"startDir\": \".\\\\\"", {L"main.vantra"}, directory);
    size_t before = records.Read().size();
    ASSERT_EQ(S_OK, project->StartWithoutDebugging());
    std::vector<EngineRecord> run = WaitForRecords(before + 1);
    ASSERT_EQ(before + 1, run.size());
    EXPECT_EQ(directory, run.back().directory);
    EXPECT_EQ((std::vector<std::wstring>{EngineRegistration::ConsoleEngine(), directory + L"\\main.vantra", L"one"}),
              run.back().argv);
    EXPECT_TRUE(EndConsoleRun(L".\\main.vantra"));
    CloseProject();
    // Nothing but the project's own files, here or beside the folder.
    EXPECT_EQ((std::vector<std::wstring>{directory + L"\\demo.vtproj", directory + L"\\main.vantra"}),
              Listing(directory));
    // "demo&mkdir X&x" would have created a folder named X beside the project folder if it had
    // been run as commands.
    EXPECT_FALSE(Exists(folder.Path(L"X")));
    EXPECT_EQ(before + 1, records.Read().size());
    DeleteFileW((directory + L"\\demo.vtproj").c_str());
    DeleteFileW((directory + L"\\main.vantra").c_str());
    EXPECT_TRUE(RemoveDirectoryW(directory.c_str()));
  }
}

TEST_F(RunProjectTest, ASecondRunWhileTheFirstConsoleIsOpenRunsWithItsOwnBatchFile) {
  // The user's own file of the name the runs once used is neither run, rewritten nor deleted.
  const std::string mine = "@echo mine\r\n";
  // A file named _run.cmd in the project folder must survive both runs untouched. Batch files now
  // follow the _run-*.cmd pattern, which this name does not match.
  WriteAt(folder.Path(L"_run.cmd"), mine);
  OpenRunProject("\"target\": \"vrx\", \"args\": \"first\", \"startDir\": \"\"", {L"main.vantra"});
  ASSERT_EQ(S_OK, project->StartWithoutDebugging());
  ASSERT_EQ(1u, WaitForRecords(1).size());
  ASSERT_EQ(1u, BatchFiles().size());  // the first console waits in its pause
  // Reopening closes the project, but the first console keeps waiting in its pause.
  OpenRunProject("\"target\": \"vrx\", \"args\": \"second run\", \"startDir\": \"\"", {L"main.vantra"});
  {
    DialogAnswer answer(L"Run Error", IDOK);
    EXPECT_EQ(S_OK, project->StartWithoutDebugging());
    std::vector<EngineRecord> run = WaitForRecords(2);
    // No Run Error box may appear. If one does, its text is printed with the failure.
    EXPECT_FALSE(answer.Answered()) << Narrow(answer.Message());
    ASSERT_EQ(2u, run.size());
    const std::wstring engine = EngineRegistration::ConsoleEngine(), script = folder.Path(L"main.vantra");
    EXPECT_EQ((std::vector<std::wstring>{engine, script, L"first"}), run[0].argv);
    EXPECT_EQ((std::vector<std::wstring>{engine, script, L"second", L"run"}), run[1].argv);
  }
  // Each run has its own batch file, so two wait side by side.
  EXPECT_EQ(2u, BatchFiles().size());
  EXPECT_TRUE(EndConsoleRun(L".\\main.vantra"));  // both consoles end through their pause
  EXPECT_EQ(2u, records.Read().size());
  std::vector<BYTE> kept = ReadFile(folder.Path(L"_run.cmd"));
  EXPECT_EQ(mine, std::string(kept.begin(), kept.end()));
}

// The same lookup as ProjectFixture::Entry, but for a given project and without checking
// RStrCreate.
CProjectTab* EntryOf(CVantraProject* project, const wchar_t* relative) {
  RStr key = 0;
  RStrCreate(static_cast<unsigned>(wcslen(relative)), relative, &key);
  CProjectTab* entry = nullptr;
  project->FileTable().Find(key, &entry);
  RStrRelease(key);
  return entry;
}

TEST_F(RunProjectTest, ModifiedFilesAreSavedFirstEachFromItsOwnTab) {
  OpenRunProject("\"target\": \"vrx\", \"args\": \"\", \"startDir\": \"\"", {L"a.vantra", L"b.vantra", L"c.vantra"});
  // S_FALSE with no tab open: nothing needed saving.
  EXPECT_EQ(S_FALSE, project->SaveModifiedFiles());  // no tab open
  ASSERT_EQ(S_OK, project->OpenFile(EntryOf(project, L".\\a.vantra")));
  // The typed character goes to the editor of the tab just opened, and lands at the start of its
  // text.
  SendMessageW(EditorWindow(), WM_CHAR, L'A', 0);
  ASSERT_EQ(S_OK, project->OpenFile(EntryOf(project, L".\\b.vantra")));
  SendMessageW(EditorWindow(), WM_CHAR, L'B', 0);
  ASSERT_EQ(S_OK, project->OpenFile(EntryOf(project, L".\\c.vantra")));  // opened, left unchanged
  const std::vector<BYTE> unchanged = ReadFile(folder.Path(L"c.vantra"));
  // Without a default file the run fails, but only after the modified files have been saved.
  project->FindDefaultFile()->isDefault = false;
  {
    DialogAnswer answer(L"Run Error", IDOK);
    EXPECT_EQ(static_cast<HRESULT>(0x80070490), project->StartWithoutDebugging());
    Sleep(100);
    EXPECT_EQ(L"Failed to run your project due to error 80070490!", answer.Message());
  }
  auto text = [&](const wchar_t* name) {
    std::vector<BYTE> bytes = ReadFile(folder.Path(name));
    return std::string(bytes.begin(), bytes.end());
  };
  // Each file holds its own tab's character after the byte-order mark, so a tab's text was not
  // written into another tab's file.
  EXPECT_EQ("\xEF\xBB\xBF" "Aprint(1)\r\n", text(L"a.vantra"));
  EXPECT_EQ("\xEF\xBB\xBF" "Bprint(1)\r\n", text(L"b.vantra"));
  // The unchanged tab's file has the same bytes as before, so it was not rewritten.
  EXPECT_EQ(unchanged, ReadFile(folder.Path(L"c.vantra")));
  for (int64_t i = 0; i < project->TabStrip()->Count(); ++i) EXPECT_FALSE(project->TabStrip()->IsModified(i));
  // Every tab is unmodified after the save, so a second save again reports S_FALSE.
  EXPECT_EQ(S_FALSE, project->SaveModifiedFiles());
}
}  // namespace
