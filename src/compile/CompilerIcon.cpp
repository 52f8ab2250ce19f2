// The compile dialog's program icon: choosing an .ico file, its preview, clearing it.
#include <utility>
#include "FileDialog.h"
#include "HResult.h"
#include "IconPreview.h"
#include "ProjectCompilerDlg.h"
#include "resource.h"

namespace {
void EmptyStream(CMemoryStream* stream) {
  stream->length = 0;
  stream->readPosition = 0;
}

void SwapStreams(CMemoryStream* a, CMemoryStream* b) {
  std::swap(a->data, b->data);
  std::swap(a->capacity, b->capacity);
  std::swap(a->length, b->length);
  std::swap(a->readPosition, b->readPosition);
}
}  // namespace

void CProjectCompilerDlg::ShowPreview(HICON icon) {
  if (m_window) SendDlgItemMessageW(m_window, IDC_ICON_PREVIEW, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

HRESULT CProjectCompilerDlg::MakeIconPreview() {
  HICON icon = nullptr;
  HRESULT hr = CreateIconPreview(m_iconData.Contents(), m_iconData.ContentLength(), &icon);
  if (FAILED(hr)) return hr;
  if (m_preview) DestroyIcon(m_preview);
  m_preview = icon;
  ShowPreview(icon);
  return S_OK;
}

HRESULT CProjectCompilerDlg::ReadIconFile(const wchar_t* path, CMemoryStream* data) {
  SetLastError(0);
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HResultFromLastError();
  HRESULT hr = S_OK;
  LARGE_INTEGER size;
  BYTE* space = nullptr;
  DWORD read = 0;
  SetLastError(0);
  if (!GetFileSizeEx(file, &size))
    hr = HResultFromLastError();
  else if (size.QuadPart > 0x7FFFFFFF)
    hr = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  else
    hr = data->AppendSpace(static_cast<UINT32>(size.QuadPart), &space);  // an empty file: E_INVALIDARG
  SetLastError(0);
  if (SUCCEEDED(hr) && !ReadFile(file, space, static_cast<DWORD>(size.QuadPart), &read, nullptr))
    hr = HResultFromLastError();
  else if (SUCCEEDED(hr) && read != size.QuadPart)
    hr = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
  CloseHandle(file);
  return hr;
}

HRESULT CProjectCompilerDlg::SelectIcon() {
  CFileDialog dialog;
  HRESULT hr = dialog.AllocateBuffers();
  if (FAILED(hr)) return hr;
  hr = dialog.Prompt(m_window, TRUE, L"Select Program Icon", L"Icon (*.ico)\0*.ico\0",
                     OFN_EXPLORER | OFN_CREATEPROMPT | OFN_HIDEREADONLY);
  if (FAILED(hr) || dialog.results.count != 1) return E_ABORT;
  // The file becomes the program icon only once it has given a preview: a file that is no icon
  // leaves the earlier choice as it was.
  CMemoryStream candidate;
  hr = ReadIconFile(dialog.results.data[0], &candidate);
  if (FAILED(hr)) return hr;
  HICON icon = nullptr;
  hr = CreateIconPreview(candidate.Contents(), candidate.ContentLength(), &icon);
  if (FAILED(hr)) return hr;
  SwapStreams(&m_iconData, &candidate);
  if (m_preview) DestroyIcon(m_preview);
  m_preview = icon;
  ShowPreview(icon);
  return S_OK;
}

void CProjectCompilerDlg::ClearIcon() {
  // Also icon data that gave no preview (a stored icon that no longer reads) is cleared, so the
  // user can always compile without it.
  ShowPreview(nullptr);
  if (m_preview) DestroyIcon(m_preview);
  m_preview = nullptr;
  EmptyStream(&m_iconData);
}
