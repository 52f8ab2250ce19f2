// The compile dialog's Compile button: the output path, the byte code and the program file.
#include <cstdlib>
#include <cwchar>
#include "DialogFields.h"
#include "EmbeddedArguments.h"
#include "ExecutableWriter.h"
#include "FileDialog.h"
#include "ScopedRStr.h"
#include "TextHelpers.h"
#include "ProjectCompilerDlg.h"
#include "resource.h"

namespace {
HRESULT ChooseOutput(HWND owner, RStr folder, CFileDialog* dialog) {
  HRESULT hr = dialog->AllocateBuffers();
  if (FAILED(hr)) return hr;
  const unsigned int length = RStrLength(folder);
  wchar_t* initial = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
  if (!initial) return E_OUTOFMEMORY;
  wmemcpy(initial, RStrChars(folder), length);
  initial[length] = 0;
  dialog->record.lpstrInitialDir = initial;  // the dialog frees it
  // A name typed without an extension becomes a program, not a text file.
  dialog->record.lpstrDefExt = L"exe";
  hr = dialog->Prompt(owner, FALSE, L"Select Compilation Output", L"Executable (*.exe)\0*.exe\0",
                      OFN_EXPLORER | OFN_CREATEPROMPT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  if (FAILED(hr) || dialog->results.count != 1) return E_ABORT;
  return S_OK;
}
}  // namespace

HRESULT CProjectCompilerDlg::Build() {
  m_errorShown = false;
  RStr arguments = 0;
  HRESULT hr = ReadDialogField(m_window, IDC_EMBEDDED_ARGS, &arguments);
  if (FAILED(hr)) return hr;
  CFileDialog output;
  hr = ChooseOutput(m_window, m_projectFolder, &output);
  // Nothing is written before the source has compiled: a failed compile leaves the disk as it was.
  CMemoryStream byteCode;
  if (SUCCEEDED(hr)) hr = m_compile ? m_compile(m_sourcePath, 0, &byteCode, 0, this, 0) : E_NOTIMPL;
  CMemoryStream argumentText;
  if (SUCCEEDED(hr)) hr = BuildEmbeddedArguments(m_sourcePath, arguments ? RStrChars(arguments) : nullptr, &argumentText);
  RStrRelease(arguments);
  if (FAILED(hr)) return hr;
  EXECUTABLE_CONTENTS contents = {RStrChars(m_templatePath), output.results.data[0], &byteCode, &argumentText,
                                  &m_iconData};
  hr = WriteExecutable(contents);
  // The source compiled, so no message has been shown: without one the dialog would just stay
  // open and the user would not know that no program was written, or why.
  if (FAILED(hr)) ReportBuildFailure(hr, output.results.data[0]);
  return hr;
}

void CProjectCompilerDlg::ReportBuildFailure(HRESULT hr, const wchar_t* outputPath) {
  wchar_t reason[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(hr), 0, reason, ARRAYSIZE(reason), nullptr);
  while (length > 0 && (reason[length - 1] == L'\r' || reason[length - 1] == L'\n' || reason[length - 1] == L' '))
    reason[--length] = 0;
  CScopedRStr text;
  if (FAILED(RStrFormat(&text, L"The program %ls could not be written from the template %r.\r\n\r\n%ls (error 0x%.8X)",
                        outputPath, m_templatePath, length ? reason : L"Unknown error", static_cast<unsigned>(hr))))
    return;
  MessageBoxW(m_window, text.Chars(), L"Compilation Error", MB_ICONERROR);
}

void CProjectCompilerDlg::ReportError(HRESULT, int line, const wchar_t* file, const wchar_t* message) {
  if (m_errorShown) return;
  // A message of any length is shown, cut where a message box stops being readable: a message
  // that did not fit a fixed buffer used to be dropped, and the compile failed without a word.
  const unsigned kShown = 2000;
  CScopedRStr text;
  if (FAILED(RStrFormat(&text, L"%ls(%d) - %ls", file ? file : L"", line, message ? message : L""))) return;
  CScopedRStr shown;
  if (text.Length() > kShown && SUCCEEDED(RStrCreate(kShown, text.Chars(), &shown))) {
    CScopedRStr cut;
    if (SUCCEEDED(RStrFormat(&cut, L"%r...", shown.Get()))) text.Reset(cut.Detach());
  }
  MessageBoxW(m_window, text.Chars(), L"Compilation Error", MB_ICONERROR);
  m_errorShown = true;
}
