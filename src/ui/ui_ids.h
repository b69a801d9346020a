#pragma once
// Resource numbers of the folder list window, settings dialog and menus (600-799).

// TessvaleMain, the folder list window.
#define IDD_TESSVALEMAIN 600
#define IDR_TESSVALEMAIN_MENU 601
#define IDC_MAIN_LABEL1 610
#define IDC_MAIN_LIST1 611
#define IDC_MAIN_COMMAND1 612
#define IDC_MAIN_COMMAND2 613
#define IDC_MAIN_COMMAND3 614
#define IDC_MAIN_COMMAND4 615
#define IDC_MAIN_COMMAND5 616

// Its menu items, named after the menu objects.
#define IDM_mnu_File_Exit 700
#define IDM_mnu_Folder_Add 710
#define IDM_mnu_Folder_Remove 711
#define IDM_mnu_Options_Settings 720
#define IDM_mnu_Help_Contents 730
#define IDM_mnu_Help_SendFeedback 731
#define IDM_mnuHelp_Products 732
#define IDM_mnu_Help_KivoWebPage 733
#define IDM_mnu_Help_FreeStuff 734
#define IDM_mnu_Help_OnTheWeb_ProgrammersCorner 735
#define IDM_mnu_Help_About 736

// Settings, the modal settings dialog. OK and Cancel carry the dialog manager's own ids, so
// Enter and Esc reach them from every control.
#define IDD_SETTINGS 650
#define IDC_SETTINGS_LABEL1 660
#define IDC_SETTINGS_TEXT1 661
#define IDC_SETTINGS_COMMAND1 IDOK
#define IDC_SETTINGS_COMMAND2 IDCANCEL
#define IDC_SETTINGS_COMMAND3 662
#define IDC_SETTINGS_FRAME1 663
#define IDC_SETTINGS_OPTION1_1 664  // Option1(1) to (3) keep consecutive numbers
#define IDC_SETTINGS_OPTION1_2 665
#define IDC_SETTINGS_OPTION1_3 666
#define IDC_SETTINGS_TEXT2 667
#define IDC_SETTINGS_LABEL3 668
// Added to the settings dialog: how long older versions are kept, and the Leave out button.
#define IDC_SETTINGS_LABEL4 670
#define IDC_SETTINGS_COMBO1 671
#define IDC_SETTINGS_COMMAND4 672
// When the chosen mode backs up, in words.
#define IDC_SETTINGS_MODEWORDS 673
// Added too: warn when nothing was backed up for N days.
#define IDC_SETTINGS_LABEL5 674
#define IDC_SETTINGS_TEXT3 675
#define IDC_SETTINGS_LABEL6 676
// And the rolling check of the backup's copies after each pass.
#define IDC_SETTINGS_CHECK1 677

// Leave out, the modal dialog of what passes leave out.
#define IDD_LEAVEOUT 680
#define IDC_LEAVEOUT_LABEL1 681
#define IDC_LEAVEOUT_LIST 682
#define IDC_LEAVEOUT_PATTERN 683
#define IDC_LEAVEOUT_ADD 684
#define IDC_LEAVEOUT_REMOVE 685
#define IDC_LEAVEOUT_DEFAULTS 686
#define IDC_LEAVEOUT_HELP 687
#define IDC_LEAVEOUT_SYSTEM 688
#define IDC_LEAVEOUT_HIDDEN 689

// Added to the folder list window: Back up now, and the line that tells the state of the settings.
#define IDC_MAIN_BACKUPNOW 617
#define IDC_MAIN_STATUS 618

// The folder list window's "Restore files..." menu item.
#define IDM_mnu_File_Restore 701

// The Restore window (750-799).
#define IDD_RESTORE 750
#define IDC_RESTORE_FINDLABEL 760
#define IDC_RESTORE_FIND 761
#define IDC_RESTORE_FINDBUTTON IDOK  // Enter in the search box finds
#define IDC_RESTORE_PLACE 762
#define IDC_RESTORE_UP 763
#define IDC_RESTORE_ITEMS 764
#define IDC_RESTORE_VERSIONSLABEL 765
#define IDC_RESTORE_VERSIONS 766
#define IDC_RESTORE_RESTORE 767
#define IDC_RESTORE_RESTORETO 768
#define IDC_RESTORE_ASOFLABEL 769
#define IDC_RESTORE_WHEN 770
#define IDC_RESTORE_ASOF 771
#define IDC_RESTORE_STATUS 772
#define IDC_RESTORE_PROGRESS 773
#define IDC_RESTORE_CANCEL 774
#define IDC_RESTORE_CLOSE IDCANCEL  // Esc closes
#define IDC_RESTORE_RETRY 775
#define IDC_RESTORE_OPEN 776
#define IDC_RESTORE_TIMES 777
#define IDC_RESTORE_PREVIOUS 778
#define IDC_RESTORE_NEXT 779

// Asked before a restore replaces a file the backup does not hold.
#define IDD_RESTORE_CONFLICT 751
#define IDC_CONFLICT_TEXT 752
#define IDC_CONFLICT_REPLACE 753
#define IDC_CONFLICT_KEEPBOTH 754
#define IDC_CONFLICT_SKIP 755
#define IDC_CONFLICT_FORALL 756

// The folder list window's "Backup history..." menu item.
#define IDM_mnu_File_History 702

// The Backup history window (780-789).
#define IDD_HISTORY 780
#define IDC_HISTORY_STATE 781
#define IDC_HISTORY_LISTLABEL 782
#define IDC_HISTORY_LIST 783
#define IDC_HISTORY_DETAILSLABEL 784
#define IDC_HISTORY_DETAILS 785
#define IDC_HISTORY_OPENLOG 786
#define IDC_HISTORY_CLOSE IDCANCEL  // Esc closes

// The folder list window's "Verify backup..." menu item, and the verify dialog (790-799).
#define IDM_mnu_File_Verify 703
#define IDD_VERIFY 790
#define IDC_VERIFY_TEXT 791
#define IDC_VERIFY_COMPARE 792
#define IDC_VERIFY_COMPAREHELP 793
