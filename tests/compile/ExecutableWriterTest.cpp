/*
 * Tests WriteExecutable, which combines a template program with byte code, embedded arguments and
 * an optional icon into an output program. The fixture fills byteCode and arguments once per test
 * in SetUp, and each Write call packs them with a template, an output path and an icon stream into
 * EXECUTABLE_CONTENTS. The checks read resources back from the output, run it, and count files in
 * the temporary folder to show that a failure leaves any earlier program untouched and no
 * temporary copy behind.
 */
#include <gtest/gtest.h>
#include "CompileTestSupport.h"
#include "EmbeddedArguments.h"
#include "ExecutableWriter.h"
#include "IconBytes.h"
#include "TempFolder.h"

namespace {
void Fill(CMemoryStream* stream, const std::vector<BYTE>& bytes) {
  ULONG written = 0;
  // Write is called only for non-empty bytes, so an empty vector leaves an empty stream, which the
  // tests use to mean "no icon".
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
}

class ExecutableWriterTest : public ::testing::Test {
 protected:
  HRESULT Write(const std::wstring& templatePath, const std::wstring& output, const std::vector<BYTE>& ico) {
    CMemoryStream icon;
    Fill(&icon, ico);
    EXECUTABLE_CONTENTS contents = {templatePath.c_str(), output.c_str(), &byteCode, &arguments, &icon};
    return Write(contents);
  }
  HRESULT Write(const EXECUTABLE_CONTENTS& contents) { return WriteExecutable(contents); }

  void SetUp() override {
    Fill(&byteCode, code);
    // The same argument text is read back from the ARGS resource and printed by the running
    // program in the first test.
    ASSERT_EQ(S_OK, BuildEmbeddedArguments(L"C:\\Work\\main.vantra", L"first \"second one\"", &arguments));
  }

