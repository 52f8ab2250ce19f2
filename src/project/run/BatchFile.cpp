// The batch file that runs a console project, and ShellExecuteW's results.
#include "BatchFile.h"
#include <cwchar>
#include <cstdlib>
#include "HResult.h"
#include "MemoryStream.h"
#include "ScopedRStr.h"
#include "TextHelpers.h"

namespace {
// The HRESULT for ERROR_INVALID_DATA, returned for text that a batch line or the single-byte file
// cannot hold.
constexpr HRESULT kInvalidData = static_cast<HRESULT>(0x8007000D);

HRESULT Put(CMemoryStream* stream, const wchar_t* text, size_t length) {
  ULONG written = 0;
  // The length is in characters and is written as UTF-16 bytes.
  return stream->Write(text, static_cast<ULONG>(length * sizeof(wchar_t)), &written);
}

bool IsOperator(wchar_t c) {
  return c == L'&' || c == L'|' || c == L'<' || c == L'>' || c == L'^' || c == L'(' || c == L')';
}
}  // namespace

CRunEnvironment::~CRunEnvironment() {
  for (int64_t i = 0; i < m_values.count; ++i) RStrRelease(m_values.data[i]);
}

// Numbers are one-based: the first value added gets 1, which matches the VANTRA_RUN_1 that Apply
// sets.
HRESULT CRunEnvironment::Add(const wchar_t* text, size_t length, int* number) {
  RStr value = 0;
  HRESULT hr = RStrCreate(static_cast<unsigned>(length), text, &value);
  if (FAILED(hr)) return hr;
  hr = m_values.Append(value);
  if (FAILED(hr)) {
    RStrRelease(value);
    return hr;
  }
  *number = static_cast<int>(m_values.count);
  return S_OK;
}

// Sets VANTRA_RUN_n in this process's environment for each stored value, so a child started
// afterwards inherits them. When one fails, every variable is removed again, and a missing error
// code still gives a failure.
HRESULT CRunEnvironment::Apply() const {
  for (int64_t i = 0; i < m_values.count; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"VANTRA_RUN_%d", static_cast<int>(i + 1));
    if (!SetEnvironmentVariableW(name, RStrChars(m_values.data[i]))) {
      HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
      Clear();
      return FAILED(hr) ? hr : E_FAIL;
    }
  }
  return S_OK;
}

// Deletes each VANTRA_RUN_n by passing null; the results are ignored.
void CRunEnvironment::Clear() const {
  for (int64_t i = 0; i < m_values.count; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"VANTRA_RUN_%d", static_cast<int>(i + 1));
    SetEnvironmentVariableW(name, nullptr);
  }
}

// Escapes one line for cmd. Each '%' is doubled, the operators & | < > ^ ( ) get a caret when
// outside double quotes, and each run of characters from 0x80 up is moved into an environment
// variable and replaced by its reference. For example, a&"b&c" becomes a^&"b&c", and Tëst becomes
// T%VANTRA_RUN_1%st on a first value.
HRESULT EscapeBatchLine(const wchar_t* text, size_t length, CRunEnvironment* environment, RStr* line) {
  *line = 0;
  CMemoryStream out;
  HRESULT hr = S_OK;
  bool quoted = false;
  for (size_t i = 0; i < length && SUCCEEDED(hr);) {
    wchar_t c = text[i];
    // NUL, CR and LF cannot appear in one batch line, so they fail the whole line with no output.
    if (c == 0 || c == L'\r' || c == L'\n') return kInvalidData;
    if (c >= 0x80) {
      size_t end = i;
      while (end < length && text[end] >= 0x80) ++end;
      int number = 0;
      hr = environment->Add(text + i, end - i, &number);
      wchar_t reference[32];
      int written = swprintf(reference, 32, L"%%VANTRA_RUN_%d%%", number);
      // The reference is written only when the value was stored; otherwise the loop stops on the
      // failure.
      if (SUCCEEDED(hr)) hr = Put(&out, reference, static_cast<size_t>(written));
      i = end;
      continue;
    }
    if (c == L'%') {
      hr = Put(&out, L"%%", 2);
    } else {
      // Each double quote toggles quoting, so operators between a pair are left as typed.
      if (c == L'"') quoted = !quoted;
      if (!quoted && IsOperator(c)) hr = Put(&out, L"^", 1);
      if (SUCCEEDED(hr)) hr = Put(&out, &c, 1);
    }
    ++i;
  }
  if (FAILED(hr)) return hr;
  return RStrCreate(out.ContentLength() / sizeof(wchar_t), reinterpret_cast<const wchar_t*>(out.Contents()), line);
}

