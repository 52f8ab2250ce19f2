/*
 * Loads source files through a SourceLoader, parses each one in full, and stores the symbols and
 * uses that SymbolWalker records for them. AddFile follows the include definitions of each parsed
 * file depth first. Files are identified by the loader's PathKey, so each is read once and include
 * cycles end. Symbols and uses point into a file by index and character offset. IndexedFile
 * converts between those offsets and 1-based line and column through lineStarts.
 */
#include "SymbolIndex.h"

#include "Parser.h"
#include "SymbolWalker.h"

namespace vantra {

bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

namespace {

// Line starts by the lexer's rule: "\r\n", "\n" and a lone "\r" each end a line.
std::vector<uint32_t> LineStarts(const std::u16string& text) {
  // Each line start is the offset after a break. A "\r\n" counts as one break because i steps over
  // the '\r', e.g. "a\r\nb" gives {0, 3}.
  std::vector<uint32_t> starts{0};
  for (uint32_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    if (text[i] == u'\n' || text[i] == u'\r') starts.push_back(i + 1);
  }
  return starts;
}

}  // namespace

uint32_t IndexedFile::LineOf(uint32_t offset) const {
  if (offset == kNoOffset) return 0;
  size_t lo = 0, hi = lineStarts.size();
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    if (lineStarts[mid] <= offset) lo = mid;
    else hi = mid;
  }
  return static_cast<uint32_t>(lo + 1);
}

uint32_t IndexedFile::OffsetOf(uint32_t line, uint32_t column) const {
  if (line == 0 || column == 0 || line > lineStarts.size()) return kNoOffset;
  uint32_t end = line < lineStarts.size() ? lineStarts[line] : static_cast<uint32_t>(text.size());
  uint32_t at = lineStarts[line - 1] + column - 1;
  return at <= end ? at : kNoOffset;
}

std::u16string IndexedFile::LineText(uint32_t line) const {
  if (line == 0 || line > lineStarts.size()) return std::u16string();
  uint32_t start = lineStarts[line - 1];
  uint32_t end = line < lineStarts.size() ? lineStarts[line] : static_cast<uint32_t>(text.size());
  while (end > start && (text[end - 1] == u'\n' || text[end - 1] == u'\r')) --end;
  return text.substr(start, end - start);
}

SymbolIndex::SymbolIndex(SourceLoader* loader) : loader_(loader) {}
SymbolIndex::~SymbolIndex() = default;

int32_t SymbolIndex::AddFile(const std::u16string& path) {
  std::u16string key = loader_->PathKey(path);
  // An already added file returns 0 without reading, which also ends recursion through mutual
  // includes.
  if (FindFile(path) != kNoOffset) return 0;
  std::unique_ptr<IndexedFile> file(new IndexedFile());
  file->path = path;
  file->key = key;
  int32_t rc = loader_->Load(path, &file->text);
  // Only a failure to read this file is returned. The recursive calls below drop their results, so
  // unreadable includes are passed over.
  if (rc < 0) return rc;
  file->lineStarts = LineStarts(file->text);
  // index is the position the file will take in files_, since the push comes after parsing.
  uint32_t index = static_cast<uint32_t>(files_.size());
  // Whole bodies: every local must be seen, not only the declarations.
  ParseSource(&arena_, file->text.data(), static_cast<uint32_t>(file->text.size()), index, IsPagePath(path), nullptr,
              &file->parsed);
  files_.push_back(std::move(file));
  IndexedFile* added = files_.back().get();
  fileList_.push_back(added);
  for (const DefRecord& d : added->parsed.defs) {
    // Definitions without a type are followed as includes, resolved against this file's path. The
    // recursion runs after the push, so FindFile already sees this file.
    if (d.type) continue;
    std::u16string target;
    if (loader_->ResolvePath(added->path, std::u16string(d.name.p, d.name.n), &target) >= 0) AddFile(target);
  }
  return 0;
}

uint32_t SymbolIndex::FindFile(const std::u16string& fullPath) const {
  std::u16string key = loader_->PathKey(fullPath);
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i]->key == key) return static_cast<uint32_t>(i);
  return kNoOffset;
}

void SymbolIndex::Resolve() {
  SymbolWalker walker(this);
  walker.Run();
}

uint32_t SymbolIndex::AddSymbol(uint32_t file, const Str& name, uint32_t line, const char16_t* type) {
  SymbolInfo info{};
  info.file = file;
  info.offset = kNoOffset;
  info.line = line;
  info.type = type;
  const std::u16string& text = files_[file]->text;
  // Only a name that points into this file's text gets an offset, and its line is then recomputed
  // from that offset. Otherwise the passed line is kept.
  if (name.n && name.p >= text.data() && name.p + name.n <= text.data() + text.size()) {
    info.offset = static_cast<uint32_t>(name.p - text.data());
    info.line = files_[file]->LineOf(info.offset);
  }
  symbols_.push_back(info);
  uint32_t id = static_cast<uint32_t>(symbols_.size() - 1);
  AddUse(file, name, id);
  return id;
}

// Names the parser built (dotted names, the setter's `value`) are not in the text: no place.
void SymbolIndex::AddUse(uint32_t file, const Str& name, uint32_t symbol) {
  const std::u16string& text = files_[file]->text;
  if (!name.n || name.p < text.data() || name.p + name.n > text.data() + text.size()) return;
  uses_.push_back(SymbolUse{file, static_cast<uint32_t>(name.p - text.data()), name.n, symbol});
}

const SymbolUse* SymbolIndex::UseAt(uint32_t file, uint32_t line, uint32_t column) const {
  if (file >= files_.size()) return nullptr;
  uint32_t at = files_[file]->OffsetOf(line, column);
  if (at == kNoOffset) return nullptr;
  // A use that contains the caret wins at once. A use that ends exactly at the caret is only kept
  // as a fallback, e.g. for a use at offset 10 of length 3, caret 12 is under it and caret 13
  // touches it.
  const SymbolUse* touching = nullptr;  // a caret right after a name, when none is under it
  for (const SymbolUse& u : uses_) {
    if (u.file != file || at < u.offset || at > u.offset + u.length) continue;
    if (at < u.offset + u.length) return &u;
    touching = &u;
  }
  return touching;
}

std::u16string SymbolIndex::WordAt(uint32_t file, uint32_t line, uint32_t column) const {
  if (file >= files_.size()) return std::u16string();
  const std::u16string& text = files_[file]->text;
  uint32_t at = files_[file]->OffsetOf(line, column);
  if (at == kNoOffset) return std::u16string();
  uint32_t start = at, end = at;
  while (start > 0 && IsNameChar(text[start - 1])) --start;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  return text.substr(start, end - start);
}

}  // namespace vantra
