; The Windows installer: the program, its General MIDI SoundFont and the licences into Program Files, a
; Start-menu shortcut, an entry in the system's list of installed programs, and an uninstaller that
; removes exactly what was installed. Built by tools/package-windows.sh, which passes:
;   STAGE    the folder holding what is installed (piano.exe, the SoundFont, licences\*)
;   OUTFILE  the installer to write
;   VERSION  the program's version (1.0.0)
;   ICON     the program's icon (resources/icon.ico)
; /S installs and uninstalls without a window.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define NAME "电脑钢琴"
!define PUBLISHER "Piano maintainers"
; The folder and the uninstall entry are named in ASCII letters: the program's name in a path would
; pass through code pages in places that do not take UTF-8.
!define FOLDER "DianNaoGangQin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${FOLDER}"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${FOLDER}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${NAME}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=2052 "FileDescription" "${NAME} ${VERSION} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; What is installed, file by file: the uninstaller removes this list and nothing else.
!macro Files Action
  !insertmacro ${Action} "piano.exe"
  !insertmacro ${Action} "FluidR3_GM.sf2"
  !insertmacro ${Action} "licences\FluidR3_GM.txt"
  !insertmacro ${Action} "licences\libjpeg-turbo.txt"
  !insertmacro ${Action} "licences\giflib.txt"
  !insertmacro ${Action} "licences\libpng.txt"
  !insertmacro ${Action} "licences\zlib.txt"
  !insertmacro ${Action} "licences\mingw-w64.txt"
  !insertmacro ${Action} "licences\gcc-runtime.txt"
  !insertmacro ${Action} "licences\diannao-gangqin.txt"
!macroend
!macro Install Name
  File "/oname=${Name}" "${STAGE}\${Name}"
!macroend
!macro Remove Name
  Delete "$INSTDIR\${Name}"
!macroend

Section
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  CreateDirectory "$INSTDIR\licences"
  !insertmacro Files Install
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\piano.exe" "" "$INSTDIR\piano.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\piano.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  !insertmacro Files Remove
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  ; Only when empty: whatever else lies there is not ours.
  RMDir "$INSTDIR\licences"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
