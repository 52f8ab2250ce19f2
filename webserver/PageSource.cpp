/*
 * Compiles a page into one script. CPageExpander reads the page and splices in each include
 * directive recursively, building one combined text and a record, for every combined line, of the
 * file and line it came from. CompilePage then walks the combined text from <% to %>. Each run of
 * literal text becomes a UTF-8 block emitted through Response.WriteBlock(n), and code blocks are
 * copied verbatim. A <%= %> block is wrapped in Response.Write, and a <%@ %> directive may set the
 * engine language. Emitted pieces carry the line breaks of the text they replace, so
 * CompiledPage::Where can map a script line back to a file and line.
 */
#include "PageSource.h"

#include <cwctype>

#include "SiteFiles.h"
#include "TextDecode.h"

namespace {
// Bounds the recursion in Expand. The page itself is depth 0, so a file 16 includes below the page
// is still read, but an include inside it fails.
const unsigned kMaxIncludeDepth = 16;

// Passed as both entries of the decoder set given to DecodeTextBytes, and converts with the system
// ANSI code page. The first call measures the wide length and the second fills the resized string
// in place. Zero bytes give an empty string and true.
bool DecodeAnsi(const uint8_t* bytes, size_t count, std::u16string* out) {
  int length = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(count), nullptr, 0);
  if (length < 0) return false;
  out->resize(length);
  if (length)
    MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(count),
                        reinterpret_cast<wchar_t*>(&(*out)[0]), length);
  return true;
}

// Reads a whole file and decodes it to wide text. It fails when the file can't be opened, its size
// can't be read, it is 64 MiB or larger, the read comes up short, or decoding fails. Sharing read,
// write and delete lets others keep editing the file while it is open here.
bool ReadText(const std::wstring& path, std::wstring* text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  LARGE_INTEGER size;
  // 64 << 20 is 64 MiB, which also keeps the size within the DWORD count that ReadFile takes.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (64 << 20);
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file skips ReadFile, since &bytes[0] has no storage to read into. A read shorter
    // than the size counts as failure.
    ok = bytes.empty() || (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size());
  }
  CloseHandle(file);
  if (!ok) return false;
  std::u16string decoded;
  vantra::TextDecoders decoders = {DecodeAnsi, DecodeAnsi};
  if (!vantra::DecodeTextBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), decoders, &decoded))
    return false;
  // The UTF-16 result is reinterpreted as wchar_t, which relies on wchar_t being 16 bits as on
  // Windows.
  text->assign(reinterpret_cast<const wchar_t*>(decoded.data()), decoded.size());
  return true;
}

// Cuts at the last backslash or slash. A bare name gives an empty folder, so a file include from
// it becomes "\target".
std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The size check keeps _wcsnicmp from comparing past the text when fewer than length characters
// remain after at.
bool StartsWithNoCase(const std::wstring& text, size_t at, const wchar_t* prefix) {
  size_t length = wcslen(prefix);
  return text.size() - at >= length && _wcsnicmp(text.c_str() + at, prefix, length) == 0;
}

// The page's text with includes in place, and for each of its lines the file and line it came from.
class CPageExpander {
 public:
  // Holds references only, so the site files and the page must outlive the expander.
  CPageExpander(const CSiteFiles& files, CompiledPage& page) : files_(files), page_(page) {}

  // Reads path, records it in page_.files, and appends its text to combined. Each <!-- that parses
  // as an include is replaced by the included file's text, expanded at depth + 1. Any other <!--
  // is copied as four characters, and the scan resumes after them. On failure, error names the
  // file and line, and the page is left as far as it was built.
  bool Expand(const std::wstring& path, unsigned depth, std::wstring* error) {
    std::wstring text;
    if (!ReadText(path, &text)) {
      *error = L"cannot read " + path;
      return false;
    }
    // The index this file's entry will have, which its lines entries refer to. It is taken before
    // any include is expanded, so the page itself is files[0].
    unsigned fileIndex = static_cast<unsigned>(page_.files.size());
    // A file included more than once gets one entry per inclusion.
    page_.files.push_back({path, FileStamp(path)});
    unsigned line = 1;
    StartLine(fileIndex, line);
    size_t at = 0;
    while (at < text.size()) {
      size_t include = text.find(L"<!--", at);
      if (include == std::wstring::npos) include = text.size();
      Append(text, at, include, fileIndex, &line);
      at = include;
      if (at >= text.size()) break;
      size_t close = text.find(L"-->", at);
      std::wstring target;
      bool isVirtual = false;
      // With no closing --> or a comment that isn't an include, only the opening <!-- is copied.
      // The rest of the comment is scanned again for later includes.
      if (close == std::wstring::npos || !ParseInclude(text.substr(at + 4, close - at - 4), &target, &isVirtual)) {
        Append(text, at, at + 4, fileIndex, &line);  // an ordinary comment: copied as text
        at += 4;
        continue;
      }
      // The location is taken before recursing, at the line where the directive begins.
      std::wstring where = WideLocation(path, line);
      if (depth >= kMaxIncludeDepth) {
        *error = where + L": includes nest too deep";
        return false;
      }
      std::wstring resolved;
      // virtual targets are relative to the site root and file targets to the including file's
      // folder. ParseInclude already stripped leading slashes, so "/x" and "x" resolve the same
      // way under each.
      std::wstring candidate = isVirtual ? files_.Root() + L"\\" + target : FolderOf(path) + L"\\" + target;
      for (wchar_t& c : candidate)
        if (c == L'/') c = L'\\';
      // ResolveInside decides whether the candidate is a file within the site. Its resolved path,
      // not the candidate, is what gets read and recorded.
      if (FAILED(files_.ResolveInside(candidate, &resolved, nullptr))) {
        *error = where + L": include \"" + target + L"\" is not a file inside the site";
        return false;
      }
      if (!Expand(resolved, depth + 1, error)) return false;
      // The rest of the directive's line belongs to the including file again.
      for (size_t i = at; i < close; ++i)
        if (text[i] == L'\n') ++line;
      // Line breaks inside the directive are never appended, so the loop above advances only the
      // source line number, and combined gains no line for them.
      StartLine(fileIndex, line);
      // Resumes after the three characters of -->.
      at = close + 3;
    }
    return true;
  }

