// The batch file that runs a console project, and ShellExecuteW's results.
#include "BatchFile.h"
#include <cwchar>
#include "MemoryStream.h"

namespace {
constexpr HRESULT kInvalidData = static_cast<HRESULT>(0x8007000D);

HRESULT Put(CMemoryStream* stream, const wchar_t* text, size_t length) {
  ULONG written = 0;
  return stream->Write(text, static_cast<ULONG>(length * sizeof(wchar_t)), &written);
}

bool IsOperator(wchar_t c) {
  return c == L'&' || c == L'|' || c == L'<' || c == L'>' || c == L'^' || c == L'(' || c == L')';
}
}  // namespace

CRunEnvironment::~CRunEnvironment() {
  for (int64_t i = 0; i < m_values.count; ++i) RStrRelease(m_values.data[i]);
}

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

void CRunEnvironment::Clear() const {
  for (int64_t i = 0; i < m_values.count; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"VANTRA_RUN_%d", static_cast<int>(i + 1));
    SetEnvironmentVariableW(name, nullptr);
  }
}

HRESULT EscapeBatchLine(const wchar_t* text, size_t length, CRunEnvironment* environment, RStr* line) {
  *line = 0;
  CMemoryStream out;
  HRESULT hr = S_OK;
  bool quoted = false;
  for (size_t i = 0; i < length && SUCCEEDED(hr);) {
    wchar_t c = text[i];
    if (c == 0 || c == L'\r' || c == L'\n') return kInvalidData;
    if (c >= 0x80) {
      size_t end = i;
      while (end < length && text[end] >= 0x80) ++end;
      int number = 0;
      hr = environment->Add(text + i, end - i, &number);
      wchar_t reference[32];
      int written = swprintf(reference, 32, L"%%VANTRA_RUN_%d%%", number);
      if (SUCCEEDED(hr)) hr = Put(&out, reference, static_cast<size_t>(written));
      i = end;
      continue;
    }
    if (c == L'%') {
      hr = Put(&out, L"%%", 2);
    } else {
      if (c == L'"') quoted = !quoted;
      if (!quoted && IsOperator(c)) hr = Put(&out, L"^", 1);
      if (SUCCEEDED(hr)) hr = Put(&out, &c, 1);
    }
    ++i;
  }
  if (FAILED(hr)) return hr;
  return RStrCreate(out.ContentLength() / sizeof(wchar_t), reinterpret_cast<const wchar_t*>(out.Contents()), line);
}

HRESULT MakeBatchText(RStr title, RStr enginePath, RStr scriptParameters, CRunEnvironment* environment, RStr* text) {
  *text = 0;
  RStr command = 0, titleLine = 0, commandLine = 0;
  HRESULT hr = RStrFormat(&command, L"\"%r\" %r", enginePath, scriptParameters);
  if (SUCCEEDED(hr)) hr = EscapeBatchLine(RStrChars(title), RStrLength(title), environment, &titleLine);
  if (SUCCEEDED(hr)) hr = EscapeBatchLine(RStrChars(command), RStrLength(command), environment, &commandLine);
  if (SUCCEEDED(hr))
    hr = RStrFormat(text, L"@Echo off\r\ntitle %r\r\n%r\r\npause\r\ndel \"%%~f0\"\r\n", titleLine, commandLine);
  RStrRelease(command);
  RStrRelease(titleLine);
  RStrRelease(commandLine);
  return hr;
}

HRESULT HResultFromShellExecute(INT_PTR result) {
  if (result > 32) return S_OK;
  if (result == 0) return E_OUTOFMEMORY;
  if (result == 26) return static_cast<HRESULT>(0x80070020);  // sharing violation
  // The association and DDE failures and the missing DLL carry no Windows error of their own.
  if ((result >= 27 && result <= 30) || result == 32) return E_FAIL;
  return HRESULT_FROM_WIN32(static_cast<DWORD>(result));
}
