#pragma once
// Sessions by cookie, and the application's shared state.
#include <windows.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "SlimLock.h"
#include "VariantStore.h"

struct CSession {
  std::string id;
  CVariantStore values;
  double timeoutMinutes = 20;
  std::chrono::steady_clock::time_point lastUsed = std::chrono::steady_clock::now();
  bool abandoned = false;
};

class CSessionStore {
 public:
  // The live session of that id (touched now), or null when it is unknown, expired or abandoned.
  std::shared_ptr<CSession> Find(const std::string& id);
  std::shared_ptr<CSession> Create();
  void Forget(const std::string& id);

 private:
  void SweepLocked();

  CSlimLock mutex_;
  std::map<std::string, std::shared_ptr<CSession>> sessions_;
};

// Application state: one store for all pages, and the lock pages take around updates that must
// not interleave (read, add, write back).
struct CApplicationState {
  CVariantStore values;
  std::recursive_mutex lock;  // Lock and Unlock come from the one thread that runs a page
  std::once_flag started;     // the global file's Application_OnStart
};
