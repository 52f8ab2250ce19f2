/*
 * Lazily starts one plain and one TLS test server per process and shares them; a failed start is
 * never retried and yields null.
 */
#include <gtest/gtest.h>
#include "TestWebServer.h"

namespace {

CTestWebServer g_servers[2];
bool g_tried[2] = {false, false};
bool g_started[2] = {false, false};

class StopServers : public testing::Environment {
 public:
  void TearDown() override {
    for (CTestWebServer& server : g_servers) server.Stop();
  }
};

// Registered at static initialisation, so both servers are stopped after all tests.
const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new StopServers);

}  // namespace

CTestWebServer* SharedWebServer(bool tls) {
  int i = tls ? 1 : 0;
  if (!g_tried[i]) {
    g_tried[i] = true;
    g_started[i] = g_servers[i].Start(tls);
  }
  return g_started[i] ? &g_servers[i] : nullptr;
}
