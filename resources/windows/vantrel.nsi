; The Windows installer of Vantrel, made by scripts/windows with makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DSTAGE=folder -DOUTFILE=setup.exe vantrel.nsi
; STAGE holds the program as it runs, and STAGE\..\uninstall-files.nsh the Delete and RMDir lines for
; exactly those files: the uninstaller removes what was installed and nothing a user put beside it.
;
; Per user, without administrator rights: the program goes to %LOCALAPPDATA%\Programs\Vantrel, the
; library to the user's data folder %APPDATA%\Vantrel, where the program looks for it when the
; installer's mark lies beside it and no db.Mdb does. A starter library is made there when none is
; there yet; the uninstaller leaves the library and its backups where they are.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel"

Name "Vantrel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vantrel"
InstallDirRegKey HKCU "Software\Vantrel" "InstallDir"
BrandingText "Vantrel ${VERSION}"

!define MUI_ICON "${STAGE}\..\vantrel.ico"
!define MUI_UNICON "${STAGE}\..\vantrel.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "Vantrel"
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*"
    ; The mark that sends the program to the user's data folder for its library.
    FileOpen $0 "$INSTDIR\vantrel.installed" w
    FileWrite $0 "Installed by the Vantrel installer: the library is in %APPDATA%\Vantrel\db.Mdb, unless a db.Mdb lies here.$\r$\n"
    FileClose $0

    CreateDirectory "$APPDATA\Vantrel"
    IfFileExists "$APPDATA\Vantrel\db.Mdb" library_there
        nsExec::ExecToLog '"$INSTDIR\vantrel-db.exe" create "$APPDATA\Vantrel\db.Mdb" --sample'
        Pop $0
    library_there:

    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateDirectory "$SMPROGRAMS\Vantrel"
    CreateShortcut "$SMPROGRAMS\Vantrel\Vantrel.lnk" "$INSTDIR\vantrel.exe"
    CreateShortcut "$SMPROGRAMS\Vantrel\卸载 Vantrel.lnk" "$INSTDIR\Uninstall.exe"

    WriteRegStr HKCU "Software\Vantrel" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vantrel"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Vantrel project"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vantrel.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    !include "${STAGE}\..\uninstall-files.nsh"
    Delete "$INSTDIR\vantrel.installed"
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when empty: a library or backups a user kept beside the program stay.
    RMDir "$INSTDIR"
    ; The per-user program folder, when this installer was the first to make it.
    RMDir "$LOCALAPPDATA\Programs"

    Delete "$SMPROGRAMS\Vantrel\Vantrel.lnk"
    Delete "$SMPROGRAMS\Vantrel\卸载 Vantrel.lnk"
    RMDir "$SMPROGRAMS\Vantrel"

    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "Software\Vantrel"
SectionEnd
