// Start-up and shutdown run from a test: the frame's first size, and what a failed start-up
// leaves behind (nothing: no class registered, OLE not initialised).
#include <gtest/gtest.h>
#include <ole2.h>
#include "DisplayMetrics.h"
#include "DpiAwareness.h"
#include "Scrivel.h"
#include "StartUp.h"

namespace {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

class ScopedScale {
 public:
  ScopedScale(float x, float y) : m_x(g_scaleX), m_y(g_scaleY) {
    g_scaleX = x;
    g_scaleY = y;
  }
  ~ScopedScale() {
    g_scaleX = m_x;
    g_scaleY = m_y;
  }

 private:
  float m_x, m_y;
};

TEST(StartUp, FrameTakesTwoThirdsOfTheWorkAreaCentred) {
  const struct {
    int dpiX, dpiY;
    RECT workArea;
    RECT frame;
  } cases[] = {
      {96, 96, {0, 0, 1920, 1040}, {320, 173, 1600, 866}},
      {96, 96, {0, 0, 1280, 800}, {213, 133, 1066, 666}},
      {144, 144, {0, 0, 2880, 1560}, {480, 260, 2400, 1300}},
      // A work area that does not start at the screen's corner (a task bar on the left or top).
      {96, 96, {100, 40, 1380, 840}, {313, 173, 1166, 706}},
      // Two thirds would be too small: the old 600 x 460 (scaled by the horizontal factor only).
      {96, 96, {0, 0, 800, 600}, {100, 70, 700, 530}},
      {120, 192, {0, 0, 1000, 800}, {125, 112, 875, 687}},
      {110, 110, {0, 0, 900, 700}, {106, 86, 793, 613}},  // float products, truncated
      // A work area smaller than that: the whole work area, never more.
      {144, 96, {0, 0, 800, 600}, {0, 0, 800, 600}},
  };
  for (const auto& c : cases) {
    ScopedScale scale(static_cast<float>(c.dpiX) / 96.0f, static_cast<float>(c.dpiY) / 96.0f);
    RECT frame = InitialFrameRect(c.workArea);
    SCOPED_TRACE(testing::Message() << c.dpiX << " x " << c.dpiY << " in " << c.workArea.right << " x "
                                    << c.workArea.bottom);
    EXPECT_EQ(c.frame.left, frame.left);
    EXPECT_EQ(c.frame.top, frame.top);
    EXPECT_EQ(c.frame.right, frame.right);
    EXPECT_EQ(c.frame.bottom, frame.bottom);
  }
}

bool IsRegistered(const wchar_t* name, HINSTANCE instance) {
  WNDCLASSEXW info = {};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(instance, name, &info) != FALSE;
}

// OLE is off on this thread exactly when initialising it is the first time again.
bool OleIsOff() {
  HRESULT hr = OleInitialize(nullptr);
  if (SUCCEEDED(hr)) OleUninitialize();
  return hr == S_OK;
}

HRESULT WINAPI NoAwareness(int) { return S_OK; }
HMODULE WINAPI LoadAnything(LPCWSTR) { return reinterpret_cast<HMODULE>(0x1000); }
FARPROC WINAPI FindNothing(HMODULE, LPCSTR) {
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}
FARPROC WINAPI FindAwareness(HMODULE, LPCSTR) { return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(NoAwareness)); }
BOOL WINAPI FreeNothing(HMODULE) { return TRUE; }

// SHCore.DLL that loads but has no "SetProcessDpiAwareness".
const DpiLibraryLoader kShcoreWithoutEntry = {LoadAnything, FindNothing, FreeNothing};
// SHCore.DLL whose call succeeds without touching this process.
const DpiLibraryLoader kQuietShcore = {LoadAnything, FindAwareness, FreeNothing};

class FailedStartUp : public ::testing::Test {
 protected:
  void TearDown() override { SetDpiLibraryLoader(nullptr); }

  // Runs start-up and shutdown as wWinMain does, without the loop.
  HRESULT Run() {
    CVantraStudio* frame = nullptr;
    HRESULT hr = StartUp(Instance(), L"C:\\ignored.vtproj", SW_HIDE, &frame);
    if (frame) frame->Release();
    ShutDown(Instance());
    return hr;
  }
  void ExpectNothingLeft(const char* what) {
    EXPECT_FALSE(IsRegistered(L"VantraStudioCls", Instance())) << what;
    EXPECT_FALSE(IsRegistered(L"VantraProjectCls", Instance())) << what;
    EXPECT_FALSE(IsRegistered(L"SplitterCls", Instance())) << what;
    EXPECT_FALSE(IsRegistered(L"VantraStartPageCls", Instance())) << what;
    EXPECT_FALSE(IsRegistered(SCRIVEL_CLASS_NAME, GetModuleHandleW(L"Scrivel.dll"))) << what;
    EXPECT_EQ(S_FALSE, ScrivelUnregisterClass()) << what;  // nothing registered to take back
    EXPECT_TRUE(OleIsOff()) << what;
  }
};

TEST_F(FailedStartUp, MissingDpiEntryEndsStartUpBeforeAnything) {
  ASSERT_TRUE(OleIsOff());
  SetDpiLibraryLoader(&kShcoreWithoutEntry);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), Run());
  ExpectNothingLeft("SHCore without its entry");
}

TEST_F(FailedStartUp, AFailureAfterTheRegistrationsUndoesThemAndOle) {
  SetDpiLibraryLoader(&kQuietShcore);
  // The frame's class is taken already, so its registration fails after OLE, the splitter, the
  // editor and the project window have been set up.
  WNDCLASSEXW taken = {};
  taken.cbSize = sizeof(taken);
  taken.lpfnWndProc = DefWindowProcW;
  taken.hInstance = Instance();
  taken.lpszClassName = L"VantraStudioCls";
  ASSERT_NE(0, RegisterClassExW(&taken));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_CLASS_ALREADY_EXISTS), Run());
  ExpectNothingLeft("frame class taken");

  // This test program has no accelerator table: the frame's own initialisation fails, after
  // every class was registered and the frame object was made.
  HRESULT hr = Run();
  EXPECT_TRUE(hr == HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND) ||
              hr == HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND) ||
              hr == HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND))
      << std::hex << hr;
  ExpectNothingLeft("no accelerators");
}

}  // namespace
