#pragma once
// Answers every request for the served folder: checks the path, then serves a static file or runs
// a page. Paths, small static files and errors are answered on the connection's own thread: a
// hand-off to another thread costs more under Wine than serving a cached file.
#include "FileContents.h"
#include "SiteFiles.h"
#include "WebTypes.h"
#include "WorkerPool.h"

class CPageRunner;

class CSiteHandler : public IWebHandler {
 public:
  CSiteHandler(const CSiteFiles& files, CPageRunner* pages, unsigned workerThreads)
      : files_(files), pages_(pages), workers_(workerThreads) {}
  void Handle(const std::shared_ptr<const CWebRequest>& request, WebAnswer answer) override;

 private:
  // Resolves the request's file; true when that already answered it (an error, a redirect, a method
  // a static file does not take).
  bool Refused(const CWebRequest& request, CWebResponse& response, SiteFile* file);

  const CSiteFiles& files_;
  CPageRunner* pages_;
  CFileContents contents_;
  CWorkerPool workers_;  // files too large to read on the connection's thread
};
