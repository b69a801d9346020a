#pragma once
// Resource numbers of the tray monitor (400-499).
#define IDD_BACKUPTIMER 400
#define IDC_TRAY_PICTURE1 401
#define IDC_TRAY_LABEL1 402
#define IDC_TRAY_COMMAND1 403
#define IDC_TRAY_COMMAND2 404
#define IDC_TRAY_COMMAND3 405
#define IDC_TRAY_COMMAND4 406
#define IDC_TRAY_COMMAND5 407

#define IDM_POPUPMNU 420
#define IDM_POPUP_RESTORE 421
#define IDM_POPUP_CONFIGURE 422
#define IDM_POPUP_BACKUPNOW 423
#define IDM_POPUP_PAUSERESUME 424
#define IDM_POPUP_EXIT 425
// "Restore files...": in the pop-up menu and the window's system menu, whose ids are multiples
// of 16.
#define IDM_POPUP_RESTOREFILES 432
#define IDM_POPUP_SHOWLOG 433
#define IDM_POPUP_VERIFY 434
// "Backup history...": in both menus too.
#define IDM_POPUP_HISTORY 448
