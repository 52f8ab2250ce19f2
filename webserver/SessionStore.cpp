/*
 * Keeps sessions in a map keyed by a random hex id under one lock. A session found expired is
 * dropped as soon as it is looked up, and all expired sessions are swept out whenever a new
 * session is created.
 */
#include "SessionStore.h"

#include <bcrypt.h>

#include <cstdio>

namespace {
bool Expired(const CSession& session, std::chrono::steady_clock::time_point now) {
  // The timeout is a fractional count of minutes, so a timeout of 0.5 expires a session left
  // unused for more than 30 seconds.
  auto limit = std::chrono::duration<double, std::ratio<60>>(session.timeoutMinutes);
  return session.abandoned || now - session.lastUsed > limit;
}
}  // namespace

std::shared_ptr<CSession> CSessionStore::Find(const std::string& id) {
  std::lock_guard<CSlimLock> lock(mutex_);
  auto found = sessions_.find(id);
  if (found == sessions_.end()) return nullptr;
  auto now = std::chrono::steady_clock::now();
  if (Expired(*found->second, now)) {
    sessions_.erase(found);
    return nullptr;
  }
  found->second->lastUsed = now;
  return found->second;
}

std::shared_ptr<CSession> CSessionStore::Create() {
  // The id is the only secret of a session: 128 random bits from the system's generator.
  unsigned char random[16] = {};
  BCryptGenRandom(nullptr, random, sizeof(random), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  auto session = std::make_shared<CSession>();
  char hex[3];
  // Each byte becomes two lowercase hex digits, so every id is 32 characters long.
  for (unsigned char byte : random) {
    snprintf(hex, sizeof(hex), "%02x", byte);
    session->id += hex;
  }
  std::lock_guard<CSlimLock> lock(mutex_);
  SweepLocked();
  sessions_[session->id] = session;
  return session;
}

void CSessionStore::Forget(const std::string& id) {
  std::lock_guard<CSlimLock> lock(mutex_);
  sessions_.erase(id);
}

void CSessionStore::SweepLocked() {
  auto now = std::chrono::steady_clock::now();
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = Expired(*it->second, now) ? sessions_.erase(it) : std::next(it);
}
