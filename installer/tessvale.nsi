; Tessvale's per-user installer and uninstaller: no administrator rights, everything under the
; user's own folders and HKEY_CURRENT_USER.
;
; makensis -DVERSION=1.0.0.24 -DEXE=<Tessvale.exe> -DICON=<tessvale.ico> -DOUTFILE=<setup.exe>
; /S installs or uninstalls silently; a silent uninstall keeps the settings.

Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION | EXE | ICON | OUTFILE
  !error "Define VERSION, EXE, ICON and OUTFILE"
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Tessvale"
!define COMPANY "Marrowick"
!define EXE_NAME "Tessvale.exe"
!define UNINSTALLER "Uninstall.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define VERB_KEY "Software\Classes\Folder\shell\${PRODUCT}"
!define RESTORE_VERB_KEY "Software\Classes\Folder\shell\${PRODUCT}Restore"
!define SETTINGS_KEY "Software\${COMPANY}\${PRODUCT}"
; Names the running tray monitor answers to (the program's instance names).
!define MONITOR_MUTEX "Local\Tessvale.Monitor"
!define EXIT_MESSAGE "Tessvale.Exit"
!define /ifndef SYNCHRONIZE 0x00100000

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
UninstallCaption "${PRODUCT} ${VERSION} Uninstall"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${COMPANY}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 ${COMPANY}. All rights reserved."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE_NAME}"
!define MUI_FINISHPAGE_RUN_TEXT "Open the list of folders to back up"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var MonitorWasRunning

; Asks a running tray monitor to end and waits until its mutex is gone. Sets $0 to 1 when one
; was running and has ended, 0 when none ran; aborts when it does not end (the user may retry).
!macro END_MONITOR un
Function ${un}EndMonitor
  StrCpy $0 0
  System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${MONITOR_MUTEX}") p.r1'
  ${If} $1 P= 0
    Return
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p r1)'
  DetailPrint "Ending the running ${PRODUCT} monitor"
  ${Do}
    System::Call 'user32::RegisterWindowMessageW(w "${EXIT_MESSAGE}") i.r2'
    System::Call 'user32::PostMessageW(p ${HWND_BROADCAST}, i r2, p 0, p 0)'
    ; A pass in progress stops at its next file; give it up to 20 seconds.
    StrCpy $3 0
    ${Do}
      Sleep 250
      System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${MONITOR_MUTEX}") p.r1'
      ${If} $1 P= 0
        StrCpy $0 1
        Return
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r1)'
      IntOp $3 $3 + 1
    ${LoopUntil} $3 >= 80
    ${If} ${Silent}
      DetailPrint "${PRODUCT} is still running: nothing was changed"
      SetErrorLevel 2
      Abort
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} is still running. End it from its icon in the notification area (Exit), then click Retry." \
      IDRETRY retry
    SetErrorLevel 2
    Abort
    retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro END_MONITOR ""
!insertmacro END_MONITOR "un."

; Deletes a file the program may hold open (a folder list window has no mutex); aborts, before
; anything else is removed or replaced, when it cannot.
!macro DELETE_IN_USE un
Function ${un}DeleteInUse
  Exch $R0
  ${Do}
    ClearErrors
    Delete "$R0"
    ${IfNot} ${FileExists} "$R0"
      ${Break}
    ${EndIf}
    ${If} ${Silent}
      DetailPrint "$R0 is in use: nothing was changed"
      SetErrorLevel 2
      Abort
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} is open. Close its windows, then click Retry." IDRETRY retry
    SetErrorLevel 2
    Abort
    retry:
  ${Loop}
  Pop $R0
FunctionEnd
!macroend
!insertmacro DELETE_IN_USE ""
!insertmacro DELETE_IN_USE "un."

; Sets $0 to 1 when the command in $1 starts this installation's executable, quoted or not.
!macro POINTS_HERE un
Function ${un}PointsHere
  StrCpy $0 0
  StrLen $2 '"$INSTDIR\${EXE_NAME}"'
  StrCpy $3 $1 $2
  ${If} $3 == '"$INSTDIR\${EXE_NAME}"'
    StrCpy $0 1
  ${EndIf}
  StrLen $2 '$INSTDIR\${EXE_NAME}'
  StrCpy $3 $1 $2
  ${If} $3 == '$INSTDIR\${EXE_NAME}'
    StrCpy $0 1
  ${EndIf}
FunctionEnd
!macroend
!insertmacro POINTS_HERE "un."

Function .onInit
  SetShellVarContext current
FunctionEnd

Section "Tessvale"
  SetShellVarContext current
  Call EndMonitor
  StrCpy $MonitorWasRunning $0
  Push "$INSTDIR\${EXE_NAME}"
  Call DeleteInUse

  SetOutPath "$INSTDIR"
  ClearErrors
  File "/oname=${EXE_NAME}" "${EXE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE_NAME}" "" "$INSTDIR\${EXE_NAME}" 0
  ${If} ${Errors}
    DetailPrint "Could not write the program's files into $INSTDIR"
    SetErrorLevel 2
    Abort
  ${EndIf}

  ClearErrors
  WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\${EXE_NAME}" /b'
  WriteRegStr HKCU "${VERB_KEY}" "" "&Add to list of folders to backup"
  WriteRegStr HKCU "${VERB_KEY}\command" "" '"$INSTDIR\${EXE_NAME}" /a:%1'

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" '"$INSTDIR\${EXE_NAME}",0'
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${If} ${Errors}
    DetailPrint "Could not write ${PRODUCT}'s registry entries"
    SetErrorLevel 2
    Abort
  ${EndIf}

  ; An upgrade puts back the monitor it ended.
  ${If} $MonitorWasRunning == 1
    Exec '"$INSTDIR\${EXE_NAME}" /b'
  ${EndIf}
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.EndMonitor
  ; The executable goes first: if a window of the program holds it, nothing else is touched.
  Push "$INSTDIR\${EXE_NAME}"
  Call un.DeleteInUse

  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${VERB_KEY}"
  DeleteRegKey HKCU "${RESTORE_VERB_KEY}"
  ; The program writes the machine-wide entries itself where the user may. Another copy of the
  ; program (another user's, another folder) may own them: only this installation's go.
  ReadRegStr $1 HKLM "${RUN_KEY}" "${PRODUCT}"
  Call un.PointsHere
  ${If} $0 == 1
    DeleteRegValue HKLM "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
  ReadRegStr $1 HKLM "${VERB_KEY}\command" ""
  Call un.PointsHere
  ${If} $0 == 1
    DeleteRegKey HKLM "${VERB_KEY}"
  ${EndIf}
  ReadRegStr $1 HKLM "${RESTORE_VERB_KEY}\command" ""
  Call un.PointsHere
  ${If} $0 == 1
    DeleteRegKey HKLM "${RESTORE_VERB_KEY}"
  ${EndIf}

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"

  ; The user's settings and log stay unless the user asks; a silent uninstall keeps them.
  ${IfNot} ${Silent}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "Also delete your ${PRODUCT} settings (the list of folders, the backup folder and the mode) and its log?$\r$\n$\r$\nYour backup copies are not deleted either way." \
      IDNO keep
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKCU "Software\${COMPANY}"
    RMDir /r "$LOCALAPPDATA\${COMPANY}\${PRODUCT}"
    RMDir "$LOCALAPPDATA\${COMPANY}"
  keep:
  ${EndIf}

  DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
