#pragma once
#include <string>
#include <vector>
#include "BaseUnknown.h"
#include "BaseWindow.h"

// A window class of the tests' own: records what reaches it, so that tests can check the order in
// which messages travel and when the object dies.
constexpr UINT kProbeMessage = WM_APP + 1;
extern const wchar_t kTestWindowClass[];

struct Lifetime {
  bool destroyed = false;
  HWND finalHandle = nullptr;
  int finalDestroyCalls = 0;
};

class CTestWindow : public CBaseUnknown, public CBaseWindow {
 public:
  CTestWindow(std::vector<std::string>* log, Lifetime* lifetime) : m_log(log), m_lifetime(lifetime) {}
  ~CTestWindow() override {
    if (m_lifetime) m_lifetime->destroyed = true;
  }
  VT_FORWARD_UNKNOWN()

  HRESULT QueryOtherInterface(REFIID iid, void** object) override { return QueryWindowInterface(iid, object); }
  HINSTANCE GetInstance() override { return GetModuleHandleW(nullptr); }
  void OnFinalDestroy(HWND window) override {
    if (m_lifetime) {
      m_lifetime->finalHandle = window;
      ++m_lifetime->finalDestroyCalls;
    }
  }
  HRESULT OnCreated(DWORD style, int showCommand) override {
    if (FAILED(m_createdResult)) return m_createdResult;
    return CBaseWindow::OnCreated(style, showCommand);
  }
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (!m_firstMessage) m_firstMessage = message;
    if (message == kProbeMessage && m_log) m_log->push_back("window");
    if (message == WM_TIMER && m_log) m_log->push_back("timer " + std::to_string(wParam));
    if (message == kProbeMessage && lParam == 7) {
      *result = 77;
      return TRUE;
    }
    return CBaseWindow::OnMessage(message, wParam, lParam, result);
  }

  LONG RefCount() const { return m_refCount; }
  TArray<ISubclassedHandler*>* Handlers() const { return m_handlers; }
  HRESULT m_createdResult = S_OK;
  UINT m_firstMessage = 0;

 private:
  std::vector<std::string>* m_log;
  Lifetime* m_lifetime;
};

// Registers the test class for the life of the test program.
void EnsureTestWindowClass();
