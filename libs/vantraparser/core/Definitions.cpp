/*
 * Finds a name's definitions by parsing the start file and then, depth first, each file it
 * includes, in the order in which the parser lists its records. Each file's text is kept for the
 * whole search. Path keys already visited are skipped, so each file is parsed once, even when
 * includes form a cycle.
 */
#include "Definitions.h"

#include <algorithm>
#include <memory>

#include "Arena.h"
#include "Parser.h"

namespace vantra {

namespace {

class Finder {
 public:
  Finder(const std::u16string& name, SourceLoader* loader, std::vector<Definition>* out)
      : name_(name), loader_(loader), out_(out) {}

  // A record with a type is a definition and is matched by exact name. A record without a type
  // names an included file, which is visited after its path resolves. Failures in included files
  // are dropped, because the nested return value is ignored.
  int32_t Visit(const std::u16string& full) {
    std::u16string key = loader_->PathKey(full);
    for (const auto& k : seen_)
      if (k == key) return 0;
    seen_.push_back(key);
    texts_.emplace_back(new std::u16string());
    std::u16string* text = texts_.back().get();
    int32_t rc = loader_->Load(full, text);
    if (rc < 0) return rc;
    ParsedFile parsed;
    ParseSource(&arena_, text->data(), static_cast<uint32_t>(text->size()), 0, IsPagePath(full), nullptr, &parsed);
    for (const DefRecord& d : parsed.defs) {
      if (d.type) {
        if (d.name.n == name_.size() && std::equal(name_.begin(), name_.end(), d.name.p))
          out_->push_back(Definition{full, d.line, d.type});
        continue;
      }
      std::u16string target;
      if (loader_->ResolvePath(full, std::u16string(d.name.p, d.name.n), &target) >= 0) Visit(target);
    }
    return 0;
  }

 private:
  std::u16string name_;
  SourceLoader* loader_;
  std::vector<Definition>* out_;
  std::vector<std::u16string> seen_;
  std::vector<std::unique_ptr<std::u16string>> texts_;
  Arena arena_;
};

}  // namespace

int32_t FindDefinitions(const std::u16string& startFile, const std::u16string& name, SourceLoader* loader,
                        std::vector<Definition>* out) {
  out->clear();
  std::u16string full;
  int32_t rc = loader->ResolvePath(std::u16string(), startFile, &full);
  if (rc < 0) return rc;
  Finder finder(name, loader, out);
  return finder.Visit(full);
}

}  // namespace vantra
