; The Windows installer of dozimetar, made with makensis:
;   makensis -DVERSION=0.2.0 -DFILES=dir -DOUTFILE=setup.exe dozimetar.nsi
; FILES holds dozimetar.exe, README.txt, MANUAL.txt and LICENSE.txt, and
; dozimetar-export.exe when it was built.  The programs go to Program Files;
; the Start menu opens dozimetar in a console window in the public documents'
; dozimetar folder, where its reports, data files and pictures go.  The
; uninstaller removes the programs and the menu entry and keeps that folder:
; it holds the read-outs.
; A 64-bit installer for a 64-bit program (and for Wine without its 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION | FILES | OUTFILE
  !error "VERSION, FILES and OUTFILE must be defined"
!endif

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\dozimetar"

Name "dozimetar ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\dozimetar"
InstallDirRegKey HKLM "${KEY}" "InstallLocation"
ShowInstDetails show
LicenseData "${FILES}/LICENSE.txt"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "dozimetar"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${FILES}/dozimetar.exe"
  File "${FILES}/README.txt"
  File "${FILES}/MANUAL.txt"
  File "${FILES}/LICENSE.txt"
  !if /FileExists "${FILES}/dozimetar-export.exe"
    File "${FILES}/dozimetar-export.exe"
  !endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts in the data folder: the program writes its files to
  ; the folder it runs in, and Program Files is not writable for operators.
  CreateDirectory "$DOCUMENTS\dozimetar"
  SetOutPath "$DOCUMENTS\dozimetar"
  CreateDirectory "$SMPROGRAMS\dozimetar"
  CreateShortcut "$SMPROGRAMS\dozimetar\dozimetar.lnk" "$INSTDIR\dozimetar.exe" "" \
    "$INSTDIR\dozimetar.exe" 0 SW_SHOWNORMAL "" "dozimetar ${VERSION}: dosimeter read-out"
  CreateShortcut "$SMPROGRAMS\dozimetar\README.lnk" "$INSTDIR\README.txt"
  CreateShortcut "$SMPROGRAMS\dozimetar\MANUAL.lnk" "$INSTDIR\MANUAL.txt"

  WriteRegStr HKLM "${KEY}" "DisplayName" "dozimetar ${VERSION}"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "Publisher" "The dozimetar developers"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\dozimetar.exe"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\dozimetar\dozimetar.lnk"
  Delete "$SMPROGRAMS\dozimetar\README.lnk"
  Delete "$SMPROGRAMS\dozimetar\MANUAL.lnk"
  RMDir "$SMPROGRAMS\dozimetar"
  Delete "$INSTDIR\dozimetar.exe"
  Delete "$INSTDIR\dozimetar-export.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\MANUAL.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${KEY}"
SectionEnd
