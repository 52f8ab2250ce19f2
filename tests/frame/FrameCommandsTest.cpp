// The frame's commands without a project, and closing the program or the session with a file
// that has changes not saved.
#include <string>
#include "FrameFixture.h"
#include "ProjectFixture.h"
#include "VantraProject.h"
#include "resource.h"

namespace {

class FrameCommandsTest : public FrameFixture {};

TEST_F(FrameCommandsTest, WithoutAProjectOnlyTheProjectCommandsAreEnabled) {
  const struct {
    DWORD command;
    DWORD flags;
    HRESULT exec;  // E_UNEXPECTED: not executed here (it would open a dialog or end the frame)
  } cases[] = {
      {IDM_EXIT, OLECMDF_SUPPORTED | OLECMDF_ENABLED, E_UNEXPECTED},
      {IDM_NEW_PROJECT, OLECMDF_SUPPORTED | OLECMDF_ENABLED, E_UNEXPECTED},
      {IDM_OPEN_PROJECT, OLECMDF_SUPPORTED | OLECMDF_ENABLED, E_UNEXPECTED},
      {IDM_CLOSE_PROJECT, OLECMDF_SUPPORTED, S_FALSE},
      {IDM_SAVE_FILE, OLECMDF_SUPPORTED, E_NOTIMPL},
      {IDM_RUN_PARAMETERS, OLECMDF_SUPPORTED, E_NOTIMPL},
      {IDM_START_WITHOUT_DEBUGGING, OLECMDF_SUPPORTED, E_NOTIMPL},
      {IDM_COMPILE, OLECMDF_SUPPORTED, E_NOTIMPL},
      {IDM_ADD_FILE, OLECMDF_SUPPORTED, E_NOTIMPL},
      {IDM_NEW_FILE, OLECMDF_SUPPORTED, E_NOTIMPL},
      {IDM_OPTIONS, OLECMDF_SUPPORTED, E_NOTIMPL},
      {IDM_REMOVE_FILE, OLECMDF_SUPPORTED, E_NOTIMPL},
      {IDM_SET_DEFAULT, OLECMDF_SUPPORTED, E_NOTIMPL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    OLECMD status = {c.command, 0xFFFF};
    EXPECT_EQ(S_OK, frame->QueryStatus(nullptr, 1, &status, nullptr));
    EXPECT_EQ(c.flags, status.cmdf);
    if (c.exec != E_UNEXPECTED) {
      EXPECT_EQ(c.exec, frame->Exec(nullptr, c.command, 0, nullptr, nullptr));
    }
  }
  EXPECT_TRUE(IsWindow(Frame()));

  // The menus show the same: every item of "&Project" and the two file commands are greyed.
  HMENU bar = GetMenu(Frame());
  HMENU file = GetSubMenu(bar, 0), edit = GetSubMenu(bar, 1), projectMenu = GetSubMenu(bar, 2);
  SendMessageW(Frame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE));
  SendMessageW(Frame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), MAKELPARAM(1, FALSE));
  SendMessageW(Frame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(projectMenu), MAKELPARAM(2, FALSE));
  for (UINT item : {IDM_CLOSE_PROJECT, IDM_SAVE_FILE})
    EXPECT_TRUE(GetMenuState(file, item, MF_BYCOMMAND) & MF_GRAYED) << item;
  for (UINT item : {IDM_NEW_PROJECT, IDM_OPEN_PROJECT, IDM_EXIT})
    EXPECT_FALSE(GetMenuState(file, item, MF_BYCOMMAND) & MF_GRAYED) << item;
  for (UINT item : {IDM_RUN_PARAMETERS, IDM_START_WITHOUT_DEBUGGING, IDM_COMPILE, IDM_ADD_FILE, IDM_NEW_FILE})
    EXPECT_TRUE(GetMenuState(projectMenu, item, MF_BYCOMMAND) & MF_GRAYED) << item;
  EXPECT_TRUE(GetMenuState(edit, IDM_COMPLETE_WORD, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(FrameCommandsTest, CancellingTheSaveQuestionKeepsTheWindowAndTheProject) {
  OpenProjectWithModifiedFile();
  {
    DialogAnswer cancel(L"Save Changes?", IDCANCEL);
    EXPECT_EQ(E_ABORT, frame->Exec(nullptr, IDM_EXIT, 0, nullptr, nullptr)) << "Exit from the menu";
    EXPECT_TRUE(cancel.Answered());
  }
  EXPECT_TRUE(IsWindow(Frame()));
  ASSERT_NE(nullptr, frame->Project());
  EXPECT_EQ(1, frame->Project()->TabStrip()->Count());
  {
    DialogAnswer cancel(L"Save Changes?", IDCANCEL);
    EXPECT_EQ(0, SendMessageW(Frame(), WM_CLOSE, 0, 0));
    EXPECT_TRUE(cancel.Answered());
  }
  EXPECT_TRUE(IsWindow(Frame()));
  ASSERT_NE(nullptr, frame->Project());
  EXPECT_EQ(1, frame->Project()->TabStrip()->Count());
  EXPECT_EQ("\xEF\xBB\xBF" "alpha", ReadBytes(L"a.vantra"));
  // Answering No lets the close go on: the window is gone and nothing was written.
  {
    DialogAnswer no(L"Save Changes?", IDNO);
    SendMessageW(Frame(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(no.Answered());
  }
  EXPECT_EQ(nullptr, frame->Window());
  EXPECT_EQ("\xEF\xBB\xBF" "alpha", ReadBytes(L"a.vantra"));
}

TEST_F(FrameCommandsTest, TheEndOfTheSessionAsksAboutUnsavedFiles) {
  OpenProjectWithModifiedFile();
  // Cancel refuses the log-off and changes nothing.
  {
    DialogAnswer cancel(L"Save Changes?", IDCANCEL);
    EXPECT_EQ(FALSE, SendMessageW(Frame(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    EXPECT_TRUE(cancel.Answered());
    EXPECT_EQ(L"Would you like to save changes to .\\a.vantra?", cancel.Message());
  }
  ASSERT_NE(nullptr, frame->Project());
  EXPECT_EQ("\xEF\xBB\xBF" "alpha", ReadBytes(L"a.vantra"));
  // A session that another program cancels leaves everything open.
  SendMessageW(Frame(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_TRUE(IsWindow(Frame()));
  ASSERT_NE(nullptr, frame->Project());
  // Yes saves and agrees; the file's tab stays open until the session really ends.
  {
    DialogAnswer yes(L"Save Changes?", IDYES);
    EXPECT_EQ(TRUE, SendMessageW(Frame(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    EXPECT_TRUE(yes.Answered());
  }
  EXPECT_EQ("\xEF\xBB\xBF" "1alpha", ReadBytes(L"a.vantra"));
  ASSERT_NE(nullptr, frame->Project());
  EXPECT_EQ(1, frame->Project()->TabStrip()->Count());
  // The session ends: no second question, and the window goes, storing its tree width.
  {
    DialogAnswer none(L"Save Changes?", IDYES);
    SendMessageW(Frame(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_FALSE(none.Answered());
  }
  EXPECT_EQ(nullptr, frame->Window());
  EXPECT_EQ(nullptr, frame->Project());
  DWORD width = 0, size = sizeof(width);
  EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Software\\Korrel\\VantraStudio", L"TreeWidth",
                                        RRF_RT_REG_DWORD, nullptr, &width, &size));
}

TEST_F(FrameCommandsTest, AnsweringNoAtTheEndOfTheSessionWritesNothing) {
  OpenProjectWithModifiedFile();
  {
    DialogAnswer no(L"Save Changes?", IDNO);
    EXPECT_EQ(TRUE, SendMessageW(Frame(), WM_QUERYENDSESSION, 0, 0));
    EXPECT_TRUE(no.Answered());
  }
  {
    DialogAnswer none(L"Save Changes?", IDYES);
    SendMessageW(Frame(), WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(none.Answered());
  }
  EXPECT_EQ(nullptr, frame->Window());
  EXPECT_EQ("\xEF\xBB\xBF" "alpha", ReadBytes(L"a.vantra"));
}

}  // namespace
