#include "Compiler.h"

#include <algorithm>
#include <cstdio>

#include "ByteCodeWriter.h"
#include "CodeGen.h"
#include "Parser.h"

namespace vantra {

namespace {

class ProgramDiag final : public DiagSink {
 public:
  ProgramDiag(CompileUnit* program, CompileStatus* status, uint32_t maxErrors)
      : program_(program), status_(status), maxErrors_(maxErrors) {}
  // Errors are kept and reported in source order at the end: the parser, the declarations and
  // each function find them in different orders, and callers often show only the first.
  void Error(uint32_t fileIndex, uint32_t line, const std::u16string& message) override {
    if (Stopped()) return;
    ++count_;
    static const std::u16string kNone;
    const std::u16string& file = fileIndex < program_->files.size() ? program_->files[fileIndex]->path : kNone;
    pending_.push_back(Pending{kCompileErrors, fileIndex, line, file, message, {}});
  }
  // Where a file's text stands in the program: the include at line of file parent.
  void Included(uint32_t fileIndex, uint32_t parent, uint32_t line) {
    if (includedAt_.size() <= fileIndex) includedAt_.resize(fileIndex + 1, Origin{kNoFile, 0});
    includedAt_[fileIndex] = Origin{parent, line};
  }
  // Program order: an included file's text stands at its include, so its errors come after the
  // including file's lines above the include and before those below it.
  void Flush() {
    for (Pending& p : pending_) p.order = ProgramPosition(p.fileIndex, p.line);
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Pending& a, const Pending& b) { return a.order < b.order; });
    if (status_)
      for (const Pending& p : pending_) status_->Error(p.code, p.file, p.line, p.message);
    pending_.clear();
  }
  bool Stopped() const override { return maxErrors_ && count_ >= maxErrors_; }
  void ReadError(int32_t code, const std::u16string& file, uint32_t line, const std::u16string& message, uint32_t fileIndex) {
    if (!firstReadError_) firstReadError_ = code;
    if (Stopped()) return;
    ++count_;
    pending_.push_back(Pending{code, fileIndex, line, file, message, {}});
  }
  uint32_t Count() const { return count_; }
  int32_t FirstReadError() const { return firstReadError_; }

 private:
  CompileUnit* program_;
  CompileStatus* status_;
  uint32_t maxErrors_;
  uint32_t count_ = 0;
  int32_t firstReadError_ = 0;
  struct Pending {
    int32_t code;
    uint32_t fileIndex;
    uint32_t line;
    std::u16string file;
    std::u16string message;
    std::vector<uint32_t> order;
  };
  struct Origin {
    uint32_t parent;
    uint32_t line;
  };
  // The lines of the includes from the main file down to fileIndex, then line itself: a prefix
  // (the include's own line) sorts before the included text, as it comes first.
  std::vector<uint32_t> ProgramPosition(uint32_t fileIndex, uint32_t line) const {
    std::vector<uint32_t> key{line};
    // Each file is loaded once, so the chain has no cycle; the bound is a guard all the same.
    for (size_t guard = 0; fileIndex < includedAt_.size() && guard <= includedAt_.size(); ++guard) {
      const Origin& o = includedAt_[fileIndex];
      if (o.parent == kNoFile) break;
      key.push_back(o.line);
      fileIndex = o.parent;
    }
    std::reverse(key.begin(), key.end());
    return key;
  }
  std::vector<Pending> pending_;
  std::vector<Origin> includedAt_;
};

std::u16string Hex(int32_t code) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "%.8X", static_cast<unsigned>(code));
  return Msg(buffer);
}

class ProgramLoader {
 public:
  ProgramLoader(CompileUnit* program, SourceLoader* loader, ProgramDiag* diag) : p_(program), loader_(loader), diag_(diag) {}

