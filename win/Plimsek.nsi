; Plimsek-setup.exe: puts Plimsek.exe with its drawing and help document into
; Program Files, a Start-menu entry beside the other programs, and Plimsek.scr
; into the system folder, where the Screen Saver settings list every screen
; saver; its uninstaller takes all of it away again. "/S" runs either silently.
;
; makensis runs it from win/CMakeLists.txt, with
;   RUN_DIR   the folder of the built programs and their data files
;   OUTFILE   where the installer is written
;   VERSION   the project's version, major.minor.patch
;   ICON      the program's icon

Unicode true
; A 64-bit installer for the 64-bit programs: Program Files, the system folder
; and the registry are the native ones, with no redirection to undo.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Plimsek"
; The installed folder, where the screen saver finds the default drawing.
!define INSTALL_KEY "Software\Velmar\Plimsek"

Name "Plimsek"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Plimsek"
InstallDirRegKey HKLM "${INSTALL_KEY}" "InstallDir"
; Program Files and the system folder are the administrators'.
RequestExecutionLevel admin

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Plimsek"
VIAddVersionKey "CompanyName" "Velmar"
VIAddVersionKey "FileDescription" "Plimsek setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright 2026 Velmar"

!include MUI2.nsh
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; "Run Plimsek" starts it as the user who ran the setup (PlimsekRunAsUser).
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION PlimsekRunAsUser
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

;;; The Finish page's "Run Plimsek". The setup runs elevated, perhaps under an
; administrator's name given over the user's shoulder; started by it, Plimsek
; would read and write that administrator's drawing setting. Explorer runs
; as the user who is signed in, so what it starts runs as that user.
Function PlimsekRunAsUser
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\Plimsek.exe"'
FunctionEnd
;;; (end of the Finish page's run)

;;; A running Plimsek: its files cannot be replaced or removed while it runs.
; Found by its windows (the program's and the full-screen saver's, by class)
; and by its files, which Windows keeps from being opened for writing while
; a program runs from them (any session's, the saver's settings and preview
; included). Asked to close it; a silent run fails with exit code 2 instead,
; before anything is changed.
!macro PLIMSEK_WHILE_RUNNING UN
Function ${UN}PlimsekWhileRunning
    Push $0
    Push $1
  check:
    FindWindow $0 "TfrmGL"
    StrCmp $0 0 0 running
    FindWindow $0 "PlimsekSaver"
    StrCmp $0 0 0 running
    StrCpy $1 "$INSTDIR\Plimsek.exe"
    Call ${UN}PlimsekInUse
    StrCmp $0 1 running
    StrCpy $1 "$SYSDIR\Plimsek.scr"
    Call ${UN}PlimsekInUse
    StrCmp $0 1 running
    Pop $1
    Pop $0
    Return
  running:
    IfSilent 0 ask
    SetErrorLevel 2
    Quit
  ask:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Plimsek is running. Close it (and its screen saver), then choose Retry." \
        /SD IDCANCEL IDRETRY check
    SetErrorLevel 2
    Quit
FunctionEnd

; $0 := 1 when the file $1 is there and cannot be opened for writing.
Function ${UN}PlimsekInUse
    StrCpy $0 0
    IfFileExists "$1" 0 done
    ClearErrors
    FileOpen $0 "$1" a
    IfErrors in_use
    FileClose $0
    StrCpy $0 0
    Goto done
  in_use:
    StrCpy $0 1
  done:
FunctionEnd
!macroend
!insertmacro PLIMSEK_WHILE_RUNNING ""
!insertmacro PLIMSEK_WHILE_RUNNING "un."
;;; (end of the running Plimsek)

Section "Plimsek"
    Call PlimsekWhileRunning ; first, so that a running Plimsek leaves everything as it was
    ; The Start menu of every user, as the files are everyone's.
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${RUN_DIR}/Plimsek.exe"
    File "${RUN_DIR}/1.dxf"
    File "${RUN_DIR}/vudezuvuzev.rtf"
    SetOutPath "$SYSDIR"
    File "${RUN_DIR}/Plimsek.scr"
    ; The shortcut starts the program in its own folder.
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\Plimsek.lnk" "$INSTDIR\Plimsek.exe"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    WriteRegStr HKLM "${INSTALL_KEY}" "InstallDir" "$INSTDIR"
    ; Add/Remove Programs (Apps & features).
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Plimsek"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Velmar"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Plimsek.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    SectionGetSize 0 $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    Call un.PlimsekWhileRunning ; first, so that a running Plimsek leaves everything as it was
    SetShellVarContext all
    Delete "$SMPROGRAMS\Plimsek.lnk"
    Delete "$SYSDIR\Plimsek.scr"
    Delete "$INSTDIR\Plimsek.exe"
    Delete "$INSTDIR\1.dxf"
    Delete "$INSTDIR\vudezuvuzev.rtf"
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when empty: drawings a user has put there stay, and so does their folder.
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${INSTALL_KEY}"
    DeleteRegKey /ifempty HKLM "Software\Velmar"
SectionEnd