  TempFolder folder{L"vt_writer"};
  // The zero and high bytes show that the byte code is copied byte for byte rather than as text;
  // its 9 bytes appear as "VXB 9" in the program's output.
  const std::vector<BYTE> code = {'V', 'X', 'B', 0, 1, 2, 0xFF, 0x80, 9};
  CMemoryStream byteCode;
  CMemoryStream arguments;
};

TEST_F(ExecutableWriterTest, TheProgramCarriesByteCodeArgumentsAndIcon) {
  const std::wstring output = folder.Path(L"program.exe");
  const std::vector<BYTE> ico = ReadAll(IconPath(L"one32.ico"));
  ASSERT_EQ(S_OK, Write(EnginePath(L"VRXT.BIN"), output, ico));
  // One file means the output alone.
  EXPECT_EQ(1, folder.FileCount()) << "no temporary file is left beside the program";
  EXPECT_EQ(code, ReadResource(output, L"VXB", 101));
  const std::vector<BYTE> args = ReadResource(output, L"ARGS", 102);
  EXPECT_EQ(std::wstring(L"\"C:\\Work\\main.vantra\" first \"second one\""),
            std::wstring(reinterpret_cast<const wchar_t*>(args.data()), args.size() / 2));
  EXPECT_EQ(IcoImage(ico, IcoEntries(ico)[0]), ReadResource(output, RT_ICON, 1));
  // 20 bytes is the 6-byte group header plus one 14-byte entry, for the single image of one32.ico.
  EXPECT_EQ(20u, ReadResource(output, RT_GROUP_ICON, 103).size());

  // The expected output shows the program reading its ARGS text, splitting it into three arguments
  // with the source path first, and finding the 9-byte VXB resource.
  ProgramRun run = RunProgram(output);
  EXPECT_EQ(0u, run.exitCode);
  EXPECT_EQ("ARGS \"C:\\Work\\main.vantra\" first \"second one\"\n"
            "ARG 0 C:\\Work\\main.vantra\nARG 1 first\nARG 2 second one\n"
            "VXB 9 " + Fnv1aText(code) + "\n",
            run.output);
}

TEST_F(ExecutableWriterTest, WithoutAnIconTheTemplateKeepsOnlyItsOwn) {
  const std::wstring output = folder.Path(L"windowed.exe");
  ASSERT_EQ(S_OK, Write(EnginePath(L"WVRXT.BIN"), output, {}));
  // Without an icon, the output's icon ids are exactly the template's and no group 103 is added.
  EXPECT_EQ(ResourceIds(EnginePath(L"WVRXT.BIN"), RT_ICON), ResourceIds(output, RT_ICON));
  EXPECT_TRUE(ReadResource(output, RT_GROUP_ICON, 103).empty());
  EXPECT_EQ(code, ReadResource(output, L"VXB", 101));
}

TEST_F(ExecutableWriterTest, EmptyByteCodeIsRefusedBeforeAnythingIsWritten) {
  const std::wstring output = folder.Path(L"empty.exe");
  const std::wstring templatePath = EnginePath(L"VRXT.BIN");
  CMemoryStream none, icon;
  EXECUTABLE_CONTENTS contents = {templatePath.c_str(), output.c_str(), &none, &arguments, &icon};
  // E_UNEXPECTED together with an empty folder shows the refusal comes before either the output or
  // a temporary file is created.
  EXPECT_EQ(E_UNEXPECTED, Write(contents));
  EXPECT_EQ(0, folder.FileCount());
}

TEST_F(ExecutableWriterTest, AnExistingProgramIsReplacedOnSuccess) {
  const std::wstring output = folder.Path(L"again.exe");
  // A file already at the output path is replaced, and the count of 1 shows nothing extra is left
  // beside it.
  ASSERT_TRUE(WriteAll(output, {'o', 'l', 'd'}));
  ASSERT_EQ(S_OK, Write(EnginePath(L"VRXT.BIN"), output, {}));
  EXPECT_EQ(code, ReadResource(output, L"VXB", 101));
  EXPECT_EQ(1, folder.FileCount());
}

struct FailingWrite {
  const char* what;
  std::wstring templatePath;
  std::vector<BYTE> ico;
  HRESULT expected;  // 0: any failure (the system's own code for a file that is no program)
};

TEST_F(ExecutableWriterTest, AFailedBuildLeavesTheEarlierProgramAsItWas) {
  const std::vector<BYTE> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  const FailingWrite cases[] = {
      {"no template", folder.Path(L"missing.BIN"), {}, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {"an icon whose image lies outside it", EnginePath(L"VRXT.BIN"),
       MakeIco(1, {IcoEntry{16, 16, 0, 0, 1, 32, 64, 900}}, 100), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
      {"an icon without images", EnginePath(L"VRXT.BIN"), MakeIco(0, {}, 6), E_INVALIDARG},
      {"a template that is no program", folder.Path(L"text.BIN"), {}, 0},
  };
  // text.BIN is written here because the cases hold only its path; it must exist before the loop
  // uses it.
  ASSERT_TRUE(WriteAll(folder.Path(L"text.BIN"), {'n', 'o', 't', ' ', 'a', ' ', 'P', 'E'}));
  const std::wstring output = folder.Path(L"kept.exe");
  for (const FailingWrite& c : cases) {
    // The earlier bytes are written again each round, so every case starts from the same program.
    // The count of 2 is text.BIN plus kept.exe.
    ASSERT_TRUE(WriteAll(output, earlier));
    HRESULT hr = Write(c.templatePath, output, c.ico);
    if (c.expected == 0)
      EXPECT_TRUE(FAILED(hr)) << c.what;
    else
      EXPECT_EQ(c.expected, hr) << c.what;
    EXPECT_EQ(earlier, ReadAll(output)) << c.what;
    EXPECT_EQ(2, folder.FileCount()) << c.what << ": the temporary copy is gone";
  }
}

// The program from the last compile may still be running, or open in another program: every
// step before the final move succeeds, the move itself fails, and its temporary copy must go too.
TEST_F(ExecutableWriterTest, AProgramStillInUseIsKeptAndNoTemporaryFileIsLeft) {
  const std::wstring output = folder.Path(L"running.exe");
  const std::vector<BYTE> ico = ReadAll(IconPath(L"one32.ico"));
  ASSERT_TRUE(CopyFileW(EnginePath(L"VRXT.BIN").c_str(), output.c_str(), FALSE));
  const std::vector<BYTE> earlier = ReadAll(output);
  struct Holder {
    const char* what;
    bool mapped;  // held as a loaded image, the way a running program holds its file
  };
  for (const Holder& h : {Holder{"open for reading", false}, Holder{"loaded as an image", true}}) {
    HANDLE file = INVALID_HANDLE_VALUE;
    HMODULE image = nullptr;
    if (h.mapped) {
      // DONT_RESOLVE_DLL_REFERENCES maps the file as an image without running its entry point or
      // loading the libraries it imports.
      image = LoadLibraryExW(output.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
      ASSERT_NE(nullptr, image) << h.what << ": " << GetLastError();
    } else {
      file = CreateFileW(output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, file) << h.what << ": " << GetLastError();
    }
    HRESULT hr = Write(EnginePath(L"VRXT.BIN"), output, ico);
    // Both holds are released as soon as the write returns, before the checks and before the next
    // round opens the file again.
    if (image) FreeLibrary(image);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // Either error is accepted for both kinds of hold.
    EXPECT_TRUE(hr == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) || hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED))
        << h.what << ": 0x" << std::hex << hr;
    EXPECT_EQ(earlier, ReadAll(output)) << h.what;
    EXPECT_EQ(1, folder.FileCount()) << h.what << ": the temporary copy is gone";
  }
}

TEST_F(ExecutableWriterTest, AnOutputWithoutAFolderIsRefused) {
  // A bare file name with no folder is refused with E_INVALIDARG.
  EXPECT_EQ(E_INVALIDARG, Write(EnginePath(L"VRXT.BIN"), L"program.exe", {}));
}
}  // namespace