  // Loads, parses and follows the includes of one file; kNoFile when it was seen before or
  // could not be read.
  uint32_t Load(const std::u16string& full, uint32_t fromFile, uint32_t fromLine) {
    std::u16string key = loader_->PathKey(full);
    for (const auto& k : keys_)
      if (k == key) return kNoFile;
    keys_.push_back(key);
    loader_->BeginFile(full);
    std::unique_ptr<SourceFile> file(new SourceFile());
    file->path = full;
    int32_t code = loader_->Load(full, &file->text);
    if (code < 0) {
      if (fromFile == kNoFile) {
        std::u16string m = Msg("cannot read the file (error ");
        m += Hex(code);
        Append(m, ")");
        diag_->ReadError(code, full, 0, m, static_cast<uint32_t>(p_->files.size()));
      } else {
        std::u16string m = Msg("cannot read the included file ");
        m += full;
        Append(m, " (error ");
        m += Hex(code);
        Append(m, ")");
        diag_->ReadError(code, p_->files[fromFile]->path, fromLine, m, fromFile);
      }
      return kNoFile;
    }
    uint32_t index = static_cast<uint32_t>(p_->files.size());
    SourceFile* f = file.get();
    p_->files.push_back(std::move(file));
    diag_->Included(index, fromFile, fromLine);
    ParseSource(&p_->arena, f->text.data(), static_cast<uint32_t>(f->text.size()), index, IsPagePath(full), diag_, &f->parsed, true);
    for (Stmt* s = f->parsed.items; s; s = s->next) {
      if (s->kind != S_INCLUDE || !s->name.n || diag_->Stopped()) continue;
      std::u16string target;
      int32_t rc = loader_->ResolvePath(full, std::u16string(s->name.p, s->name.n), &target);
      if (rc < 0) {
        std::u16string m = Msg("cannot resolve the include path ");
        m += Quote(s->name.p, s->name.n);
        diag_->ReadError(rc, full, s->line, m, index);
        continue;
      }
      s->includeFile = Load(target, index, s->line);
    }
    // The definition list serves the editor's finder; a compile never reads it.
    std::vector<DefRecord>().swap(f->parsed.defs);
    return index;
  }

 private:
  CompileUnit* p_;
  SourceLoader* loader_;
  ProgramDiag* diag_;
  std::vector<std::u16string> keys_;
};

void ReleaseSources(CompileUnit* program) {
  for (auto& f : program->files) {
    std::u16string().swap(f->text);
    f->parsed = ParsedFile();
  }
  program->arena.Release();
  std::unordered_map<std::u16string, Symbol>().swap(program->symbols);
}

}  // namespace

bool IsPagePath(const std::u16string& path) {
  if (path.size() < 4) return false;
  const char16_t* e = path.data() + path.size() - 4;
  return e[0] == u'.' && (e[1] | 0x20) == u'a' && (e[2] | 0x20) == u's' && (e[3] | 0x20) == u'p';
}

int32_t CompileProgram(const std::u16string& path, SourceLoader* loader, CompileStatus* status,
                       uint32_t maxErrors, std::vector<uint8_t>* out, CompileStats* stats, bool debugNames) {
  out->clear();
  CompileUnit program;
  program.debugNames = debugNames;
  ProgramDiag diag(&program, status, maxErrors);
  std::u16string full;
  int32_t rc = loader->ResolvePath(std::u16string(), path, &full);
  if (rc < 0) {
    std::u16string m = Msg("cannot resolve the path (error ");
    m += Hex(rc);
    Append(m, ")");
    diag.ReadError(rc, path, 0, m, 0);
    diag.Flush();
    return rc;
  }
  ProgramLoader files(&program, loader, &diag);
  files.Load(full, kNoFile, 0);
  if (stats) {
    stats->files = static_cast<uint32_t>(program.files.size());
    stats->lines = 0;
    for (const auto& f : program.files)
      for (char16_t c : f->text) stats->lines += c == u'\n';
  }
  if (program.files.empty()) {
    diag.Flush();
    if (stats) stats->errors = diag.Count();
    return diag.FirstReadError() ? diag.FirstReadError() : kCompileErrors;
  }
  program.page = program.files[0]->parsed.page;
  bool ok = false;
  size_t treeBytes = 0;
  if (!diag.Stopped()) {
    std::vector<ClassEntry*> classes;
    {
      CodeGen gen(&program, &diag);
      ok = gen.Run();
      classes = gen.ClassesByIndex();
    }
    treeBytes = program.arena.BytesReserved();
    if (ok && diag.Count() == 0) {
      // The byte code is the largest thing a compile makes: the source text, the trees and the
      // name table are no longer read by then, so they go first rather than add to the peak.
      ReleaseSources(&program);
      WriteByteCode(program, classes, out);
    }
  }
  diag.Flush();
  if (stats) {
    stats->errors = diag.Count();
    stats->treeBytes = treeBytes ? treeBytes : program.arena.BytesReserved();
  }
  if (diag.Count() == 0 && ok) return 0;
  out->clear();
  return diag.FirstReadError() ? diag.FirstReadError() : kCompileErrors;
}

}  // namespace vantra
