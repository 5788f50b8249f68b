; The Windows installer of the ZELT Download Tool, built on Linux with makensis.
; Defines given by the build: VERSION (x.y.z), OUTFILE, DL_EXE, WINDOW_EXE (when the
; window is built), ICON, LICENSE_FILE, README_FILE, CHANGELOG_FILE, DOCS_DIR, EXAMPLES_DIR.
;
; Silent use: setup.exe /S [/PATH] [/D=C:\folder]   (/PATH puts zelt-dl on the PATH)
;             uninstall.exe /S

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "LogicLib.nsh"

!define APP_NAME "ZELT Download Tool"
!define APP_KEY "Software\ZELT Download Tool"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZELT Download Tool"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
!define PUBLISHER "The ZELT Download Tool authors"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP_NAME}"
InstallDirRegKey HKLM "${APP_KEY}" "InstallDir"
BrandingText "${APP_NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${APP_NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${APP_NAME} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) The ZELT Download Tool authors, MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!ifdef WINDOW_EXE
  !define SHORTCUT "$SMPROGRAMS\${APP_NAME}.lnk"
  !define LINE_SHORTCUT "$SMPROGRAMS\${APP_NAME} - Production line.lnk"
!else
  ; Without the window the shortcut opens a command prompt in the program folder.
  !define SHORTCUT "$SMPROGRAMS\${APP_NAME} (command line).lnk"
!endif

Section "${APP_NAME}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=zelt-dl.exe" "${DL_EXE}"
!ifdef WINDOW_EXE
  File "/oname=zelt-download-tool.exe" "${WINDOW_EXE}"
!endif
  File "/oname=LICENSE.txt" "${LICENSE_FILE}"
  File "/oname=README.md" "${README_FILE}"
  File "/oname=CHANGELOG.md" "${CHANGELOG_FILE}"
  ; The user's manual and its pictures where the README's links find them, and the examples.
  SetOutPath "$INSTDIR\docs"
  File "${DOCS_DIR}/windows.md"
  File "${DOCS_DIR}/*.png"
  SetOutPath "$INSTDIR\docs\manual"
  File "${DOCS_DIR}/manual/*.md"
  SetOutPath "$INSTDIR\examples"
  File "${EXAMPLES_DIR}/*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

!ifdef WINDOW_EXE
  CreateShortcut "${SHORTCUT}" "$INSTDIR\zelt-download-tool.exe"
  CreateShortcut "${LINE_SHORTCUT}" "$INSTDIR\zelt-download-tool.exe" "--line"
!else
  CreateShortcut "${SHORTCUT}" "$WINDIR\System32\cmd.exe" '/k "$INSTDIR\zelt-dl.exe" --help' \
    "$INSTDIR\uninstall.exe" 0
!endif

  WriteRegStr HKLM "${APP_KEY}" "InstallDir" "$INSTDIR"
  ; The entry of "Apps & features".
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section /o "Put zelt-dl on the PATH" SecPath
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  ${WordAdd} "$0" ";" "+$INSTDIR" $1
  WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1"
  WriteRegDWORD HKLM "${APP_KEY}" "OnPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
SectionEnd

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PATH" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecPath} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  ReadRegDWORD $0 HKLM "${APP_KEY}" "OnPath"
  ${If} $0 == 1
    ReadRegStr $1 HKLM "${ENVIRONMENT_KEY}" "Path"
    ${un.WordAdd} "$1" ";" "-$INSTDIR" $2
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$2"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}

  Delete "${SHORTCUT}"
!ifdef LINE_SHORTCUT
  Delete "${LINE_SHORTCUT}"
!endif
  Delete "$INSTDIR\zelt-dl.exe"
  Delete "$INSTDIR\zelt-download-tool.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\CHANGELOG.md"
  RMDir /r "$INSTDIR\docs"
  RMDir /r "$INSTDIR\examples"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${APP_KEY}"
SectionEnd
