// The readable names of resource.h against the numbers the program's resources and commands use.
// The resources are also checked by number, so a wrong name fails here at compile time.
#include "resource.h"

// Each group is one assertion, so a failure reports only the group's message, and the moved name
// must then be found among that group's terms.
static_assert(IDI_VANTRASTUDIO == 101 && IDR_MAINMENU == 102 && IDI_PROJECT == 103 &&
              IDI_PROJECT_SELECTED == 104 && IDI_FILE == 105 && IDI_TAB_CLOSE == 106 &&
              IDI_TAB_LIST == 107 && IDB_SPLITTER == 108 && IDR_CONTEXTMENU == 109 &&
              IDD_NEWPROJECT == 110 && IDR_ACCELERATORS == 112,
              "resource IDs");
// Only IDM_RECENT_FIRST and IDM_RECENT_REMOVE_FIRST are pinned here, ten apart at 40160 and 40170;
// no name between them is checked.
static_assert(IDM_EXIT == 40001 && IDM_NEW_PROJECT == 40003 && IDM_ADD_FILE == 40004 &&
              IDM_OPEN_PROJECT == 40005 && IDM_CLOSE_PROJECT == 40006 &&
              IDM_REMOVE_FILE == 40007 && IDM_SET_DEFAULT == 40008 && IDM_SAVE_FILE == 40009 &&
              IDM_NEW_FILE == 40010 && IDM_RUN_PARAMETERS == 40011 &&
              IDM_START_WITHOUT_DEBUGGING == 40012 && IDM_COMPILE == 40013 &&
              IDM_FIND_DEFINITION == 40014 && IDM_OPTIONS == 40015 && IDM_OPEN_EXAMPLE == 40150 &&
              IDM_RECENT_NONE == 40151 && IDM_RECENT_FIRST == 40160 && IDM_RECENT_REMOVE_FIRST == 40170,
              "command IDs");
// Control IDs run from 1001 to 1007 here; the run dialog controls continue from 1008 in the next
// group.
static_assert(IDC_STATUSBAR == 1001 && IDC_FILETREE == 1002 && IDC_TARGET_CONSOLE == 1003 &&
              IDC_TARGET_WINDOWED == 1004 && IDC_TARGET_WEB == 1005 && IDC_PROJECT_PATH == 1006 &&
              IDC_BROWSE == 1007,
              "control IDs");
// These two templates are the ones RunDialogsTest.cpp creates and inspects; IDC_INSTALLED_ENGINE
// is a control in both of them.
static_assert(IDD_RUNPARAMETERS == 111 && IDD_WEBPARAMETERS == 116 && IDC_INSTALLED_ENGINE == 1008 &&
                  IDC_RUN_ARGS == 1009 && IDC_START_DIR == 1010 && IDC_WEB_HOST == 1017 &&
                  IDC_COPY_WEB_PATH == 1018 && IDC_COPY_PATH == 1019,
              "run dialog IDs");
// The search dialog's controls start at 1050, clear of the run dialog controls, which end at 1019.
static_assert(IDM_COMPLETE_WORD == 40040 && IDM_GO_TO_DEFINITION == 40041 && IDM_FIND_REFERENCES == 40042 &&
                  IDM_FIND_IN_FILES == 40043 &&
                  IDD_FIND_IN_FILES == 121 && IDC_FIND_TEXT == 1050 && IDC_FIND_WHOLE_WORD == 1051 &&
                  IDC_FIND_MATCH_CASE == 1052,
              "completion and search command and dialog IDs");
