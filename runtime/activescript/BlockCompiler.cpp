/*
 * Builds one program from a host's script blocks. A generated wrapper text declares the host's
 * item names as externals and includes each block, and the wrapper and the blocks go together to
 * the compiler DLL as in-memory texts. The byte code is kept in a process-wide cache keyed by the
 * wrapper's path, the wrapper and every block text. A hit is used only while every on-disk file
 * the compile read still has its recorded write time and size. CCompileWatch collects the first
 * error and the files read during one compile, and the cache is shared behind a mutex.
 */
#include "BlockCompiler.h"

#include <objidl.h>

#include <map>
#include <mutex>

#include "ByteSink.h"
#include "EngineHost.h"
#include "VantraParser.h"

namespace vantra {
namespace {

// Keeps the first error and every file the compiler read.
class CCompileWatch final : public IVantraCompilerStatus {
 public:
  // Filled by the first ReportError only; failed keeps later reports from overwriting it.
  CompileFailure first;
  bool failed = false;
  std::vector<std::wstring> files;
  // Every file the compiler opens, the in-memory texts included; CompileBlocks later filters out
  // the ones it handed in itself.
  void STDMETHODCALLTYPE BeginFile(const wchar_t* path) override { files.push_back(path ? path : L""); }
  void STDMETHODCALLTYPE EndCompile(HRESULT) override {}
  void STDMETHODCALLTYPE ReportError(HRESULT code, int line, const wchar_t* file, const wchar_t* message) override {
    if (failed) return;
    failed = true;
    first.file = file ? file : L"";
    // A line of zero or below becomes 0, the header's mark for an error without a line.
    first.line = line > 0 ? ULONG(line) : 0;
    if (message && *message) {
      first.message = message;
    } else {
      // An error without text still gets a message naming its HRESULT; 48 characters hold the
      // fixed words plus eight hex digits.
      wchar_t text[48];
      wsprintfW(text, L"cannot compile (0x%08lX)", static_cast<unsigned long>(code));
      first.message = text;
    }
  }
  HRESULT STDMETHODCALLTYPE QueryOption(unsigned int, unsigned int*) override { return E_NOTIMPL; }
};

// One version of a file: its write time and only the low 32 bits of its size.
struct FileStamp {
  std::wstring path;
  FILETIME written;
  DWORD sizeLow;
};

bool StampOf(const std::wstring& path, FileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  stamp->path = path;
  stamp->written = data.ftLastWriteTime;
  stamp->sizeLow = data.nFileSizeLow;
  return true;
}

// A file that is gone, or whose write time or low size differs, makes the whole set stale; an
// empty set is always current.
bool StillCurrent(const std::vector<FileStamp>& stamps) {
  for (const FileStamp& s : stamps) {
    FileStamp now;
    if (!StampOf(s.path, &now) || CompareFileTime(&now.written, &s.written) != 0 || now.sizeLow != s.sizeLow)
      return false;
  }
  return true;
}

struct CachedProgram {
  std::vector<uint8_t> bytes;
  std::vector<FileStamp> includes;
};

// Engines on many threads (a web server's workers) compile the same pages again and again.
class CProgramCache {
 public:
  bool Find(const std::wstring& key, std::vector<uint8_t>* bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = programs_.find(key);
    if (it == programs_.end()) return false;
    // A stale entry is dropped at once, so the recompile that follows can store a fresh one under
    // the same key.
    if (!StillCurrent(it->second.includes)) {
      programs_.erase(it);
      return false;
    }
    *bytes = it->second.bytes;
    return true;
  }
  void Add(const std::wstring& key, CachedProgram program) {
    std::lock_guard<std::mutex> hold(lock_);
    // A bound, not a policy: a host that never repeats a text must not grow the cache forever.
    if (programs_.size() >= 256) programs_.clear();
    programs_[key] = std::move(program);
  }

