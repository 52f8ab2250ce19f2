/*
 * Builds the shared site once and writes test files into a site's folder. SharedSite creates a
 * CSite on the first call, writes kSharedFiles, including the global.asa whose events other tests
 * observe, and starts its server; later calls return the same site. A function-local unique_ptr
 * holds the site, and a global test environment resets it after all tests, so the server's
 * destructor stops it.
 */
#include "SiteFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
struct SITE_FILE {
  const char* path;
  const char* text;
};

// Pages use plain statements that C-like script languages share.
const SITE_FILE kSharedFiles[] = {
    {"index.html", "<p>home</p>\n"},
    {"style.css", "p { color: red }\n"},
    {"data.json", "{\"a\": 1}\n"},
    {"notes.txt", "plain notes\n"},
    {"image.png", "\x89PNG\r\n\x1a\n"},
    {"blob.bin", "\x01\x02\x03"},
    {"sub/inner.txt", "inner\n"},
    {"sub/default.asp", "<%@ Language=\"JScript\" %>sub default"},
    {"secret.inc", "<% var secret = 'SECRET-INCLUDE'; %>"},
    {"global.asa", "<script language=\"JScript\" runat=\"server\">\n"
                   "function Application_OnStart() { Application.SetValue(\"started\", \"yes\"); }\n"
                   "function Session_OnStart() { Session.SetValue(\"greeting\", \"welcome\"); }\n"
                   "</script>\n"},
};

std::unique_ptr<CSite>& SharedSiteHolder() {
  static std::unique_ptr<CSite> site;
  return site;
}

class CSharedSiteEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { SharedSiteHolder().reset(); }
};
// Registered during static initialisation, before the tests run; gtest takes ownership of the
// environment.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CSharedSiteEnvironment);
}  // namespace

std::string JScriptPage(const std::string& text) { return "<%@ Language=\"JScript\" %>" + text; }

void CSite::Write(const std::string& relativePath, const std::string& bytes) const {
  std::wstring path = folder_.path();
  std::wstring relative(relativePath.begin(), relativePath.end());
  size_t at = 0;
  // Creates each parent folder in turn: "a/b/c.txt" makes "a" then "a\b"; failures for folders
  // that already exist are ignored.
  while ((at = relative.find_first_of(L"/\\", at)) != std::wstring::npos) {
    CreateDirectoryW((path + L"\\" + relative.substr(0, at)).c_str(), nullptr);
    ++at;
  }
  for (wchar_t& c : relative)
    if (c == L'/') c = L'\\';
  // CREATE_ALWAYS replaces any earlier content, so rewriting a page serves the new text; a file
  // that cannot be opened is silently skipped.
  HANDLE file = CreateFileW((path + L"\\" + relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

CSite* SharedSite() {
  std::unique_ptr<CSite>& site = SharedSiteHolder();
  if (!site) {
    site.reset(new CSite(L"vweb_shared"));
    for (const SITE_FILE& file : kSharedFiles) {
      // The binary files hold NUL-free bytes, so their length is the C string's.
      site->Write(file.path, file.text);
    }
    // After a failed start the site is kept with port 0, so this and every later call return null
    // without another attempt.
    if (!site->Start()) site->Server().Stop(1000);
  }
  return site->Port() ? site.get() : nullptr;
}