  std::wstring combined;
  // lines[i] is the origin of combined line i, from 0. After Expand there is one more entry than
  // combined has line breaks.
  std::vector<PageLine> lines;

 private:
  static std::wstring WideLocation(const std::wstring& path, unsigned line) {
    return path + L"(" + std::to_wstring(line) + L")";
  }

  // Text of another file starts here: a fresh combined line takes its origin; a line already begun
  // keeps the file that began it.
  void StartLine(unsigned fileIndex, unsigned line) {
    if (lines.empty())
      lines.push_back({fileIndex, line});
    else if (combined.empty() || combined.back() == L'\n')
      lines.back() = {fileIndex, line};
  }

  // Copies text[from, to) into combined. Each line break advances the source line and opens a
  // lines entry for the next combined line, attributed to this file.
  void Append(const std::wstring& text, size_t from, size_t to, unsigned fileIndex, unsigned* line) {
    for (size_t i = from; i < to; ++i) {
      combined += text[i];
      if (text[i] == L'\n') {
        ++*line;
        lines.push_back({fileIndex, *line});
      }
    }
  }

  // <!--#include file="x"--> or virtual="/x".
  static bool ParseInclude(const std::wstring& inner, std::wstring* target, bool* isVirtual) {
    // Blanks are allowed around the keyword, the attribute name and '=', and the keyword and
    // attribute name match without regard to case. Only a double-quoted value is taken, and
    // anything after its closing quote is ignored.
    size_t at = 0;
    while (at < inner.size() && iswspace(inner[at])) ++at;
    if (!StartsWithNoCase(inner, at, L"#include")) return false;
    at += 8;
    while (at < inner.size() && iswspace(inner[at])) ++at;
    if (StartsWithNoCase(inner, at, L"file")) {
      *isVirtual = false;
      at += 4;
    } else if (StartsWithNoCase(inner, at, L"virtual")) {
      *isVirtual = true;
      at += 7;
    } else {
      return false;
    }
    while (at < inner.size() && iswspace(inner[at])) ++at;
    if (at >= inner.size() || inner[at] != L'=') return false;
    ++at;
    while (at < inner.size() && iswspace(inner[at])) ++at;
    if (at >= inner.size() || inner[at] != L'"') return false;
    size_t end = inner.find(L'"', at + 1);
    if (end == std::wstring::npos) return false;
    *target = inner.substr(at + 1, end - at - 1);
    while (!target->empty() && (target->front() == L'/' || target->front() == L'\\')) target->erase(0, 1);
    return !target->empty();
  }

  const CSiteFiles& files_;
  CompiledPage& page_;
};

// Language="X" inside a <%@ ... %> directive.
std::wstring DirectiveLanguage(const std::wstring& directive) {
  // Checks each l or L for "language", optional blanks and '='. The value is the run of letters,
  // digits, '.' and '_' after an optional opening quote; for example, Language = "JScript" gives
  // JScript. The first language= found decides, even when its value is empty, and an empty result
  // leaves the default language.
  size_t at = 0;
  while ((at = directive.find_first_of(L"lL", at)) != std::wstring::npos) {
    if (StartsWithNoCase(directive, at, L"language")) {
      size_t p = at + 8;
      while (p < directive.size() && iswspace(directive[p])) ++p;
      if (p < directive.size() && directive[p] == L'=') {
        ++p;
        while (p < directive.size() && iswspace(directive[p])) ++p;
        bool quoted = p < directive.size() && (directive[p] == L'"' || directive[p] == L'\'');
        if (quoted) ++p;
        size_t end = p;
        while (end < directive.size() && (iswalnum(directive[end]) || directive[end] == L'.' || directive[end] == L'_'))
          ++end;
        return directive.substr(p, end - p);
      }
    }
    ++at;
  }
  return std::wstring();
}