 private:
  std::mutex lock_;
  std::map<std::wstring, CachedProgram> programs_;
};

// A function-local static, so it is constructed once even when first calls race on several
// threads.
CProgramCache& Cache() {
  static CProgramCache cache;
  return cache;
}

// The module handle is static: the library is loaded at most once per process, a failed load is
// never retried, and each later call reports the same failure.
CompileInTextsOperation CompilerOperation(std::wstring* why) {
  // The altered search path finds the compiler's own libraries beside it, not beside the host.
  static HMODULE module =
      LoadLibraryExW((ModuleFolder() + L"VantraParser.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    *why = L"cannot load the compiler " + ModuleFolder() + L"VantraParser.dll";
    return nullptr;
  }
  // The entry point is looked up by ordinal, not by name.
  auto compile = ProcAs<CompileInTextsOperation>(GetProcAddress(module, MAKEINTRESOURCEA(7)));
  if (!compile) *why = L"the compiler VantraParser.dll cannot compile texts";
  return compile;
}

// ASCII letters and underscore may appear anywhere, digits only after the first character: "x2"
// passes, while "2x" and "" fail.
bool IsIdentifier(const std::wstring& name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    wchar_t c = name[i];
    bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_';
    if (!letter && !(i > 0 && c >= L'0' && c <= L'9')) return false;
  }
  return true;
}

// Whether the text declares the name itself ("extern var Name"), so that the engine must not.
bool DeclaresHostName(const std::wstring& text, const std::wstring& name) {
  // With the name Request, "extern  var Request;" matches. "extern var Requests" does not, since
  // the name must end at a non-identifier character, and "externvar Request" does not, since
  // blanks are required between the words.
  for (size_t at = text.find(L"extern"); at != std::wstring::npos; at = text.find(L"extern", at + 6)) {
    size_t p = at + 6;
    auto blanks = [&]() { size_t s = p; while (p < text.size() && iswspace(text[p])) ++p; return p > s; };
    // blanks() moves p past whitespace and is false when there was none, so each word must be
    // followed by at least one blank.
    if (!blanks() || text.compare(p, 3, L"var") != 0) continue;
    p += 3;
    if (!blanks() || text.compare(p, name.size(), name) != 0) continue;
    size_t end = p + name.size();
    // end == size covers a name that ends the text.
    if (end == text.size() || !(iswalnum(text[end]) || text[end] == L'_')) return true;
  }
  return false;
}

bool IsPageText(const std::wstring& text) {
  // Leading whitespace and byte-order marks (U+FEFF) are skipped before looking for the directive.
  size_t p = 0;
  while (p < text.size() && (iswspace(text[p]) || text[p] == 0xFEFF)) ++p;
  return text.compare(p, 3, L"<%@") == 0;
}

std::wstring CurrentFolder() {
  wchar_t folder[MAX_PATH * 2];
  // When the buffer is too small, GetCurrentDirectoryW returns the size it needs rather than the
  // copied length, hence the n < size check; a failure or overflow falls back to C:\.
  DWORD n = GetCurrentDirectoryW(MAX_PATH * 2, folder);
  std::wstring result = n && n < MAX_PATH * 2 ? std::wstring(folder, n) : std::wstring(L"C:\\");
  if (result.back() != L'\\') result += L'\\';
  return result;
}

// With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is the
// name.
std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

}  // namespace

std::wstring BlockPath(const std::wstring& text, unsigned index) {
  // Index 0 gives "[script block 1]", so the numbers in names are 1-based.
  return CurrentFolder() + L"[script block " + std::to_wstring(index + 1) + (IsPageText(text) ? L"].asp" : L"].vantra");
}

HRESULT CompileBlocks(const std::vector<ScriptBlock>& blocks, const std::vector<std::wstring>& items,
                      std::vector<uint8_t>* bytes, CompileFailure* failure) {
  // The wrapper sits in the same folder under a name BlockPath never produces.
  std::wstring wrapperPath = CurrentFolder() + L"[script].vantra";
  std::vector<std::wstring> names = items;
  bool anyPage = false;
  for (const ScriptBlock& b : blocks) anyPage = anyPage || IsPageText(b.text);
  // When any block is a page, the page objects are declared too, whether or not the host named
  // them as items.
  if (anyPage)
    for (const wchar_t* page : {L"Host", L"Request", L"Response", L"Server", L"Session", L"Application"})
      names.push_back(page);
  std::wstring wrapper;
  for (size_t i = 0; i < names.size(); ++i) {
    // A name is left out when it is not an identifier, repeats an earlier name, or some block
    // declares it itself. For example, items {"Host", "Host", "a-b"} with a page block give one
    // extern line for Host.
    bool seen = !IsIdentifier(names[i]);
    for (size_t j = 0; j < i && !seen; ++j) seen = names[j] == names[i];
    for (const ScriptBlock& b : blocks) seen = seen || DeclaresHostName(b.text, names[i]);
    if (!seen) wrapper += L"extern var " + names[i] + L";\n";
  }
  // Blocks are included by bare file name in the order given, after all the declarations.
  for (const ScriptBlock& b : blocks) wrapper += L"#include \"" + FileName(b.path) + L"\"\n";

  // The key holds the wrapper path (and so the current folder), the wrapper (names and file names)
  // and each block text after a \x1 separator, so the same texts under other items or in another
  // folder are cached apart.
  std::wstring key = wrapperPath + L'\n' + wrapper;
  for (const ScriptBlock& b : blocks) key += L'\x1' + b.text;
  // A cache hit returns without touching *failure.
  if (Cache().Find(key, bytes)) return S_OK;

  std::wstring why;
  CompileInTextsOperation compile = CompilerOperation(&why);
  if (!compile) {
    failure->file.clear();
    failure->line = 0;
    failure->message = why;
    // The same code is returned whether the DLL or only its entry point is missing; why tells them
    // apart.
    return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  }
  std::vector<VpSourceText> texts;
  // VpSourceText holds pointers into wrapperPath, wrapper and the blocks' strings, all of which
  // outlive the compile call.
  texts.push_back(VpSourceText{wrapperPath.c_str(), wrapper.c_str(), unsigned(wrapper.size())});
  for (const ScriptBlock& b : blocks) texts.push_back(VpSourceText{b.path.c_str(), b.text.c_str(), unsigned(b.text.size())});
  CByteSink out;
  CCompileWatch watch;
  HRESULT hr = compile(wrapperPath.c_str(), texts.data(), unsigned(texts.size()), &out, &watch);
  if (FAILED(hr)) {
    *failure = watch.first;
    if (!watch.failed) failure->message = L"cannot compile the script";
    return hr;
  }
  CachedProgram cached;
  cached.bytes = out.bytes;
  // Only files not handed in as texts (paths compared case-insensitively) are stamped, that is the
  // includes read from disk; a file that cannot be stamped is not watched.
  for (const std::wstring& file : watch.files) {
    bool given = false;
    for (const VpSourceText& t : texts) given = given || lstrcmpiW(t.path, file.c_str()) == 0;
    FileStamp stamp;
    if (!given && StampOf(file, &stamp)) cached.includes.push_back(stamp);
  }
  Cache().Add(key, std::move(cached));
  // The cache holds its own copy, so the compiled bytes go to the caller by swap.
  bytes->swap(out.bytes);
  return S_OK;
}

}  // namespace vantra
