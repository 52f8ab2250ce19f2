/*
 * Keeps the program's settings under HKEY_CURRENT_USER: custom colours as DWORD values Custom0
 * upward under the colours key, and the main window's WINDOWPLACEMENT as one binary value under
 * the settings key. Placement sizes are divided by the DPI in g_dpiX and g_dpiY when saved and
 * multiplied by it when restored, so a window keeps its size in 96-DPI units across scale changes.
 * Restoring checks the record before applying it and leaves showing the window to the caller.
 */
#include "RegistrySettings.h"
#include <cstdarg>
#include "DisplayMetrics.h"
#include "HResult.h"
#include "KorrelCore.h"
#include "RegistryKey.h"
#include "ScopedRegKey.h"

const wchar_t kSettingsKeyPath[] = L"Software\\Korrel\\VantraStudio";
const wchar_t kColorsKeyPath[] = L"Software\\Korrel\\Colors";

namespace {

const wchar_t kPlacementValue[] = L"WindowPlacement";
constexpr DWORD kPlacementSize = 44;
// A build in which the structure has another size fails here rather than storing or reading a
// record of another layout.
static_assert(sizeof(WINDOWPLACEMENT) == kPlacementSize, "the stored record is the system's");

// Custom followed by any int, sign included, fits with its terminator.
constexpr size_t kColorNameCapacity = 20;

HRESULT FormatValueName(wchar_t* buffer, size_t capacity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  HRESULT hr = KcFormatToBufferV(buffer, capacity, 0, format, args);
  va_end(args);
  return hr;
}

// value * numerator / denominator with truncation toward zero, without overflowing on the way.
LONG Scale(LONG value, int numerator, int denominator) {
  // Multiplying -7 by 96 and dividing by 144 truncates: the result is -4, not -5.
  return static_cast<LONG>(static_cast<long long>(value) * numerator / denominator);
}

void ScalePlacement(WINDOWPLACEMENT* placement, int numeratorX, int denominatorX, int numeratorY,
                    int denominatorY) {
  placement->ptMinPosition.x = Scale(placement->ptMinPosition.x, numeratorX, denominatorX);
  placement->ptMinPosition.y = Scale(placement->ptMinPosition.y, numeratorY, denominatorY);
  placement->ptMaxPosition.x = Scale(placement->ptMaxPosition.x, numeratorX, denominatorX);
  placement->ptMaxPosition.y = Scale(placement->ptMaxPosition.y, numeratorY, denominatorY);
  RECT& normal = placement->rcNormalPosition;
  // Left and top stay in pixels and only width and height scale, so the window reopens where it
  // was with its size adjusted.
  normal.right = normal.left + Scale(normal.right - normal.left, numeratorX, denominatorX);
  normal.bottom = normal.top + Scale(normal.bottom - normal.top, numeratorY, denominatorY);
}

// Saving divides by these values and restoring multiplies by them, so both refuse to run before
// they are set.
bool MetricsUsable() { return g_dpiX > 0 && g_dpiY > 0; }

// What GetWindowPlacement reports, and so all that SaveWindowPlacement ever stores.
bool IsStoredShowCommand(UINT showCommand) {
  return showCommand == SW_SHOWNORMAL || showCommand == SW_SHOWMINIMIZED || showCommand == SW_SHOWMAXIMIZED;
}

bool IsOnAMonitor(const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
  return MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr;
}

}  // namespace

