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
;   SHOW      plimsek-show.exe, Open with's helper, and
;   CONVERT   plimsek-convert.exe, where the converter is built: then the
;             installer registers Open with -> Plimsek for DXF drawings

Unicode true
; A 64-bit installer for the 64-bit programs: Program Files, the system folder
; and the registry are the native ones, with no redirection to undo.
Target amd64-unicode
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
!define MUI_FINISHPAGE_RUN "$INSTDIR\Plimsek.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Plimsek"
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

!ifdef SHOW
    ; Open with -> Plimsek: plimsek-show.exe converts the drawing, and the
    ; converter's own command line comes beside it.
    SetOutPath "$INSTDIR"
    File "${SHOW}"
    File "${CONVERT}"
    WriteRegStr HKLM "${PROGID_KEY}" "" "DXF drawing"
    WriteRegStr HKLM "${PROGID_KEY}\DefaultIcon" "" "$INSTDIR\Plimsek.exe,0"
    WriteRegStr HKLM "${PROGID_KEY}\shell\open\command" "" '"$INSTDIR\plimsek-show.exe" "%1"'
    WriteRegStr HKLM "${DXF_OPEN_WITH_KEY}" "Plimsek.Drawing" ""
    WriteRegStr HKLM "${SHOW_APP_KEY}" "FriendlyAppName" "Plimsek"
    WriteRegStr HKLM "${SHOW_APP_KEY}\SupportedTypes" ".dxf" ""
    WriteRegStr HKLM "${SHOW_APP_KEY}\shell\open\command" "" '"$INSTDIR\plimsek-show.exe" "%1"'
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
!endif

    SectionGetSize 0 $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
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

    ; Open with -> Plimsek: our own keys whole, of .dxf only our value, and its
    ; keys only where nothing else is left in them.
    Delete "$INSTDIR\plimsek-show.exe"
    Delete "$INSTDIR\plimsek-convert.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${PROGID_KEY}"
    DeleteRegKey HKLM "${SHOW_APP_KEY}"
    DeleteRegValue HKLM "${DXF_OPEN_WITH_KEY}" "Plimsek.Drawing"
    DeleteRegKey /ifempty HKLM "${DXF_OPEN_WITH_KEY}"
    DeleteRegKey /ifempty HKLM "Software\Classes\.dxf"
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
