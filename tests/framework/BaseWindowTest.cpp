/*
 * Exercises CBaseWindow through CTestWindow and two handler classes: the virtual table slot order
 * of its interfaces, its IID, message dispatch through attached ISubclassedHandler objects and
 * then the window's own handler and DefWindowProcW, reference counting across window creation and
 * destruction, the life of the handler list, QueryInterface identity, and the control-id and timer
 * pools. Most tests use the BaseWindowTest fixture, whose fresh CTestWindow writes into m_log and
 * m_lifetime. The handlers write into the same log, so one vector shows the order in which every
 * stage saw a message. A window must be created with CreateTopLevel before messages or timers are
 * used.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <docobj.h>
#include "TestWindow.h"

namespace {

// Records every message it is offered; handles the ones it is told to, with its own result.
class RecordingHandler : public ISubclassedHandler {
 public:
  // Keeps the name and the log as unowned pointers, so both must outlive the handler; the
  // fixture's m_log does.
  RecordingHandler(const char* name, std::vector<std::string>* log) : m_name(name), m_log(log) {}
  void OnAttach(IBaseWindow* window) override {
    m_log->push_back(std::string("attach ") + m_name);
    m_attachedTo = window;
  }
  void OnDetach(IBaseWindow* window) override {
    m_log->push_back(std::string("detach ") + m_name);
    m_detachedFrom = window;
  }
  BOOL OnSubclassMessage(IBaseWindow*, UINT message, WPARAM, LPARAM, LRESULT* result) override {
    // Only the probe message is logged, which keeps the log free of the many system messages a
    // live window receives.
    if (message == kProbeMessage) m_log->push_back(m_name);
    // Only the single message chosen in m_handles is claimed; returning TRUE ends dispatch for it,
    // as the tests below expect.
    if (message == m_handles) {
      *result = m_result;
      return TRUE;
    }
    return FALSE;
  }
  UINT m_handles = 0;
  LRESULT m_result = 0;
  // Recorded so the tests can check which IBaseWindow pointer the window passes on attach and on
  // detach.
  IBaseWindow* m_attachedTo = nullptr;
  IBaseWindow* m_detachedFrom = nullptr;

 private:
  const char* m_name;
  std::vector<std::string>* m_log;
};

class BaseWindowTest : public ::testing::Test {
 protected:
  // Each test starts with a new object whose only reference is the creator's; the window class
  // must be registered before CreateTopLevel uses it.
  void SetUp() override {
    EnsureTestWindowClass();
    m_object = new CTestWindow(&m_log, &m_lifetime);
  }
  void TearDown() override {
    // Skipped once the object has already died in the test; otherwise the window, if any, is
    // destroyed first, taking its reference, and then the creator's reference is released.
    if (m_object && !m_lifetime.destroyed) {
      if (m_object->Window()) DestroyWindow(m_object->Window());
      m_object->Release();
    }
  }
  HRESULT CreateTopLevel(int show = SW_HIDE) {
    // No parent window, 200 by 150 at 10,10, caption "test"; later tests rely on that caption and
    // its length of 4.
    return m_object->Create(0, WS_OVERLAPPEDWINDOW, kTestWindowClass, L"test", 10, 10, 200, 150, nullptr, show);
  }

  std::vector<std::string> m_log;
  Lifetime m_lifetime;
  CTestWindow* m_object = nullptr;
};

// Under this ABI a pointer to a virtual member holds 1 + the byte offset of its table entry.
template <class F>
int SlotOf(F member) {
  // Mirrors a member pointer as two words: the function word and the this-adjustment.
  struct {
    ptrdiff_t ptr;
    ptrdiff_t adj;
  } raw;
  static_assert(sizeof(raw) == sizeof(member), "member pointer layout");
  memcpy(&raw, &member, sizeof(raw));
  // An odd value marks a virtual member. For example, with 8-byte pointers slot 3 is stored as 25,
  // and (25 - 1) / 8 gives 3. An even value is a plain function address and is reported as -1.
  return raw.ptr & 1 ? static_cast<int>((raw.ptr - 1) / static_cast<ptrdiff_t>(sizeof(void*))) : -1;
}

// Casting to this type picks the (REFIID, void**) overload of QueryInterface, so SlotOf receives
// one concrete member pointer.
typedef HRESULT (STDMETHODCALLTYPE IUnknown::*QueryInterfaceMember)(REFIID, void**);

// Slots 0 to 2 belong to IUnknown; CBaseUnknown's own two members must follow them in this order.
TEST(SlotOrder, BaseUnknown) {
  EXPECT_EQ(0, SlotOf(static_cast<QueryInterfaceMember>(&CBaseUnknown::QueryInterface)));
  EXPECT_EQ(1, SlotOf(&CBaseUnknown::AddRef));
  EXPECT_EQ(2, SlotOf(&CBaseUnknown::Release));
  EXPECT_EQ(3, SlotOf(&CBaseUnknown::QueryOtherInterface));
  EXPECT_EQ(4, SlotOf(&CBaseUnknown::Reserved));
}

// Slots 0 to 4 follow the IUnknown and IOleWindow order, then the IBaseWindow operations; this
// test pins the order the table must keep.
TEST(SlotOrder, BaseWindow) {
  EXPECT_EQ(0, SlotOf(static_cast<QueryInterfaceMember>(&CBaseWindow::QueryInterface)));
  EXPECT_EQ(1, SlotOf(&CBaseWindow::AddRef));
  EXPECT_EQ(2, SlotOf(&CBaseWindow::Release));
  EXPECT_EQ(3, SlotOf(&CBaseWindow::GetWindow));
  EXPECT_EQ(4, SlotOf(&CBaseWindow::ContextSensitiveHelp));
  EXPECT_EQ(5, SlotOf(&CBaseWindow::ProcessMessage));
  EXPECT_EQ(6, SlotOf(&CBaseWindow::Show));
  EXPECT_EQ(7, SlotOf(&CBaseWindow::Destroy));
  EXPECT_EQ(8, SlotOf(&CBaseWindow::Invalidate));
  EXPECT_EQ(9, SlotOf(&CBaseWindow::Move));
  EXPECT_EQ(10, SlotOf(&CBaseWindow::GetCreationMenu));
  EXPECT_EQ(11, SlotOf(&CBaseWindow::AttachSubclass));
  EXPECT_EQ(12, SlotOf(&CBaseWindow::DetachSubclass));
  EXPECT_EQ(13, SlotOf(&CBaseWindow::AllocateControlId));
  EXPECT_EQ(14, SlotOf(&CBaseWindow::FreeControlId));
  EXPECT_EQ(15, SlotOf(&CBaseWindow::StartTimer));
  EXPECT_EQ(16, SlotOf(&CBaseWindow::StopTimer));
  // Slot 17 is the destructor, which takes two entries here (complete and deleting), so the
  // operations after it sit one entry further on, in the same order.
  EXPECT_EQ(17 + 2, SlotOf(&CBaseWindow::GetInstance));
  EXPECT_EQ(18 + 2, SlotOf(&CBaseWindow::OnFinalDestroy));
  EXPECT_EQ(19 + 2, SlotOf(&CBaseWindow::OnCreated));
  EXPECT_EQ(20 + 2, SlotOf(&CBaseWindow::OnMessage));
  EXPECT_EQ(21 + 2, SlotOf(&CBaseWindow::DefaultMessage));
}

// OnAttach sits at slot 0, so the handler interface has no inherited virtual members before its
// own three.
TEST(SlotOrder, SubclassedHandler) {
  EXPECT_EQ(0, SlotOf(&ISubclassedHandler::OnAttach));
  EXPECT_EQ(1, SlotOf(&ISubclassedHandler::OnDetach));
  EXPECT_EQ(2, SlotOf(&ISubclassedHandler::OnSubclassMessage));
}

TEST(BaseWindowIid, MatchesPublishedValue) {
  IID expected;
  // IIDFromString parses the braced text; both the exported constant and the type's __uuidof must
  // equal the parsed value.
  ASSERT_EQ(NOERROR, IIDFromString(const_cast<LPOLESTR>(L"{60BA8858-E9C8-4F22-BD55-361CDF9BEC75}"), &expected));
  EXPECT_TRUE(IsEqualIID(expected, IID_IBaseWindow));
  EXPECT_TRUE(IsEqualIID(expected, __uuidof(IBaseWindow)));
}

TEST_F(BaseWindowTest, HandlersSeeMessagesBeforeTheWindowThenDefaultProcessing) {
  RecordingHandler first("first", &m_log), second("second", &m_log);
  ASSERT_HRESULT_SUCCEEDED(CreateTopLevel());
  // Drops the messages logged during creation, so the log starts with the attach records.
  m_log.clear();
  ASSERT_EQ(S_OK, m_object->AttachSubclass(&first));
  ASSERT_EQ(S_OK, m_object->AttachSubclass(&second));
  // Each handler learns, as it is attached, which window it now serves.
  EXPECT_EQ((std::vector<std::string>{"attach first", "attach second"}), m_log);
  EXPECT_EQ(static_cast<IBaseWindow*>(m_object), first.m_attachedTo);
  EXPECT_EQ(static_cast<IBaseWindow*>(m_object), second.m_attachedTo);
  EXPECT_EQ(nullptr, first.m_detachedFrom);
  m_log.clear();

  // Dispatch runs in attach order and then reaches the window's own handler; with lParam 0 nobody
  // claims the probe and the result is 0.
  EXPECT_EQ(0, SendMessageW(m_object->Window(), kProbeMessage, 0, 0));
  EXPECT_EQ((std::vector<std::string>{"first", "second", "window"}), m_log);

  // Nobody handles WM_SETTEXT, so DefWindowProcW stores the text.
  SendMessageW(m_object->Window(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"set by default"));
  wchar_t text[64] = {};
  GetWindowTextW(m_object->Window(), text, 64);
  EXPECT_STREQ(L"set by default", text);

  // The window's own handler answers before DefWindowProcW.
  m_log.clear();
  // Only lParam differs from the earlier probe. The window's handler answers 77 for 7,
  // SendMessageW returns that answer, and both handlers are still offered the message first.
  EXPECT_EQ(77, SendMessageW(m_object->Window(), kProbeMessage, 0, 7));
  EXPECT_EQ((std::vector<std::string>{"first", "second", "window"}), m_log);
}

TEST_F(BaseWindowTest, HandledMessageIsHiddenFromTheWindowAndTheDefault) {
  RecordingHandler first("first", &m_log), second("second", &m_log);
  ASSERT_HRESULT_SUCCEEDED(CreateTopLevel());
  ASSERT_EQ(S_OK, m_object->AttachSubclass(&first));
  ASSERT_EQ(S_OK, m_object->AttachSubclass(&second));
  first.m_handles = kProbeMessage;
  first.m_result = 1234;
  second.m_handles = WM_SETTEXT;
  second.m_result = 5;
  m_log.clear();

  // first claims the probe, so neither second nor the window logs it, and first's 1234 is
  // returned.
  EXPECT_EQ(1234, SendMessageW(m_object->Window(), kProbeMessage, 0, 0));
  EXPECT_EQ((std::vector<std::string>{"first"}), m_log);

  SetWindowTextW(m_object->Window(), L"before");  // handled by the second handler: no change
  wchar_t text[64] = {};
  GetWindowTextW(m_object->Window(), text, 64);
  // The caption from creation stays, because second returned TRUE for WM_SETTEXT and kept it from
  // DefWindowProcW.
  EXPECT_STREQ(L"test", text);
}

TEST_F(BaseWindowTest, ProcessMessageFlagsSelectTheStages) {
  RecordingHandler handler("handler", &m_log);
  ASSERT_HRESULT_SUCCEEDED(CreateTopLevel());
  ASSERT_EQ(S_OK, m_object->AttachSubclass(&handler));
  m_log.clear();
  LRESULT result = -1;
  // Each flag runs one stage alone. Here only the window's handler runs, and it leaves lParam 0
  // unhandled, so the call returns FALSE.
  EXPECT_FALSE(m_object->ProcessMessage(PROCESS_OWN_HANDLER, kProbeMessage, 0, 0, &result));
  EXPECT_EQ((std::vector<std::string>{"window"}), m_log);
  m_log.clear();
  EXPECT_FALSE(m_object->ProcessMessage(PROCESS_SUBCLASS_HANDLERS, kProbeMessage, 0, 0, &result));
  EXPECT_EQ((std::vector<std::string>{"handler"}), m_log);
  // With the default stage the answer of DefWindowProcW lands in the result, still "not handled".
  result = -1;
  EXPECT_FALSE(m_object->ProcessMessage(PROCESS_DEFAULT, WM_GETTEXTLENGTH, 0, 0, &result));
  EXPECT_EQ(4, result);  // "test"
  // The window's handler answers, so TRUE comes back with its 77 rather than a DefWindowProcW
  // result.
  EXPECT_TRUE(m_object->ProcessMessage(PROCESS_OWN_HANDLER | PROCESS_DEFAULT, kProbeMessage, 0, 7, &result));
  EXPECT_EQ(77, result);
  // Detached before the test ends, so the object keeps no pointer to the local handler once it
  // goes out of scope.
  EXPECT_HRESULT_SUCCEEDED(m_object->DetachSubclass(&handler));
}

TEST_F(BaseWindowTest, ObjectOutlivesCreatorReferenceUntilNcDestroy) {
  ASSERT_EQ(S_OK, CreateTopLevel());
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO for a top-level window) never reach the object.
  EXPECT_EQ(static_cast<UINT>(WM_NCCREATE), m_object->m_firstMessage);
  HWND window = m_object->Window();
  EXPECT_EQ(2, m_object->RefCount());  // creator + window
  // The window's user data holds the CBaseWindow pointer and its window procedure is
  // CBaseWindow::WindowProc; messages reach the object through this pair.
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(static_cast<CBaseWindow*>(m_object)), GetWindowLongPtrW(window, GWLP_USERDATA));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(&CBaseWindow::WindowProc), GetWindowLongPtrW(window, GWLP_WNDPROC));

  // Dropping the creator's reference leaves only the window's, so the object stays alive and keeps
  // answering.
  EXPECT_EQ(1u, m_object->Release());
  EXPECT_FALSE(m_lifetime.destroyed);
  EXPECT_EQ(0, SendMessageW(window, kProbeMessage, 0, 0));  // still served by the live object
  EXPECT_EQ((std::vector<std::string>{"window"}), m_log);

  // Destroying the window releases the last reference: OnFinalDestroy runs once with the old
  // handle, and then the object dies.
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_TRUE(m_lifetime.destroyed);
  EXPECT_EQ(1, m_lifetime.finalDestroyCalls);
  EXPECT_EQ(window, m_lifetime.finalHandle);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(BaseWindowTest, WindowOperationsAfterDestructionReportNoWindow) {
  ASSERT_EQ(S_OK, CreateTopLevel());
  HWND window = m_object->Window();
  HWND got = nullptr;
  EXPECT_EQ(S_OK, m_object->GetWindow(&got));
  EXPECT_EQ(window, got);
  // Destroy removes the window and the window's reference but not the creator's, which becomes the
  // only one left.
  EXPECT_EQ(S_OK, m_object->Destroy());
  EXPECT_FALSE(m_lifetime.destroyed);  // the creator still holds it
  EXPECT_EQ(1, m_object->RefCount());
  got = window;
  // GetWindow clears the out-parameter before failing, so the stale handle is not left in it.
  EXPECT_EQ(E_FAIL, m_object->GetWindow(&got));
  EXPECT_EQ(nullptr, got);
  EXPECT_EQ(E_INVALIDARG, m_object->GetWindow(nullptr));
  // Show reports E_HANDLE without a window, while Destroy, Invalidate, Move and StartTimer report
  // E_FAIL.
  EXPECT_EQ(E_HANDLE, m_object->Show(SW_SHOW));
  EXPECT_EQ(E_FAIL, m_object->Destroy());
  EXPECT_EQ(E_FAIL, m_object->Invalidate(TRUE));
  EXPECT_EQ(E_FAIL, m_object->Move(0, 0, 10, 10, TRUE));
  UINT_PTR timer = 0;
  EXPECT_EQ(E_FAIL, m_object->StartTimer(10, &timer));
  // These two give the same answers with or without a window.
  EXPECT_EQ(S_FALSE, m_object->ContextSensitiveHelp(TRUE));
  EXPECT_EQ(nullptr, m_object->GetCreationMenu());
}

TEST_F(BaseWindowTest, WindowOperationsOnALiveWindow) {
  ASSERT_EQ(S_OK, CreateTopLevel());
  // Move takes left, top, width and height, as the width check of 300 shows.
  EXPECT_EQ(S_OK, m_object->Move(20, 30, 300, 200, TRUE));
  RECT rect;
  GetWindowRect(m_object->Window(), &rect);
  EXPECT_EQ(20, rect.left);
  EXPECT_EQ(30, rect.top);
  EXPECT_EQ(300, rect.right - rect.left);
  EXPECT_EQ(S_OK, m_object->Invalidate(FALSE));
  // Invalidate does not make the hidden window visible; only Show does.
  EXPECT_FALSE(IsWindowVisible(m_object->Window()));
  EXPECT_EQ(S_OK, m_object->Show(SW_SHOWNA));
  EXPECT_TRUE(IsWindowVisible(m_object->Window()));
}

TEST_F(BaseWindowTest, CreateShowsTopLevelWindowsButNotChildren) {
  // A top-level window is shown with the show argument given to Create.
  ASSERT_EQ(S_OK, CreateTopLevel(SW_SHOWNOACTIVATE));
  EXPECT_TRUE(IsWindowVisible(m_object->Window()));

  Lifetime childLifetime;
  CTestWindow* child = new CTestWindow(nullptr, &childLifetime);
  ASSERT_EQ(S_OK, child->Create(0, WS_CHILD, kTestWindowClass, nullptr, 0, 0, 10, 10, m_object->Window(),
                                SW_SHOW));
  // The child stays hidden even though SW_SHOW was asked for, because Create shows only top-level
  // windows.
  EXPECT_FALSE(IsWindowVisible(child->Window()));
  EXPECT_EQ(m_object->Window(), GetParent(child->Window()));
  // After the creator lets go, the child object lives on through the reference held for its
  // window.
  child->Release();
  EXPECT_FALSE(childLifetime.destroyed);
  DestroyWindow(m_object->Window());  // takes the child with it
  EXPECT_TRUE(childLifetime.destroyed);
}

TEST_F(BaseWindowTest, CreateRejectsBadRequests) {
  // A null class name is refused before any window is made.
  EXPECT_EQ(E_UNEXPECTED, m_object->Create(0, WS_OVERLAPPED, nullptr, L"", 0, 0, 10, 10, nullptr, SW_HIDE));
  // Windows reports an unknown class as ERROR_CANNOT_FIND_WND_CLASS, Wine as ERROR_CLASS_DOES_NOT_EXIST.
  HRESULT unknownClass =
      m_object->Create(0, WS_OVERLAPPED, L"NoSuchClassCls", L"", 0, 0, 10, 10, nullptr, SW_HIDE);
  EXPECT_TRUE(unknownClass == HRESULT_FROM_WIN32(ERROR_CANNOT_FIND_WND_CLASS) ||
              unknownClass == HRESULT_FROM_WIN32(ERROR_CLASS_DOES_NOT_EXIST))
      << std::hex << unknownClass;
  // Failed creations leave no extra reference behind.
  EXPECT_EQ(1, m_object->RefCount());
  ASSERT_EQ(S_OK, CreateTopLevel());
  // A second Create on an object that already has a window is refused.
  EXPECT_EQ(E_UNEXPECTED, CreateTopLevel());
}

TEST_F(BaseWindowTest, FailedAfterCreationStepDestroysTheWindow) {
  // Set so that Create, as the expectations below show, fails with E_ACCESSDENIED after the window
  // was made.
  m_object->m_createdResult = E_ACCESSDENIED;
  EXPECT_EQ(E_ACCESSDENIED, CreateTopLevel());
  // The window is gone again, OnFinalDestroy ran once, and only the creator's reference is left.
  EXPECT_EQ(nullptr, m_object->Window());
  EXPECT_EQ(1, m_lifetime.finalDestroyCalls);
  EXPECT_EQ(1, m_object->RefCount());
}

TEST(BaseWindowBinding, WindowOfTheClassWithoutAnObjectIsRefused) {
  EnsureTestWindowClass();
  // Creating a window of this class directly, with no object as creation data, fails and returns
  // no window.
  HWND window = CreateWindowExW(0, kTestWindowClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  EXPECT_EQ(nullptr, window);
}

// Detaches handlers from the window while it handles the probe message, then lets it pass on.
class DetachingHandler : public ISubclassedHandler {
 public:
  DetachingHandler(const char* name, std::vector<std::string>* log) : m_name(name), m_log(log) {}
  void OnAttach(IBaseWindow*) override {}
  void OnDetach(IBaseWindow*) override { m_log->push_back(std::string("detach ") + m_name); }
  BOOL OnSubclassMessage(IBaseWindow* window, UINT message, WPARAM, LPARAM, LRESULT*) override {
    if (message != kProbeMessage) return FALSE;
    m_log->push_back(m_name);
    // Detaches while the window is still walking its handler list, which dispatch must tolerate.
    for (ISubclassedHandler* victim : m_detach) window->DetachSubclass(victim);
    // Cleared so that the second probe in the test does not detach again.
    m_detach.clear();
    // Returning FALSE passes the message on to the remaining handlers and then to the window.
    return FALSE;
  }
  std::vector<ISubclassedHandler*> m_detach;

 private:
  const char* m_name;
  std::vector<std::string>* m_log;
};

TEST_F(BaseWindowTest, HandlersDetachedDuringDispatch) {
  ASSERT_HRESULT_SUCCEEDED(CreateTopLevel());
  struct {
    const char* what;
    std::vector<int> detach;  // indexes of the handlers the first one detaches
    std::vector<std::string> expected;
  } cases[] = {
      // Detaching itself must not make the next handler miss the message.
      {"itself", {0}, {"a", "detach a", "b", "c", "window"}},
      // A detached handler is not offered the message any more; the rest still are.
      {"the next", {1}, {"a", "detach b", "c", "window"}},
      {"itself and the next", {0, 1}, {"a", "detach a", "detach b", "c", "window"}},
      // Emptying the list (which deletes it) leaves the window's own handler to answer.
      {"all", {0, 1, 2}, {"a", "detach a", "detach b", "detach c", "window"}},
  };
  // The same object serves every case. Each round attaches three new handlers and must end with
  // the list deleted.
  for (const auto& c : cases) {
    DetachingHandler a("a", &m_log), b("b", &m_log), c3("c", &m_log);
    ISubclassedHandler* handlers[] = {&a, &b, &c3};
    for (ISubclassedHandler* h : handlers) ASSERT_EQ(S_OK, m_object->AttachSubclass(h));
    // Only handler a does the detaching, at the moment it receives the probe.
    for (int i : c.detach) a.m_detach.push_back(handlers[i]);
    m_log.clear();
    SendMessageW(m_object->Window(), kProbeMessage, 0, 0);
    EXPECT_EQ(c.expected, m_log) << c.what;
    // The next message reaches exactly the handlers still attached.
    m_log.clear();
    SendMessageW(m_object->Window(), kProbeMessage, 0, 0);
    std::vector<std::string> remaining;
    // Builds the expected names 'a' to 'c' from the indexes that were not detached; for the case
    // {1} that gives a, c, window.
    for (int i = 0; i < 3; ++i)
      if (std::find(c.detach.begin(), c.detach.end(), i) == c.detach.end()) remaining.push_back(std::string(1, 'a' + i));
    remaining.push_back("window");
    EXPECT_EQ(remaining, m_log) << c.what;
    // Handlers detached earlier simply fail here; what matters is that no list remains afterwards.
    for (ISubclassedHandler* h : handlers) m_object->DetachSubclass(h);
    EXPECT_EQ(nullptr, m_object->Handlers()) << c.what;
  }
}

TEST_F(BaseWindowTest, DetachingTheLastHandlerDeletesTheList) {
  RecordingHandler first("first", &m_log), second("second", &m_log);
  // The list exists only while at least one handler is attached.
  EXPECT_EQ(nullptr, m_object->Handlers());
  EXPECT_EQ(E_INVALIDARG, m_object->DetachSubclass(&first));  // no list yet
  EXPECT_EQ(E_INVALIDARG, m_object->AttachSubclass(nullptr));
  ASSERT_EQ(S_OK, m_object->AttachSubclass(&first));
  ASSERT_EQ(S_OK, m_object->AttachSubclass(&second));
  ASSERT_NE(nullptr, m_object->Handlers());
  EXPECT_EQ(2, m_object->Handlers()->count);
  // A null handler, an unknown handler and a detach with no list all give E_INVALIDARG.
  EXPECT_EQ(E_INVALIDARG, m_object->DetachSubclass(nullptr));
  RecordingHandler stranger("stranger", &m_log);
  EXPECT_EQ(E_INVALIDARG, m_object->DetachSubclass(&stranger));

  EXPECT_EQ(S_OK, m_object->DetachSubclass(&first));
  EXPECT_EQ(static_cast<IBaseWindow*>(m_object), first.m_detachedFrom);
  ASSERT_NE(nullptr, m_object->Handlers());
  EXPECT_EQ(S_OK, m_object->DetachSubclass(&second));
  // Removing the last handler deletes the list, and detaching it again fails just as it does for a
  // stranger.
  EXPECT_EQ(nullptr, m_object->Handlers());
  EXPECT_EQ(E_INVALIDARG, m_object->DetachSubclass(&second));

  // Attaching again builds a new list with a count of 1.
  ASSERT_EQ(S_OK, m_object->AttachSubclass(&second));
  ASSERT_NE(nullptr, m_object->Handlers());
  EXPECT_EQ(1, m_object->Handlers()->count);
  EXPECT_EQ(S_OK, m_object->DetachSubclass(&second));
  EXPECT_EQ((std::vector<std::string>{"attach first", "attach second", "detach first", "detach second",
                                      "attach second", "detach second"}),
            m_log);
}

TEST_F(BaseWindowTest, DestroyingTheObjectDetachesRemainingHandlersInOrder) {
  RecordingHandler first("first", &m_log), second("second", &m_log);
  ASSERT_EQ(S_OK, m_object->AttachSubclass(&first));
  ASSERT_EQ(S_OK, m_object->AttachSubclass(&second));
  m_log.clear();
  IBaseWindow* asWindow = m_object;
  // No window was ever created, so this release drops the only reference. Destruction detaches the
  // remaining handlers in attach order and hands each one the IBaseWindow pointer.
  EXPECT_EQ(0u, m_object->Release());
  EXPECT_TRUE(m_lifetime.destroyed);
  EXPECT_EQ((std::vector<std::string>{"detach first", "detach second"}), m_log);
  EXPECT_EQ(asWindow, second.m_detachedFrom);
}

TEST_F(BaseWindowTest, QueryInterfaceGivesOnePrimaryObject) {
  IBaseWindow* window = nullptr;
  // Each successful query adds a reference: 2 after this one and 5 after the three below.
  ASSERT_EQ(S_OK, m_object->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&window)));
  EXPECT_EQ(static_cast<IBaseWindow*>(m_object), window);
  EXPECT_EQ(2, m_object->RefCount());
  IOleWindow* oleWindow = nullptr;
  ASSERT_EQ(S_OK, window->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow)));
  EXPECT_EQ(static_cast<IOleWindow*>(window), oleWindow);

  IUnknown* fromWindow = nullptr;
  IUnknown* fromPrimary = nullptr;
  ASSERT_EQ(S_OK, window->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromWindow)));
  ASSERT_EQ(S_OK, m_object->Primary()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromPrimary)));
  EXPECT_EQ(fromPrimary, fromWindow);
  EXPECT_EQ(m_object->Primary(), fromWindow);
  // IUnknown comes from a separate primary object, so its pointer differs from the IBaseWindow
  // pointer, yet both routes give the same identity.
  EXPECT_NE(static_cast<void*>(window), static_cast<void*>(fromWindow));
  EXPECT_EQ(5, m_object->RefCount());

  void* other = reinterpret_cast<void*>(1);
  // The out-pointer is preset to a non-null value to show that a failed query clears it.
  EXPECT_EQ(E_NOINTERFACE, window->QueryInterface(IID_IOleCommandTarget, &other));
  EXPECT_EQ(nullptr, other);
  // A null out-pointer gives E_POINTER rather than an exception or a crash.
  EXPECT_EQ(E_POINTER, window->QueryInterface(IID_IUnknown, nullptr));
  EXPECT_EQ(0, m_object->Reserved());

  // Four releases undo the four queries, leaving the creator's reference.
  fromPrimary->Release();
  fromWindow->Release();
  oleWindow->Release();
  EXPECT_EQ(1u, window->Release());
  EXPECT_FALSE(m_lifetime.destroyed);
}

TEST_F(BaseWindowTest, ControlIdPool) {
  // Freeing an id before any has been allocated gives E_UNEXPECTED.
  EXPECT_EQ(E_UNEXPECTED, m_object->FreeControlId(1124));
  UINT a = 0, b = 0, c = 0;
  ASSERT_EQ(S_OK, m_object->AllocateControlId(&a));
  ASSERT_EQ(S_OK, m_object->AllocateControlId(&b));
  // Ids start at 1124 and count up.
  EXPECT_EQ(1124u, a);
  EXPECT_EQ(1125u, b);
  EXPECT_EQ(S_OK, m_object->FreeControlId(a));
  // Freeing the same id a second time gives S_FALSE.
  EXPECT_EQ(S_FALSE, m_object->FreeControlId(a));
  ASSERT_EQ(S_OK, m_object->AllocateControlId(&c));
  // The freed id is handed out again before any new one.
  EXPECT_EQ(1124u, c);
  EXPECT_EQ(E_INVALIDARG, m_object->AllocateControlId(nullptr));
}

TEST_F(BaseWindowTest, TimersComeFromThePoolAndFire) {
  // Before a window exists, StopTimer gives E_UNEXPECTED.
  EXPECT_EQ(E_UNEXPECTED, m_object->StopTimer(1000));
  ASSERT_EQ(S_OK, CreateTopLevel());
  UINT_PTR first = 0, second = 0;
  ASSERT_EQ(S_OK, m_object->StartTimer(10, &first));
  ASSERT_EQ(S_OK, m_object->StartTimer(100000, &second));
  // Timer ids come from their own pool, which starts at 1000.
  EXPECT_EQ(1000u, first);
  EXPECT_EQ(1001u, second);

  DWORD start = GetTickCount();
  MSG msg;
  // Pumps this thread's messages for up to five seconds, until the 10 ms timer's tick is logged;
  // the 100000 ms timer cannot fire in that time. The unsigned subtraction keeps the bound right
  // even if the tick count wraps.
  while (GetTickCount() - start < 5000 &&
         std::find(m_log.begin(), m_log.end(), "timer 1000") == m_log.end()) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    else MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  EXPECT_NE(m_log.end(), std::find(m_log.begin(), m_log.end(), "timer 1000"));

  EXPECT_EQ(S_OK, m_object->StopTimer(first));
  // Stopping a timer that is already stopped gives S_FALSE.
  EXPECT_EQ(S_FALSE, m_object->StopTimer(first));
  EXPECT_EQ(S_OK, m_object->StopTimer(second));
  UINT_PTR again = 0;
  ASSERT_EQ(S_OK, m_object->StartTimer(10, &again));
  // With both timers stopped, 1000 is free again and is given out first.
  EXPECT_EQ(1000u, again);
  EXPECT_EQ(S_OK, m_object->StopTimer(again));
}

}  // namespace
