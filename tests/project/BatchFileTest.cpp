// The text of "_run.cmd", the escaping of its lines, and ShellExecuteW's results.
#include <gtest/gtest.h>
#include <string>
#include "BatchFile.h"

namespace {
// The returned handle belongs to the caller, who releases it.
RStr Make(const std::wstring& text) {
  RStr s = 0;
  RStrCreate(static_cast<unsigned>(text.size()), text.c_str(), &s);
  return s;
}
std::wstring Text(RStr s) { return s ? std::wstring(RStrChars(s), RStrLength(s)) : L"<none>"; }

// Every handle is released, whether or not MakeBatchText succeeds, and a failure comes back as
// "<failed>".
std::wstring Batch(const std::wstring& title, const std::wstring& engine, const std::wstring& parameters,
                   CRunEnvironment* environment) {
  RStr t = Make(title), e = Make(engine), p = Make(parameters), text = 0;
  HRESULT hr = MakeBatchText(t, e, p, environment, &text);
  std::wstring result = SUCCEEDED(hr) ? Text(text) : L"<failed>";
  RStrRelease(t);
  RStrRelease(e);
  RStrRelease(p);
  RStrRelease(text);
  return result;
}

TEST(BatchFile, FiveLinesWithAndWithoutArguments) {
  CRunEnvironment environment;
  // The engine path is quoted and the parameters follow as given. The last line deletes the batch
  // file itself through %~f0.
  EXPECT_EQ(L"@Echo off\r\ntitle .\\main.vantra\r\n\"C:\\Program Files\\VRX.exe\" \"C:\\Work\\Demo\\main.vantra\"\r\n"
            L"pause\r\ndel \"%~f0\"\r\n",
            Batch(L".\\main.vantra", L"C:\\Program Files\\VRX.exe", L"\"C:\\Work\\Demo\\main.vantra\"", &environment));
  EXPECT_EQ(L"@Echo off\r\ntitle .\\main.vantra\r\n\"C:\\E\\VRX.exe\" \"C:\\Work\\Demo\\main.vantra\" -v input.txt\r\n"
            L"pause\r\ndel \"%~f0\"\r\n",
            Batch(L".\\main.vantra", L"C:\\E\\VRX.exe", L"\"C:\\Work\\Demo\\main.vantra\" -v input.txt", &environment));
  // Text that is all ASCII adds nothing to the environment.
  EXPECT_EQ(0, environment.Count());
}

struct EscapeCase {
  const wchar_t* text;
  const wchar_t* line;
};

// Outside quotes each cmd.exe operator gets a '^' in front, and '%' is always doubled.
const EscapeCase kEscapeCases[] = {
    {L"plain text -x /y", L"plain text -x /y"},
    {L"a&calc", L"a^&calc"},
    {L"x & echo owned > pwned.txt", L"x ^& echo owned ^> pwned.txt"},
    {L"a|b<c>d^e(f)", L"a^|b^<c^>d^^e^(f^)"},
    {L"100% %PATH%", L"100%% %%PATH%%"},
    // Inside quotes cmd.exe takes the operators as they are (but still expands '%').
    {L"\"a & b\" & c", L"\"a & b\" ^& c"},
    {L"\"50% ^ off\"", L"\"50%% ^ off\""},
    // An unclosed quote stays open to the end of the line, for cmd.exe as here.
    {L"x \" & y", L"x \" & y"},
    {L"", L""},
};

TEST(BatchFile, LinesPassOperatorsAndPercentLiterally) {
  for (const EscapeCase& c : kEscapeCases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    CRunEnvironment environment;
    RStr line = 0;
    std::wstring text = c.text;
    // The length is passed explicitly, which lets the line-break test pass an embedded NUL.
    ASSERT_EQ(S_OK, EscapeBatchLine(text.c_str(), text.size(), &environment, &line));
    EXPECT_EQ(c.line, Text(line));
    EXPECT_EQ(0, environment.Count());
    RStrRelease(line);
  }
}

TEST(BatchFile, LineBreaksCannotBeWritten) {
  // CR, LF, CRLF and an embedded NUL are all refused with 0x8007000D, and the output handle stays
  // 0.
  for (const std::wstring& text : {std::wstring(L"a\r\nb"), std::wstring(L"a\nb"), std::wstring(L"a\rb"),
                                   std::wstring(L"a\0b", 3)}) {
    CRunEnvironment environment;
    RStr line = 0;
    EXPECT_EQ(static_cast<HRESULT>(0x8007000D), EscapeBatchLine(text.c_str(), text.size(), &environment, &line));
    EXPECT_EQ(0u, line);
  }
}

TEST(BatchFile, NonAsciiRunsTravelInTheEnvironment) {
  CRunEnvironment environment;
  // Each run of non-ASCII characters becomes %VANTRA_RUN_n%, numbered from 1 in order of
  // appearance. A repeated run gets a new number each time: 'é' becomes both 1 and 3.
  std::wstring batch = Batch(L".\\caf\u00e9\\\u65e5\u672c.vantra", L"C:\\E\\VRX.exe",
                             L"\"C:\\caf\u00e9\\\u65e5\u672c.vantra\" \u00fcber&x", &environment);
  EXPECT_EQ(L"@Echo off\r\ntitle .\\caf%VANTRA_RUN_1%\\%VANTRA_RUN_2%.vantra\r\n"
            L"\"C:\\E\\VRX.exe\" \"C:\\caf%VANTRA_RUN_3%\\%VANTRA_RUN_4%.vantra\" %VANTRA_RUN_5%ber^&x\r\n"
            L"pause\r\ndel \"%~f0\"\r\n",
            batch);
  ASSERT_EQ(5, environment.Count());
  const wchar_t* values[] = {L"\u00e9", L"\u65e5\u672c", L"\u00e9", L"\u65e5\u672c", L"\u00fc"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(values[i], Text(environment.Value(i)));
  // The batch text itself holds only ASCII.
  for (wchar_t c : batch) EXPECT_LT(c, 0x80);

  // Apply sets the variables in this process, and Clear removes them again.
  ASSERT_EQ(S_OK, environment.Apply());
  wchar_t value[16] = {};
  // The return value counts characters without the terminator: 2 for the two-character run.
  EXPECT_EQ(2u, GetEnvironmentVariableW(L"VANTRA_RUN_2", value, 16));
  EXPECT_EQ(std::wstring(L"\u65e5\u672c"), value);
  environment.Clear();
  EXPECT_EQ(0u, GetEnvironmentVariableW(L"VANTRA_RUN_2", value, 16));
}

TEST(BatchFile, ShellExecuteResults) {
  const struct {
    INT_PTR result;
    HRESULT hr;
  } cases[] = {
      {33, S_OK},
      {42, S_OK},
      {0, E_OUTOFMEMORY},
      {2, static_cast<HRESULT>(0x80070002)},
      {3, static_cast<HRESULT>(0x80070003)},
      {5, static_cast<HRESULT>(0x80070005)},
      {8, static_cast<HRESULT>(0x80070008)},
      {11, static_cast<HRESULT>(0x8007000B)},
      {26, static_cast<HRESULT>(0x80070020)},
      {27, E_FAIL},
      {28, E_FAIL},
      {29, E_FAIL},
      {30, E_FAIL},
      {31, static_cast<HRESULT>(0x8007001F)},
      {32, E_FAIL},
  };
  // 33 and 42 give S_OK. 0 gives E_OUTOFMEMORY. 2, 3, 5, 8, 11 and 31 become 0x80070000 plus the
  // same number. 26 becomes 0x80070020. 27 to 30 and 32 give E_FAIL.
  for (const auto& c : cases) EXPECT_EQ(c.hr, HResultFromShellExecute(c.result)) << c.result;
}
}  // namespace