HRESULT LoadCustomColors(DWORD* colors, int* count) {
  if (!colors || !count) return E_INVALIDARG;
  // *count is the array's capacity on entry; every element is zeroed first, so a failed open
  // leaves all colours 0 and *count 0.
  int capacity = *count;
  for (int i = 0; i < capacity; ++i) colors[i] = 0;
  *count = 0;
  CScopedRegKey key;
  LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, kColorsKeyPath, 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  int found = 0;
  for (int i = 0; i < capacity; ++i) {
    wchar_t name[kColorNameCapacity];
    if (FAILED(FormatValueName(name, kColorNameCapacity, L"Custom%d", i))) continue;
    // Reset each time, as the call replaces it; a value larger than four bytes fails, and a value
    // of any type up to four bytes is taken.
    DWORD size = sizeof(DWORD);
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&colors[i]), &size) ==
        ERROR_SUCCESS) {
      ++found;
    } else {
      colors[i] = 0;  // a value too long for the element may have left part of itself behind
    }
  }
  *count = found;
  return S_OK;
}

HRESULT SaveCustomColors(const DWORD* colors, int count) {
  if (!colors && count > 0) return E_INVALIDARG;
  CScopedRegKey key;
  HRESULT hr = OpenOrCreateKey(kColorsKeyPath, KEY_ALL_ACCESS, &key);
  if (FAILED(hr)) return hr;
  // Values already written stay after a failure, and values numbered count or higher are not
  // touched.
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
    wchar_t name[kColorNameCapacity];
    hr = FormatValueName(name, kColorNameCapacity, L"Custom%d", i);
    if (FAILED(hr)) break;
    hr = HRESULT_FROM_WIN32(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&colors[i]),
                                           sizeof(DWORD)));
  }
  return hr;
}

HRESULT SaveWindowPlacement(HWND window) {
  if (!MetricsUsable()) return E_UNEXPECTED;
  WINDOWPLACEMENT placement = {};
  // GetWindowPlacement needs the length set before the call.
  placement.length = kPlacementSize;
  if (!GetWindowPlacement(window, &placement)) return HResultFromLastError();
  CScopedRegKey key;
  HRESULT hr = OpenOrCreateKey(kSettingsKeyPath, KEY_WRITE, &key);
  if (FAILED(hr)) return hr;
  // At 144 DPI a normal width of 1500 pixels is stored as 1000.
  ScalePlacement(&placement, 96, g_dpiX, 96, g_dpiY);
  LONG status =
      RegSetValueExW(key, kPlacementValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&placement), kPlacementSize);
  return HRESULT_FROM_WIN32(status);
}

HRESULT RestoreWindowPlacement(HWND window, int* showCommand) {
  if (!showCommand) return E_INVALIDARG;
  if (!MetricsUsable()) return E_UNEXPECTED;
  CScopedRegKey key;
  // Opened, never created: with no settings key the window keeps its defaults.
  LONG status = RegOpenKeyW(HKEY_CURRENT_USER, kSettingsKeyPath, &key);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  WINDOWPLACEMENT placement = {};
  DWORD size = kPlacementSize, type = REG_NONE;
  status = RegQueryValueExW(key, kPlacementValue, nullptr, &type, reinterpret_cast<BYTE*>(&placement), &size);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  // Only a record as this program writes it is applied: a short value would read as zeros and
  // its show command as SW_HIDE, and a rectangle off every monitor shows nothing either, so the
  // program would run unseen. The window keeps its default size and place instead.
  if (type != REG_BINARY || size != kPlacementSize || !IsStoredShowCommand(placement.showCmd))
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  // The stored length field is replaced with the size SetWindowPlacement expects.
  placement.length = kPlacementSize;
  // At 120 DPI the stored width of 1000 becomes 1250 pixels.
  ScalePlacement(&placement, g_dpiX, 96, g_dpiY, 96);
  if (!IsOnAMonitor(placement.rcNormalPosition)) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  if (*showCommand == SW_SHOWNORMAL || *showCommand == SW_SHOW || *showCommand == SW_SHOWDEFAULT)
    *showCommand = static_cast<int>(placement.showCmd);
  // SW_HIDE applies size and place without showing; the caller then shows the window with
  // *showCommand.
  placement.showCmd = SW_HIDE;
  if (!SetWindowPlacement(window, &placement)) return HResultFromLastError();
  return S_OK;
}
