// Numeric IDs of VantraStudio's resources, menu commands and control IDs.
// Included by VantraStudio.rc as well as by C++ code, so it holds #define lines only.
#ifndef VANTRASTUDIO_RESOURCE_H
#define VANTRASTUDIO_RESOURCE_H

// Icons
#define IDI_VANTRASTUDIO         101  // application icon, the frame window class's icon
#define IDI_PROJECT              103  // project root item of the file tree
#define IDI_PROJECT_SELECTED     104  // project root item while selected
#define IDI_FILE                 105  // file item of the file tree
#define IDI_TAB_CLOSE            106  // tab strip's close button
#define IDI_TAB_LIST             107  // tab strip's list button

// Menus, accelerators, dialogs and bitmaps
#define IDR_MAINMENU             102  // menu bar: "&File", "&Project", "&Search", "&View"
#define IDB_SPLITTER             108  // 3 x 3 pattern of the splitter bar
#define IDR_CONTEXTMENU          109  // popup "&Context" of a file item in the tree
#define IDD_NEWPROJECT           110  // "Create New Project"
#define IDR_ACCELERATORS         112  // Ctrl+S, Ctrl+F5, Ctrl+Shift+N, Ctrl+Shift+O, F8, F9, Ctrl+Space, F12, Shift+F12, Ctrl+Shift+F, the debugger's keys
#define IDR_STARTER_SCRIPT       115  // "TEXT": the web-service starter script

// Commands
#define IDM_EXIT                 40001
#define IDM_NEW_PROJECT          40003
#define IDM_ADD_FILE             40004
#define IDM_OPEN_PROJECT         40005
#define IDM_CLOSE_PROJECT        40006
#define IDM_REMOVE_FILE          40007
#define IDM_SET_DEFAULT          40008
#define IDM_SAVE_FILE            40009
#define IDM_NEW_FILE             40010
#define IDM_RUN_PARAMETERS       40011
#define IDM_START_WITHOUT_DEBUGGING 40012
#define IDM_COMPILE              40013
#define IDM_FIND_DEFINITION      40014  // added to the editor's context menu at run time
#define IDM_OPTIONS              40015
#define IDM_OPEN_EXAMPLE         40150  // copies the example programs into a folder and opens them
#define IDM_RECENT_NONE          40151  // the greyed stand-in of an empty "Recent Projects" menu
#define IDM_RECENT_FIRST         40160  // 40160..40169: the recent projects, newest first
#define IDM_RECENT_REMOVE_FIRST  40170  // 40170..40179: takes that entry off the recent list
#define IDM_SHOW_PROBLEMS        40016
#define IDM_NEXT_PROBLEM         40017
#define IDM_TOGGLE_BREAKPOINT    40018
// The debugger's commands (Project menu): F5, Continue, F10, F11, Shift+F11, Pause, Shift+F5.
#define IDM_START_DEBUGGING      40030
#define IDM_CONTINUE             40031
#define IDM_STEP_OVER            40032
#define IDM_STEP_INTO            40033
#define IDM_STEP_OUT             40034
#define IDM_PAUSE                40035
#define IDM_STOP_DEBUGGING       40036
#define IDM_COMPLETE_WORD        40040  // Ctrl+Space: the completion list
#define IDM_GO_TO_DEFINITION     40041  // F12: the definition of the name at the caret
#define IDM_FIND_REFERENCES      40042  // Shift+F12: the "References" tab
#define IDM_FIND_IN_FILES        40043  // Ctrl+Shift+F: the "Find in Files" dialog, then "Find Results"

// Child windows of the main frame
#define IDC_STATUSBAR            1001
#define IDC_FILETREE             1002
#define IDC_START_PAGE           1040  // shown in place of the project window while none is open

// Dialog 110 "Create New Project"
#define IDC_TARGET_CONSOLE       1003  // "vrx"
#define IDC_TARGET_WINDOWED      1004  // "wvrx"
#define IDC_TARGET_WEB           1005  // "web"
#define IDC_PROJECT_PATH         1006
#define IDC_BROWSE               1007

// Compile to executable and go to definition (CompileDialogs.rc)
#define IDD_PROJECT_COMPILER     113  // "Compile to Executable"
#define IDD_GOTO_DEFINITION      114  // "Go to Definition"
#define IDC_ICON_PREVIEW         1011
#define IDC_EMBEDDED_ARGS        1012
#define IDC_TEMPLATE_PATH        1013
#define IDC_SELECT_ICON          1014
#define IDC_CLEAR_ICON           1015
#define IDC_DEFINITION_LIST      1016
#define IDD_FIND_IN_FILES        121  // "Find in Files"
#define IDC_FIND_TEXT            1050
#define IDC_FIND_WHOLE_WORD      1051  // check box
#define IDC_FIND_MATCH_CASE      1052  // check box

// Dialogs 111 "Run Parameters" and 116 "Web Service Parameters" (RunDialogs.rc)
#define IDD_RUNPARAMETERS        111
#define IDD_WEBPARAMETERS        116
#define IDC_INSTALLED_ENGINE     1008  // both dialogs, read-only
#define IDC_RUN_ARGS             1009  // "args"
#define IDC_START_DIR            1010  // "startDir"
#define IDC_WEB_HOST             1017  // "webHost"
#define IDC_COPY_WEB_PATH        1018  // check box: "copyWebPath"
#define IDC_COPY_PATH            1019  // "copyPath"

// Dialog 117 "Run Web Service"
#define IDD_RUNWEBSERVICE        117
#define IDC_WEB_VERB             1020
#define IDC_WEB_REFERRER         1021
#define IDC_WEB_USERNAME         1022
#define IDC_WEB_PASSWORD         1023
#define IDC_WEB_HEADER_VALUE     1024
#define IDC_WEB_HEADER_NAME      1025
#define IDC_WEB_CONTENT_TYPE     1026
#define IDC_WEB_QUERY            1027
#define IDC_WEB_COOKIES          1028
#define IDC_WEB_BODY             1029
#define IDC_WEB_RESPONSE         1030
#define IDC_WEB_STATUS           1031
#define IDC_WEB_AGENT            1032
#define IDC_WEB_ALLOW_UNKNOWN_CA 1033  // check box: accept an unknown certificate authority

#endif
