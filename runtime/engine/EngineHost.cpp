/*
 * Implements the Windows side of the machine's host: finding the engine's own folder and the
 * registered engine's folder, turning file bytes into UTF-16 text, and the CEngineHost calls for
 * input, files, environment variables, folder listings, the clock and DLL exports. Files are read
 * whole and decoded through DecodeText, which gives DecodeTextBytes two decoders defined here;
 * written text goes through Narrow. BindFunction loads a library and stores an export's address in
 * a native function whose entry is CallExport. On each call, CallExport turns the script's
 * arguments into up to twelve integer slots.
 */
#include "EngineHost.h"

#include <vector>

#include "TextDecode.h"

namespace vantra {

std::wstring ModuleFolder() {
  // The module this code is linked into: the engine's .exe, or the in-process engine's DLL,
  // whose companions (the compiler, the JSON library) sit beside it, not beside the host.
  HMODULE self = nullptr;
  // FROM_ADDRESS with this function's own address finds the module holding this code, and
  // UNCHANGED_REFCOUNT means no FreeLibrary is owed for the handle.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModuleFolder), &self);
  wchar_t path[MAX_PATH];
  // n is the path's length without its terminator, e.g. "C:\Vantra\VRX.exe" gives "C:\Vantra\",
  // keeping the backslash.
  DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring folder(path, n);
  size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

std::wstring RegisteredEngineFolder() {
  wchar_t value[520] = {};
  // The size is in bytes and one character short of the zeroed buffer, so the value read always
  // ends in a NUL.
  LONG size = sizeof value - sizeof(wchar_t);
  if (RegQueryValueW(HKEY_CLASSES_ROOT, L"VantraScript\\shell\\open\\command", value, &size) != ERROR_SUCCESS)
    return std::wstring();
  std::wstring command(value);
  std::wstring path;
  // A quoted command yields the text up to the closing quote, e.g. "\"C:\Program
  // Files\Vantra\VRX.exe\" \"%1\"" gives C:\Program Files\Vantra\VRX.exe; an unquoted command ends
  // at its first space. An unclosed quote gives empty.
  if (!command.empty() && command[0] == L'"') {
    size_t close = command.find(L'"', 1);
    if (close == std::wstring::npos) return std::wstring();
    path = command.substr(1, close - 1);
  } else {
    path = command.substr(0, command.find(L' '));
  }
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

namespace {

// The first call measures the UTF-16 length and the second fills the resized string; a count of
// zero leaves the output empty. It returns true in every case.
bool AnsiCodePageToUtf16(const uint8_t* bytes, size_t count, std::u16string* out) {
  int n = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), int(count), nullptr, 0);
  out->resize(size_t(n));
  if (n) MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), int(count), reinterpret_cast<wchar_t*>(&(*out)[0]), n);
  return true;
}

// After a UTF-8 mark the text is UTF-8 even where a sequence is broken: those become U+FFFD.
bool Utf8WithReplacements(const uint8_t* bytes, size_t count, std::u16string* out) {
  *out = FromUtf8(std::string(reinterpret_cast<const char*>(bytes), count));
  return true;
}

}  // namespace

std::u16string DecodeText(const std::string& b) {
  std::u16string out;
  DecodeTextBytes(reinterpret_cast<const uint8_t*>(b.data()), b.size(), {AnsiCodePageToUtf16, Utf8WithReplacements}, &out);
  return out;
}

// Without input, or without a standard input handle, this gives false. In both paths a CR is
// dropped and an LF ends the line without being kept. The result is true if any character was
// read, so "\n" gives true with empty text, and a last line with no LF is still returned.
bool CEngineHost::ReadLine(std::u16string* line) {
  if (!hasInput_) return false;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (!in || in == INVALID_HANDLE_VALUE) return false;
  DWORD mode;
  line->clear();
  // GetConsoleMode succeeds only for a console, which is read as UTF-16; a pipe or file is read as
  // bytes and decoded as UTF-8 only once the line is whole, so a multi-byte sequence is never
  // split.
  if (GetConsoleMode(in, &mode)) {
    wchar_t c;
    DWORD got;
    bool any = false;
    while (ReadConsoleW(in, &c, 1, &got, nullptr) && got == 1) {
      any = true;
      if (c == L'\n') return true;
      if (c != L'\r') line->push_back(char16_t(c));
    }
    return any;
  }
  std::string bytes;
  char c;
  DWORD got;
  bool any = false;
  while (ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
    any = true;
    if (c == '\n') break;
    if (c != '\r') bytes.push_back(c);
  }
  *line = FromUtf8(bytes);
  return any;
}

