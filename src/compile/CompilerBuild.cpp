// The compile dialog's Compile button: the output path, the byte code and the program file.
#include <cstdlib>
#include <cwchar>
#include "DialogFields.h"
#include "EmbeddedArguments.h"
#include "ExecutableWriter.h"
#include "FileDialog.h"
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
  return WriteExecutable(contents);
}

void CProjectCompilerDlg::ReportError(HRESULT, int line, const wchar_t* file, const wchar_t* message) {
  if (m_errorShown) return;
  // Larger than the usual 260: a full path and a message together often need more.
  wchar_t text[1024];
  if (FAILED(FormatToBuffer(text, 1024, 0, L"%ls(%d) - %ls", file ? file : L"", line, message ? message : L"")))
    return;
  MessageBoxW(m_window, text, L"Compilation Error", MB_ICONERROR);
  m_errorShown = true;
}