size_t CountNewlines(const std::wstring& text, size_t from, size_t to) {
  size_t count = 0;
  for (size_t i = from; i < to; ++i) count += text[i] == L'\n';
  return count;
}

// Whether the script needs a separator before the next generated call. A block that ends in a
// line comment needs a line break, taken from the text that follows when it has one.
enum class BlockEnd { Closed, NeedsSemicolon, NeedsNewline };

// Looks at the block's last line: any // on it calls for a line break. Otherwise, a block ending
// in ;, { or }, or holding only blanks, needs nothing, and any other last character needs a
// semicolon. For example, "x = 1" needs a semicolon and "if (a) {" is closed.
BlockEnd EndOfCode(const std::wstring& code) {
  size_t lastLine = code.rfind(L'\n');
  std::wstring tail = code.substr(lastLine == std::wstring::npos ? 0 : lastLine + 1);
  if (tail.find(L"//") != std::wstring::npos) return BlockEnd::NeedsNewline;
  size_t last = code.find_last_not_of(L" \t\r\n");
  if (last == std::wstring::npos) return BlockEnd::Closed;
  wchar_t c = code[last];
  return (c == L';' || c == L'{' || c == L'}') ? BlockEnd::Closed : BlockEnd::NeedsSemicolon;
}
}  // namespace

// Mixes the last write time with the low 32 bits of the size shifted left by 40, so a size change
// alters the stamp even when the write time stays; the size's top bits are shifted out. The final
// | 1 keeps an existing file's stamp nonzero, leaving 0 for a file that can't be queried.
unsigned long long FileStamp(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  ULARGE_INTEGER time;
  time.LowPart = data.ftLastWriteTime.dwLowDateTime;
  time.HighPart = data.ftLastWriteTime.dwHighDateTime;
  return (time.QuadPart ^ (static_cast<unsigned long long>(data.nFileSizeLow) << 40)) | 1;
}

// A scriptLine past the last entry falls back to the last one, and an empty page gives "?".
std::wstring CompiledPage::Where(unsigned scriptLine) const {
  if (lines.empty() || files.empty()) return L"?";
  const PageLine& origin = lines[scriptLine < lines.size() ? scriptLine : lines.size() - 1];
  return files[origin.file].path + L"(" + std::to_wstring(origin.line) + L")";
}

// The result is set only on success. On failure, error holds a file(line) location and the
// message.
HRESULT CompilePage(const CSiteFiles& files, const std::wstring& pagePath, std::shared_ptr<CompiledPage>* result,
                    std::wstring* error) {
  auto page = std::make_shared<CompiledPage>();
  CPageExpander expander(files, *page);
  if (!expander.Expand(pagePath, 0, error)) return E_FAIL;
  const std::wstring& text = expander.combined;
  page->lines = expander.lines;
  page->language = L"VantraScript";
  std::wstring& script = page->script;
  size_t at = 0;
  bool pendingNewline = false;  // a line break owed after a block's trailing comment
  while (at < text.size()) {
    size_t open = text.find(L"<%", at);
    size_t literalEnd = open == std::wstring::npos ? text.size() : open;
    // An owed line break is written even when no literal text follows, as between two code blocks
    // back to back. It stands in for one line break of the literal, so lines stay aligned.
    if (literalEnd > at || pendingNewline) {
      size_t newlines = CountNewlines(text, at, literalEnd);
      if (pendingNewline) {
        script += L'\n';
        if (newlines > 0) --newlines;
        pendingNewline = false;
      }
      if (literalEnd > at) {
        // Blocks are indexed by position, and that position is the number written into the call.
        page->blocks.push_back(WideToUtf8(text.substr(at, literalEnd - at)));
        script += L"Response.WriteBlock(" + std::to_wstring(page->blocks.size() - 1) + L");";
      }
      script.append(newlines, L'\n');
    }
    if (open == std::wstring::npos) break;
    // The search starts after "<%", so "<%>" is not taken as a closed block.
    size_t close = text.find(L"%>", open + 2);
    if (close == std::wstring::npos) {
      *error = page->Where(static_cast<unsigned>(CountNewlines(text, 0, open))) + L": a script block is not closed";
      return E_FAIL;
    }
    std::wstring inner = text.substr(open + 2, close - open - 2);
    // For a <%@ directive, only the language is read, and its line breaks are kept so the script
    // stays aligned.
    if (!inner.empty() && inner[0] == L'@') {
      std::wstring language = DirectiveLanguage(inner);
      if (!language.empty()) page->language = language;
      script.append(CountNewlines(inner, 0, inner.size()), L'\n');
    } else if (!inner.empty() && inner[0] == L'=') {
      // The expression text is wrapped as written, and its line breaks stay inside the call.
      script += L"Response.Write(" + inner.substr(1) + L");";
    } else {
      script += inner;
      BlockEnd end = EndOfCode(inner);
      if (end == BlockEnd::NeedsSemicolon) script += L';';
      if (end == BlockEnd::NeedsNewline) pendingNewline = true;
    }
    at = close + 2;
  }
  // An owed line break is still added when nothing follows the last block.
  if (pendingNewline) script += L'\n';
  *result = page;
  return S_OK;
}