// The script turns echo off, sets the title, runs the quoted engine path with its parameters,
// pauses, and then deletes the batch file itself. The title and the command are escaped separately
// but share one environment, so their variable numbers continue from one another.
HRESULT MakeBatchText(RStr title, RStr enginePath, RStr scriptParameters, CRunEnvironment* environment, RStr* text) {
  *text = 0;
  CScopedRStr command, titleLine, commandLine;
  HRESULT hr = RStrFormat(&command, L"\"%r\" %r", enginePath, scriptParameters);
  if (SUCCEEDED(hr)) hr = EscapeBatchLine(RStrChars(title), RStrLength(title), environment, &titleLine);
  if (SUCCEEDED(hr)) hr = EscapeBatchLine(command.Chars(), command.Length(), environment, &commandLine);
  if (SUCCEEDED(hr))
    hr = RStrFormat(text, L"@Echo off\r\ntitle %r\r\n%r\r\npause\r\ndel \"%%~f0\"\r\n", titleLine.Get(),
                    commandLine.Get());
  return hr;
}

// Writes one byte per character, so the text may hold only characters below 0x80, or the call
// returns kInvalidData. path must hold MAX_PATH characters and receives the created file's name;
// it is emptied on any failure.
HRESULT WriteOwnBatchFile(const wchar_t* folder, RStr text, wchar_t* path) {
  path[0] = 0;
  const wchar_t* chars = RStrChars(text);
  size_t length = RStrLength(text);
  char* bytes = static_cast<char*>(malloc(length + 1));
  if (!bytes) return E_OUTOFMEMORY;
  for (size_t i = 0; i < length; ++i) {
    if (chars[i] >= 0x80) {
      free(bytes);
      return kInvalidData;
    }
    bytes[i] = static_cast<char>(chars[i]);
  }
  // A name taken (by another run or by the user) is skipped, never reused.
  DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  HRESULT hr = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  HANDLE file = INVALID_HANDLE_VALUE;
  for (DWORD attempt = 0; attempt < 1000 && file == INVALID_HANDLE_VALUE; ++attempt) {
    hr = FormatToBuffer(path, MAX_PATH, 0, L"%ls_run-%.8X.cmd", folder, seed + attempt * 0x9E3779B9u);
    if (FAILED(hr)) break;
    // CREATE_NEW fails on an existing name, so no file is overwritten. Any error other than an
    // existing name ends the attempts.
    file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      hr = HRESULT_FROM_WIN32(error);
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    // A short write counts as a failure, and a failed write or close deletes the file that was
    // created.
    hr = WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) && written == length
             ? S_OK
             : HResultFromLastError();
    if (!CloseHandle(file) && SUCCEEDED(hr)) hr = HResultFromLastError();
    if (FAILED(hr)) DeleteFileW(path);
  }
  free(bytes);
  if (FAILED(hr)) path[0] = 0;
  return hr;
}

// A project folder containing '%' is not used; the temp folder is used instead. folder must hold
// MAX_PATH characters.
HRESULT ChooseBatchFolder(const wchar_t* projectFolder, wchar_t* folder) {
  folder[0] = 0;
  if (!wcschr(projectFolder, L'%')) {
    size_t length = wcslen(projectFolder);
    if (length >= MAX_PATH) return kBufferTooSmall;
    wmemcpy(folder, projectFolder, length + 1);
    return S_OK;
  }
  DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0) return HResultFromLastError();
  // GetTempPathW returns the size it needs when the buffer is too small, which is MAX_PATH or more
  // here.
  return length < MAX_PATH ? S_OK : kBufferTooSmall;
}

// cmd /c strips the outer pair of quotes, so the doubled quotes leave the path itself quoted: /c
// ""C:\t\_run-1.cmd"".
HRESULT MakeInterpreterParameters(const wchar_t* batchPath, RStr* parameters) {
  return RStrFormat(parameters, L"/c \"\"%ls\"\"", batchPath);
}

// ShellExecuteW returns a value above 32 on success; the lower values are its error codes, most of
// which match Windows error numbers.
HRESULT HResultFromShellExecute(INT_PTR result) {
  if (result > 32) return S_OK;
  if (result == 0) return E_OUTOFMEMORY;
  if (result == 26) return static_cast<HRESULT>(0x80070020);  // sharing violation
  // The association and DDE failures and the missing DLL carry no Windows error of their own.
  if ((result >= 27 && result <= 30) || result == 32) return E_FAIL;
  return HRESULT_FROM_WIN32(static_cast<DWORD>(result));
}
