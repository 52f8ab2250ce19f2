#pragma once
// A served folder and the real server on it. Most tests share one (started on first use, stopped
// when the program ends); tests that stop or restart a server make their own.
#include <string>

#include "RawHttp.h"
#include "ServerProcess.h"
#include "TempFolder.h"

class CSite {
 public:
  explicit CSite(const wchar_t* tag) : folder_(tag) {}
  // Writes a file of the site (a relative path with '/' or '\'), making its folders.
  void Write(const std::string& relativePath, const std::string& bytes) const;
  bool Start(const std::wstring& extraArguments = L"") { return server_.Start(folder_.path(), extraArguments); }
  unsigned short Port() const { return server_.Port(); }
  CServerProcess& Server() { return server_; }
  const std::wstring& Root() const { return folder_.path(); }

 private:
  TempFolder folder_;
  CServerProcess server_;
};

// The shared site, with the pages of SiteFixture.cpp; null when its server did not start.
CSite* SharedSite();

// A JScript page: the directive, then the text.
std::string JScriptPage(const std::string& text);