bool CEngineHost::ReadFileText(const std::u16string& path, std::u16string* text) {
  HANDLE h = CreateFileW(WideChars(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // Files of 2^30 bytes or more are refused, which also keeps the size within the DWORD that
  // ReadFile takes; an empty file skips the read and decodes to empty text.
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (LONGLONG(1) << 30);
  std::string bytes;
  if (ok) {
    bytes.resize(size_t(size.QuadPart));
    DWORD got = 0;
    ok = bytes.empty() || (ReadFile(h, &bytes[0], DWORD(bytes.size()), &got, nullptr) && got == bytes.size());
  }
  CloseHandle(h);
  if (ok) *text = DecodeText(bytes);
  return ok;
}

bool CEngineHost::WriteFileText(const std::u16string& path, const std::u16string& text, bool append) {
  // Appending opens or creates the file and writes at its end; otherwise the file is created or
  // truncated. Empty text still does that and returns true.
  HANDLE h = CreateFileW(WideChars(path), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string bytes = Narrow(text);
  DWORD written = 0;
  bool ok = bytes.empty() || (WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size());
  CloseHandle(h);
  return ok;
}

bool CEngineHost::Environment(const std::u16string& name, std::u16string* value) {
  // The first call gives the size the value needs (with its terminator), the second the value.
  DWORD needed = GetEnvironmentVariableW(WideChars(name), nullptr, 0);
  if (needed == 0) return false;
  std::wstring buffer(needed, L'\0');
  DWORD got = GetEnvironmentVariableW(WideChars(name), &buffer[0], needed);
  if (got >= needed) return false;  // changed in between
  *value = ToU16String(buffer.c_str());
  return true;
}

bool CEngineHost::RemoveFile(const std::u16string& path) { return DeleteFileW(WideChars(path)) != 0; }

bool CEngineHost::ListFolder(const std::u16string& path, std::vector<std::u16string>* names) {
  std::u16string pattern = path;
  // A separator is added only when missing, so "C:\x" and "C:\x\" both give the pattern "C:\x\*".
  if (pattern.back() != u'\\' && pattern.back() != u'/') pattern += u'\\';
  pattern += u'*';
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(WideChars(pattern), &found);
  if (h == INVALID_HANDLE_VALUE) {
    // An empty folder has no entries at all on some file systems, not even "." and "..".
    DWORD attributes = GetFileAttributesW(WideChars(path));
    // An existing folder gives true with no names; a missing path or a plain file gives false.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  do {
    // Leaf names only, without "." and "..", appended to whatever names already holds.
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
      names->push_back(ToU16String(found.cFileName));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return true;
}

void CEngineHost::LocalTime(int parts[7], bool utc) {
  SYSTEMTIME t;
  if (utc) GetSystemTime(&t); else GetLocalTime(&t);
  // parts holds year, month, day, hour, minute, second, millisecond in that order.
  parts[0] = t.wYear; parts[1] = t.wMonth; parts[2] = t.wDay;
  parts[3] = t.wHour; parts[4] = t.wMinute; parts[5] = t.wSecond; parts[6] = t.wMilliseconds;
}

// A DLL export bound by `extern "lib.dll" function name(...)`: integer arguments, strings as
// pointers to NUL-terminated UTF-16 text that lives for the call, an integer result.
typedef INT_PTR(WINAPI* ExportFunction)(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR,
                                        INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR);

// Every slot starts at zero and all twelve are passed, whatever the export declares. Null gives 0,
// a bool gives 0 or 1, a double is truncated toward zero, money is divided by kMoneyScale with the
// fraction dropped, and a string passes a pointer to its copy.
static int CallExport(CVm& vm, void* data, Value* args, unsigned count, Value* result) {
  if (count > 12) return vm.Error("too many arguments for a library function");
  INT_PTR a[12] = {};
  // Sized once, up front, so no later growth moves a string whose c_str() pointer is already in a
  // slot; the copies live until the call returns.
  std::vector<std::u16string> texts(count);
  for (unsigned i = 0; i < count; ++i) {
    const Value& v = args[i];
    switch (v.kind) {
      case VK_NULL: break;
      case VK_BOOL: a[i] = v.b; break;
      case VK_INT: a[i] = INT_PTR(v.i); break;
      case VK_DOUBLE: a[i] = INT_PTR(v.d); break;
      case VK_MONEY: a[i] = INT_PTR(v.i / kMoneyScale); break;
      case VK_STRING:
        texts[i] = static_cast<GcString*>(v.o)->text;
        a[i] = reinterpret_cast<INT_PTR>(texts[i].c_str());
        break;
      default: return vm.Error("cannot pass %s to a library function", KindName(v.kind));
    }
  }
  auto fn = reinterpret_cast<ExportFunction>(data);
  *result = Value::Int(int64_t(fn(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11])));
  return ST_OK;
}

GcFunction* CEngineHost::BindFunction(CVm& vm, const std::u16string& name, const std::u16string* library) {
  // The library stays loaded. The name is narrowed by keeping each UTF-16 unit's low byte, which
  // is exact for ASCII names; a missing library or export gives null.
  if (!library) return nullptr;  // this engine provides no host functions of its own
  HMODULE module = LoadLibraryW(WideChars(*library));
  if (!module) return nullptr;
  std::string ascii;
  for (char16_t c : name) ascii.push_back(char(c));
  FARPROC proc = GetProcAddress(module, ascii.c_str());
  if (!proc) return nullptr;
  auto* fn = vm.Heap().New<GcFunction>();
  fn->native = CallExport;
  fn->nativeData = reinterpret_cast<void*>(proc);
  fn->nativeName = name;
  return fn;
}

}  // namespace vantra
