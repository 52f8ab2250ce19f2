#pragma once
// Turns a page into the one script text an Active Scripting engine runs: the language directive
// picks the engine, include directives are expanded (never leaving the served folder), literal
// text becomes Response.WriteBlock(n) calls and <%= expr %> becomes Response.Write(expr). Every
// line of the combined page stays on the same line of the script, so the engine's error lines
// map back to a file and a line.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class CSiteFiles;

struct PageLine {
  unsigned file;  // index into CompiledPage::files
  unsigned line;  // from 1
};

struct PageDependency {
  std::wstring path;
  unsigned long long stamp;  // last write time (100 ns units) and size mixed, changes on any edit
};

struct CompiledPage {
  std::wstring language;  // the directive's, or VantraScript
  std::wstring script;
  std::vector<std::string> blocks;     // literal texts, UTF-8
  std::vector<PageLine> lines;         // one per script line
  std::vector<PageDependency> files;   // the page first, then its includes
  // Where a script line (from 0) came from, as "file(line)".
  std::wstring Where(unsigned scriptLine) const;
};

// Reads and transforms a page. On failure *error says why (a missing include, an include outside
// the folder, a block left open), naming the file and line.
HRESULT CompilePage(const CSiteFiles& files, const std::wstring& pagePath, std::shared_ptr<CompiledPage>* page,
                    std::wstring* error);

// The stamp of a file now; 0 when it is gone.
unsigned long long FileStamp(const std::wstring& path);
