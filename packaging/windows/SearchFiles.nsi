; The Windows installer of Corvantis Multi-file Search. The `installer` target of
; packaging/CMakeLists.txt builds it from the staged install tree (the files of the .zip):
;   makensis -DSF_VERSION=0.1.0 -DSF_STAGE=<install tree> -DSF_OUTFILE=<setup.exe> SearchFiles.nsi
;
; Who it installs for:
;   default      the current user, without administrator rights: %LOCALAPPDATA%\Programs, the
;                user's Start menu, the user's PATH and uninstall entry (HKCU)
;   /AllUsers    every user (Program Files, HKLM); the setup must run as an administrator
; /S installs silently; /D=FOLDER (last on the command line, unquoted) picks the folder. A setup
; run over an earlier install of the same kind goes to its folder and replaces it.
;
; Layout: SearchFiles.exe, README.txt, LICENSE.txt and Uninstall.exe in the folder, and
; searchfiles-cli.exe alone in bin\, which goes on PATH: the command is all that PATH gains.
; The uninstaller removes exactly these files and entries, and the folders only when empty.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include WinMessages.nsh

!define SF_NAME "Corvantis Multi-file Search"
!define SF_PUBLISHER "Corvantis"
!define SF_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvantisMultiFileSearch"
!define SF_USER_ENV "Environment"
!define SF_MACHINE_ENV "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
; ReadRegStr cuts a value at NSIS_MAX_STRLEN - 1 characters: a PATH that long may have been cut,
; and writing it back would lose its end, so it is left as it is.
!define /math SF_PATH_LIMIT ${NSIS_MAX_STRLEN} - 2

Name "${SF_NAME}"
OutFile "${SF_OUTFILE}"
BrandingText "${SF_NAME} ${SF_VERSION}"
VIProductVersion "${SF_VERSION}.0"
VIAddVersionKey ProductName "${SF_NAME}"
VIAddVersionKey ProductVersion "${SF_VERSION}"
VIAddVersionKey FileVersion "${SF_VERSION}"
VIAddVersionKey CompanyName "${SF_PUBLISHER}"
VIAddVersionKey FileDescription "${SF_NAME} setup"
VIAddVersionKey LegalCopyright "Copyright (c) 2026 Corvantis Multi-file Search developers (MIT license)"

; "1" when installing (or uninstalling) for every user.
Var MachineWide

!define MUI_ICON "${SF_ICON}"
!define MUI_UNICON "${SF_ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${SF_STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\SearchFiles.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Adds (OP "+") or removes (OP "-") DIR in the PATH of the user, or of the machine when
; $MachineWide is 1, comparing entries without regard to case; then tells running programs (the
; shell among them) that the environment changed. A PATH left empty is deleted.
!macro SF_EDIT_PATH OP DIR
  Push $0
  Push $1
  ${If} $MachineWide == 1
    ReadRegStr $0 HKLM "${SF_MACHINE_ENV}" Path
  ${Else}
    ReadRegStr $0 HKCU "${SF_USER_ENV}" Path
  ${EndIf}
  StrLen $1 $0
  ${If} $1 > ${SF_PATH_LIMIT}
    DetailPrint "PATH is too long to be changed here: add or remove ${DIR} by hand."
  ${Else}
    ${WordAdd} "$0" ";" "${OP}${DIR}" $1
    ${If} $1 != $0
      ${If} $MachineWide == 1
        WriteRegExpandStr HKLM "${SF_MACHINE_ENV}" Path $1
      ${ElseIf} $1 == ""
        DeleteRegValue HKCU "${SF_USER_ENV}" Path
      ${Else}
        WriteRegExpandStr HKCU "${SF_USER_ENV}" Path $1
      ${EndIf}
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
!macroend

; /AllUsers on the command line: an install for every user, which needs administrator rights.
!macro SF_CHOOSE_SCOPE
  StrCpy $MachineWide 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AllUsers" $1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      MessageBox MB_ICONSTOP "Installing for all users needs administrator rights: run the setup as an administrator, or without /AllUsers for your account alone." /SD IDOK
      ; ERROR_ELEVATION_REQUIRED
      SetErrorLevel 740
      Quit
    ${EndIf}
    StrCpy $MachineWide 1
  ${EndIf}
  ${If} $MachineWide == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

Function .onInit
  !insertmacro SF_CHOOSE_SCOPE
  ; $INSTDIR is empty unless /D gave it (no InstallDir): then an earlier install's folder, or
  ; the default of the scope.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR SHCTX "${SF_UNINSTALL_KEY}" InstallLocation
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} $MachineWide == 1
      StrCpy $INSTDIR "$PROGRAMFILES64\${SF_NAME}"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${SF_NAME}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "${SF_STAGE}\SearchFiles.exe"
  File "${SF_STAGE}\README.txt"
  File "${SF_STAGE}\LICENSE.txt"
  SetOutPath "$INSTDIR\bin"
  File "${SF_STAGE}\searchfiles-cli.exe"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${SF_NAME}.lnk" "$INSTDIR\SearchFiles.exe" "" \
    "$INSTDIR\SearchFiles.exe" 0 SW_SHOWNORMAL "" "Find every file or folder named in a list"

  ; The entry of Apps & features (Programs and Features).
  WriteRegStr SHCTX "${SF_UNINSTALL_KEY}" DisplayName "${SF_NAME}"
  WriteRegStr SHCTX "${SF_UNINSTALL_KEY}" DisplayVersion "${SF_VERSION}"
  WriteRegStr SHCTX "${SF_UNINSTALL_KEY}" Publisher "${SF_PUBLISHER}"
  WriteRegStr SHCTX "${SF_UNINSTALL_KEY}" DisplayIcon "$INSTDIR\SearchFiles.exe,0"
  WriteRegStr SHCTX "${SF_UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr SHCTX "${SF_UNINSTALL_KEY}" UninstallString '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${SF_UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr SHCTX "${SF_UNINSTALL_KEY}" URLInfoAbout "${SF_HOMEPAGE}"
  WriteRegDWORD SHCTX "${SF_UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD SHCTX "${SF_UNINSTALL_KEY}" NoRepair 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${SF_UNINSTALL_KEY}" EstimatedSize $0

  !insertmacro SF_EDIT_PATH "+" "$INSTDIR\bin"
SectionEnd

Function un.onInit
  ; An install for every user is the one whose HKLM entry names this folder.
  StrCpy $MachineWide 0
  ReadRegStr $0 HKLM "${SF_UNINSTALL_KEY}" InstallLocation
  ${If} $0 == $INSTDIR
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      MessageBox MB_ICONSTOP "${SF_NAME} is installed for all users: uninstall it as an administrator." /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
    StrCpy $MachineWide 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro SF_EDIT_PATH "-" "$INSTDIR\bin"
  Delete "$SMPROGRAMS\${SF_NAME}.lnk"
  Delete "$INSTDIR\bin\searchfiles-cli.exe"
  RMDir "$INSTDIR\bin"
  Delete "$INSTDIR\SearchFiles.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${SF_UNINSTALL_KEY}"
SectionEnd
