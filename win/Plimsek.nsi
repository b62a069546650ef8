; Plimsek-setup.exe: puts Plimsek.exe with its drawing and help document into
; Program Files, a Start-menu entry beside the other programs, and Plimsek.scr
; into the system folder, where the Screen Saver settings list every screen
; saver; its uninstaller takes all of it away again. "/S" runs either silently.
; It carries both builds: the 64-bit programs for 64-bit Windows, the 32-bit
; ones for 32-bit Windows.
;
; makensis runs it from win/CMakeLists.txt, with
;   RUN_DIR_64   the folder of the 64-bit programs and their data files, with
;                plimsek-show.exe (Open with's helper) among them
;   RUN_DIR_32   the same of the 32-bit build
;   TOOLS_DIR_64 the folder of the 64-bit plimsek-convert.exe
;   TOOLS_DIR_32 the same of the 32-bit build
;   OUTFILE   where the installer is written
;   VERSION   the project's version, major.minor.patch
;   ICON      the program's icon

Unicode true
; A 32-bit installer, as only that runs on 32-bit Windows too. On 64-bit
; Windows it writes the 64-bit programs' places, not those Windows gives a
; 32-bit program instead: the 64-bit registry view throughout (set in
; .onInit and un.onInit) and the real System32 for the screen saver.
Target x86-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Plimsek"
; The installed folder, where the screen saver finds the default drawing.
!define INSTALL_KEY "Software\Velmar\Plimsek"
; Open with -> Plimsek for DXF drawings, for every user: a ProgID of our own,
; offered in .dxf's Open with list, never made the type's default.
!define PROGID_KEY "Software\Classes\Plimsek.Drawing"
!define DXF_OPEN_WITH_KEY "Software\Classes\.dxf\OpenWithProgids"
!define SHOW_APP_KEY "Software\Classes\Applications\plimsek-show.exe"
; SHChangeNotify's SHCNE_ASSOCCHANGED: Explorer reads the associations again.
!define SHCNE_ASSOCCHANGED 0x08000000

Name "Plimsek"
OutFile "${OUTFILE}"
; The folder, Program Files or the one an earlier install recorded, is chosen
; in .onInit: InstallDirRegKey would read the 32-bit registry view.
; Program Files and the system folder are the administrators'.
RequestExecutionLevel admin

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Plimsek"
VIAddVersionKey "CompanyName" "Velmar"
VIAddVersionKey "FileDescription" "Plimsek setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright 2026 Velmar"

!include x64.nsh
!include FileFunc.nsh

; The 64-bit view on 64-bit Windows, where the 64-bit programs read their keys.
!macro NativeRegistryView
    ${If} ${RunningX64}
        SetRegView 64
    ${EndIf}
!macroend

; The system folder of this Windows' own programs: on 64-bit Windows $SYSDIR
; is redirected to SysWOW64 for a 32-bit installer unless that is turned off,
; which only the few lines that need it do.
!macro NativeSystemFolder
    ${If} ${RunningX64}
        ${DisableX64FSRedirection}
    ${EndIf}
!macroend
!macro RedirectedSystemFolder
    ${If} ${RunningX64}
        ${EnableX64FSRedirection}
    ${EndIf}
!macroend

Function .onInit
    !insertmacro NativeRegistryView
    ; /D= on the command line comes first, then the folder of an earlier install.
    ${If} $INSTDIR == ""
        ReadRegStr $INSTDIR HKLM "${INSTALL_KEY}" "InstallDir"
    ${EndIf}
    ${If} $INSTDIR == ""
        ${If} ${RunningX64}
            StrCpy $INSTDIR "$PROGRAMFILES64\Plimsek"
        ${Else}
            StrCpy $INSTDIR "$PROGRAMFILES\Plimsek"
        ${EndIf}
    ${EndIf}
FunctionEnd

Function un.onInit
    !insertmacro NativeRegistryView
FunctionEnd

; One build's files, from its folders RUN_DIR and TOOLS_DIR. Open with's
; plimsek-show.exe converts the drawing, and the converter's own command line
; comes beside it.
!macro PlimsekFiles RUN_DIR TOOLS_DIR
    SetOutPath "$INSTDIR"
    File "${RUN_DIR}/Plimsek.exe"
    File "${RUN_DIR}/1.dxf"
    File "${RUN_DIR}/vudezuvuzev.rtf"
    File "${RUN_DIR}/plimsek-show.exe"
    File "${TOOLS_DIR}/plimsek-convert.exe"
    !insertmacro NativeSystemFolder
    SetOutPath "$SYSDIR"
    File "${RUN_DIR}/Plimsek.scr"
    !insertmacro RedirectedSystemFolder
!macroend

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
    FindWindow $0 "Velmar.Plimsek.TfrmGL" ; win/MainWindowClass.h
    StrCmp $0 0 0 running
    FindWindow $0 "PlimsekSaver"
    StrCmp $0 0 0 running
    StrCpy $1 "$INSTDIR\Plimsek.exe"
    Call ${UN}PlimsekInUse
    StrCmp $0 1 running
    StrCpy $1 "$SYSDIR\Plimsek.scr"
    !insertmacro NativeSystemFolder
    Call ${UN}PlimsekInUse
    !insertmacro RedirectedSystemFolder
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
    ${If} ${RunningX64}
        !insertmacro PlimsekFiles "${RUN_DIR_64}" "${TOOLS_DIR_64}"
    ${Else}
        !insertmacro PlimsekFiles "${RUN_DIR_32}" "${TOOLS_DIR_32}"
    ${EndIf}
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

    ; Open with -> Plimsek, beside .dxf's other programs, never instead of them.
    WriteRegStr HKLM "${PROGID_KEY}" "" "DXF drawing"
    WriteRegStr HKLM "${PROGID_KEY}\DefaultIcon" "" "$INSTDIR\Plimsek.exe,0"
    WriteRegStr HKLM "${PROGID_KEY}\shell\open\command" "" '"$INSTDIR\plimsek-show.exe" "%1"'
    WriteRegStr HKLM "${DXF_OPEN_WITH_KEY}" "Plimsek.Drawing" ""
    WriteRegStr HKLM "${SHOW_APP_KEY}" "FriendlyAppName" "Plimsek"
    WriteRegStr HKLM "${SHOW_APP_KEY}\SupportedTypes" ".dxf" ""
    WriteRegStr HKLM "${SHOW_APP_KEY}\shell\open\command" "" '"$INSTDIR\plimsek-show.exe" "%1"'
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'

    ; What was installed, in KiB: the section's own size counts both builds (as
    ; the directory page's space required does, an upper bound).
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    !insertmacro NativeSystemFolder
    ${GetSize} "$SYSDIR" "/M=Plimsek.scr /S=0K /G=0" $1 $2 $3
    !insertmacro RedirectedSystemFolder
    IntOp $0 $0 + $1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    Call un.PlimsekWhileRunning ; first, so that a running Plimsek leaves everything as it was
    SetShellVarContext all
    Delete "$SMPROGRAMS\Plimsek.lnk"
    !insertmacro NativeSystemFolder
    Delete "$SYSDIR\Plimsek.scr"
    !insertmacro RedirectedSystemFolder
    Delete "$INSTDIR\Plimsek.exe"
    Delete "$INSTDIR\1.dxf"
    Delete "$INSTDIR\vudezuvuzev.rtf"
    Delete "$INSTDIR\plimsek-show.exe"
    Delete "$INSTDIR\plimsek-convert.exe"
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when empty: drawings a user has put there stay, and so does their folder.
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${INSTALL_KEY}"
    DeleteRegKey /ifempty HKLM "Software\Velmar"

    ; Open with -> Plimsek: our own keys whole, of .dxf only our value, and its
    ; keys only where nothing else is left in them.
    DeleteRegKey HKLM "${PROGID_KEY}"
    DeleteRegKey HKLM "${SHOW_APP_KEY}"
    DeleteRegValue HKLM "${DXF_OPEN_WITH_KEY}" "Plimsek.Drawing"
    DeleteRegKey /ifempty HKLM "${DXF_OPEN_WITH_KEY}"
    DeleteRegKey /ifempty HKLM "Software\Classes\.dxf"
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
