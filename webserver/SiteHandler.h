#pragma once
// Answers every request for the served folder: checks the path, then serves a static file or runs
// a page.
#include "SiteFiles.h"
#include "WebTypes.h"

class CPageRunner;

class CSiteHandler : public IWebHandler {
 public:
  CSiteHandler(const CSiteFiles& files, CPageRunner* pages) : files_(files), pages_(pages) {}
  void Handle(const CWebRequest& request, CWebResponse& response) override;

 private:
  const CSiteFiles& files_;
  CPageRunner* pages_;
};
