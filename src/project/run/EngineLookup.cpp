// Finding the installed script engines through their registration under HKEY_CLASSES_ROOT.
#include "EngineLookup.h"
#include <cwchar>
#include "HResult.h"
#include "TComPtr.h"
#include "TextHelpers.h"
#include "VantraProject.h"
#include "ProjectKeys.h"
#include "ScopedRegKey.h"
#include "ScopedRStr.h"

// Declared extern so that these namespace-scope constants keep the external linkage the header's
// declarations need.
extern const wchar_t kEngineCommandKey[] = L"VantraScript\\shell\\open\\command";
extern const wchar_t kWebEngineClassKey[] = L"VantraScript\\CLSID";

namespace {
// The key's default value into a buffer of MAX_PATH characters, without its terminating NUL. A
// value of type REG_EXPAND_SZ (an installer may write "%ProgramFiles%\...") comes back with its
// environment strings expanded: read as it is, the engine's path would name no file.
HRESULT ReadDefaultValue(const wchar_t* keyName, wchar_t* buffer, size_t* length) {
  // In bytes, as RegQueryValueExW takes it; on return it holds the bytes written, with any
  // terminating NULs the value was stored with.
  DWORD bytes = MAX_PATH * sizeof(wchar_t);
  DWORD type = REG_NONE;
  LONG status;
  {
    CScopedRegKey key;
    status = RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName, 0, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  }
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  if (bytes % sizeof(wchar_t) != 0) return E_UNEXPECTED;
  size_t count = bytes / sizeof(wchar_t);
  while (count > 0 && buffer[count - 1] == 0) --count;
  *length = count;
  // Other types come back as read, without a terminator; callers go by *length.
  if (type != REG_EXPAND_SZ) return S_OK;
  if (count == MAX_PATH) return kBufferTooSmall;  // no room for the terminator it needs
  buffer[count] = 0;
  wchar_t expanded[MAX_PATH];
  // The result counts the terminator: if the text expands to "C:\Program Files\V\VRX.exe", 26
  // characters, needed is 27 and *length becomes 26.
  DWORD needed = ExpandEnvironmentStringsW(buffer, expanded, MAX_PATH);
  if (needed == 0) return HResultFromLastError();
  // A result over MAX_PATH is the size the expansion would need; expanded does not hold it.
  if (needed > MAX_PATH) return kBufferTooSmall;
  wmemcpy(buffer, expanded, needed);
  *length = needed - 1;
  return S_OK;
}
}  // namespace

HRESULT FindEngineForTarget(bool windowed, RStr* enginePath) {
  *enginePath = 0;
  wchar_t command[MAX_PATH];
  size_t length = 0;
  HRESULT hr = ReadDefaultValue(kEngineCommandKey, command, &length);
  if (FAILED(hr)) return hr;

  // From a registered command such as "\"C:\V\VRX.exe\" \"%1\"" the path is the text between the
  // quotes; from "C:\V\VRX.exe %1" it is the text before the first space.
  const wchar_t* start = command;
  size_t pathLength = 0;
  if (length > 0 && command[0] == L'"') {
    start = command + 1;
    // The search starts after the opening quote, over the remaining length - 1 characters; an
    // unclosed quote is rejected.
    const wchar_t* close = static_cast<const wchar_t*>(wmemchr(start, L'"', length - 1));
    if (!close) return E_UNEXPECTED;
    pathLength = static_cast<size_t>(close - start);
  } else {
    const wchar_t* space = static_cast<const wchar_t*>(wmemchr(command, L' ', length));
    pathLength = space ? static_cast<size_t>(space - command) : length;
  }

  wchar_t path[MAX_PATH];
  wmemcpy(path, start, pathLength);
  // The name after the last backslash is replaced: "C:\V\VRX.exe" becomes "C:\V\WVRX.exe". A path
  // without a backslash stays the console engine's.
  if (windowed) {
    const wchar_t* slash = nullptr;
    for (size_t i = 0; i < pathLength; ++i)
      if (path[i] == L'\\') slash = path + i;
    if (slash) {
      static const wchar_t kWindowedEngine[] = L"WVRX.exe";
      size_t kept = static_cast<size_t>(slash - path) + 1;
      size_t nameLength = ARRAYSIZE(kWindowedEngine) - 1;
      if (kept + nameLength + 1 > MAX_PATH) return kBufferTooSmall;
      wmemcpy(path + kept, kWindowedEngine, nameLength);
      pathLength = kept + nameLength;
    }
  }
  return RStrCreate(static_cast<unsigned>(pathLength), path, enginePath);
}

HRESULT CheckEngineFile(RStr enginePath) {
  const HRESULT kMissing = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  const wchar_t* path = RStrChars(enginePath);
  // An empty path, or one starting with a space, is reported missing without any lookup.
  if (RStrLength(enginePath) == 0 || path[0] == L' ') return kMissing;
  // With a folder separator or a drive colon the path is checked as given and must be a file, not
  // a folder.
  if (wcspbrk(path, L"\\/:")) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? S_OK : kMissing;
  }
  wchar_t found[MAX_PATH];
  // A bare name is searched in the standard program search order, with .exe added when it has no
  // extension; a result of MAX_PATH or more did not fit.
  DWORD length = SearchPathW(nullptr, path, L".exe", MAX_PATH, found, nullptr);
  return length > 0 && length < MAX_PATH ? S_OK : kMissing;
}

HRESULT CheckStartFolder(const wchar_t* folder) {
  DWORD attributes = GetFileAttributesW(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  return S_OK;
}

HRESULT FindWebEngine(RStr* dllPath) {
  *dllPath = 0;
  wchar_t classId[MAX_PATH];
  size_t length = 0;
  HRESULT hr = ReadDefaultValue(kWebEngineClassKey, classId, &length);
  if (FAILED(hr)) return hr;
  if (length == MAX_PATH) return kBufferTooSmall;  // no room left for the terminator
  classId[length] = 0;
  wchar_t keyName[80];
  // A class id too long for the 80 characters makes the formatting fail, and that failure is
  // returned.
  hr = FormatToBuffer(keyName, ARRAYSIZE(keyName), 0, L"CLSID\\%ls\\InprocServer32", classId);
  if (FAILED(hr)) return hr;
  wchar_t path[MAX_PATH];
  hr = ReadDefaultValue(keyName, path, &length);
  if (FAILED(hr)) return hr;
  return RStrCreate(static_cast<unsigned>(length), path, dllPath);
}

HRESULT CVantraProject::FindInstalledEngine(RStr* enginePath) {
  *enginePath = 0;
  if (!m_document) return E_UNEXPECTED;
  CScopedRStr target;
  HRESULT hr = GetProjectValue(m_document, ProjectKey::kTarget, &target);
  if (FAILED(hr)) return hr;
  // Starts nonzero so that only a comparison reporting equality picks the windowed engine: target
  // "wvrx" selects WVRX.exe, any other the console engine.
  int order = 1;
  hr = RStrCompareLiteral(target.Get(), L"wvrx", &order);
  if (FAILED(hr)) return hr;
  return FindEngineForTarget(order == 0, enginePath);
}
