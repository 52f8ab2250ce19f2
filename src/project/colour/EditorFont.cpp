// The editor's font kept across sessions as the registry value "EditorFont".
#include <cstring>
#include "HResult.h"
#include "RegistryKey.h"
#include "RegistrySettings.h"
#include "ScopedRegKey.h"
#include "TComPtr.h"
#include "VantraProject.h"

namespace {
#pragma pack(push, 1)
// This is the byte image of the registry value. Four INT32 fields, eight BYTE fields and 32
// wchar_t units make 16 + 8 + 64 = 88 bytes, packed so the layout has no padding. pointSize holds
// points, not LOGFONT's height.
struct EDITOR_FONT_RECORD {
  INT32 pointSize;
  INT32 escapement;
  INT32 orientation;
  INT32 weight;
  BYTE italic;
  BYTE underline;
  BYTE strikeOut;
  BYTE charSet;
  BYTE outPrecision;
  BYTE clipPrecision;
  BYTE quality;
  BYTE pitchAndFamily;
  wchar_t faceName[LF_FACESIZE];
};
#pragma pack(pop)
static_assert(sizeof(EDITOR_FONT_RECORD) == 88, "the stored record is 88 bytes");

const wchar_t kEditorFontValue[] = L"EditorFont";

// Copies a face name that must end within its 32 units.
HRESULT CopyFaceName(wchar_t* target, const wchar_t* source) {
  // wcsnlen reads at most 32 units, so an unterminated name from the registry is rejected. A
  // 31-unit name copies 32 units, terminator included.
  size_t length = wcsnlen(source, LF_FACESIZE);
  if (length >= LF_FACESIZE) return kBufferTooSmall;
  memcpy(target, source, (length + 1) * sizeof(wchar_t));
  return S_OK;
}
}  // namespace

HRESULT CVantraProject::LoadEditorFont() {
  if (!m_editor) return E_UNEXPECTED;
  CScopedRegKey key;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  EDITOR_FONT_RECORD record;
  // size goes in as the buffer's 88 bytes and comes back as the stored value's length.
  DWORD type = 0, size = sizeof(record);
  status = RegQueryValueExW(key, kEditorFontValue, nullptr, &type, reinterpret_cast<BYTE*>(&record), &size);
  // A value larger than the record reads as "more data"; it is as unusable as a shorter one.
  if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && size != sizeof(record)))
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);

  LOGFONTW font{};
  HDC dc = GetDC(m_window);
  // Points become a negative lfHeight, a character height in pixels at the screen's vertical DPI,
  // using 96 when no DC is available. Example: 10 points at 96 DPI give -MulDiv(10, 96, 72) = -13.
  font.lfHeight = -MulDiv(record.pointSize, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
  if (dc) ReleaseDC(m_window, dc);
  font.lfEscapement = record.escapement;
  font.lfOrientation = record.orientation;
  font.lfWeight = record.weight;
  font.lfItalic = record.italic;
  font.lfUnderline = record.underline;
  font.lfStrikeOut = record.strikeOut;
  font.lfCharSet = record.charSet;
  font.lfOutPrecision = record.outPrecision;
  font.lfClipPrecision = record.clipPrecision;
  font.lfQuality = record.quality;
  font.lfPitchAndFamily = record.pitchAndFamily;
  // Every failure up to the SetFont call returns before the editor's font changes.
  HRESULT hr = CopyFaceName(font.lfFaceName, record.faceName);
  if (FAILED(hr)) return hr;
  HFONT handle = CreateFontIndirectW(&font);
  if (!handle) return HResultFromLastError();
  return m_editor->SetFont(handle, TRUE);
}

HRESULT CVantraProject::SaveEditorFont(int pointSize) {
  // The point size comes from the caller, because the font read back holds only a pixel height.
  if (!m_editor) return E_UNEXPECTED;
  TComPtr<IOleWindow> window;
  HRESULT hr = m_editor->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window));
  if (FAILED(hr)) return hr;
  HWND editorWindow = nullptr;
  hr = window->GetWindow(&editorWindow);
  if (FAILED(hr)) return hr;
  HFONT handle = reinterpret_cast<HFONT>(SendMessageW(editorWindow, WM_GETFONT, 0, 0));
  LOGFONTW font;
  // Cleared so that the last error read on failure comes from WM_GETFONT or GetObjectW, not from
  // an earlier call.
  SetLastError(0);
  if (!handle || GetObjectW(handle, sizeof(font), &font) != sizeof(font)) return HResultFromLastError();

  // Zero-initialised, so the units after the face name's terminator are stored as zeros and equal
  // fonts give equal bytes.
  EDITOR_FONT_RECORD record{};
  record.pointSize = pointSize;
  record.escapement = font.lfEscapement;
  record.orientation = font.lfOrientation;
  record.weight = font.lfWeight;
  record.italic = font.lfItalic;
  record.underline = font.lfUnderline;
  record.strikeOut = font.lfStrikeOut;
  record.charSet = font.lfCharSet;
  record.outPrecision = font.lfOutPrecision;
  record.clipPrecision = font.lfClipPrecision;
  record.quality = font.lfQuality;
  record.pitchAndFamily = font.lfPitchAndFamily;
  hr = CopyFaceName(record.faceName, font.lfFaceName);
  if (FAILED(hr)) return hr;

  CScopedRegKey key;
  hr = OpenOrCreateKey(kSettingsKeyPath, KEY_WRITE, &key);
  if (FAILED(hr)) return hr;
  // All 88 bytes are written as REG_BINARY, the exact size LoadEditorFont requires when reading.
  LSTATUS status = RegSetValueExW(key, kEditorFontValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&record),
                                  sizeof(record));
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}
