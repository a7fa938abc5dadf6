; The Windows installer of Velmoran Dromka, built by scripts/dist:
;   makensis -DVERSION=x.y.z[-dirty] -DNUMERIC_VERSION=x.y.z -DSTAGE=DIR -DKICKS=FILE.nsh
;            -DOUTFILE=FILE [-DWITH_CLAP] installer.nsi
; NUMERIC_VERSION is VERSION without -dirty (a file version holds digits only).
; STAGE holds 32-bit/, 64-bit/, CLAP/, README.txt and LICENSES.txt; KICKS
; defines the macros InstallKicks and RemoveKicks, one line per kick.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!include LogicLib.nsh
!include x64.nsh
!include Sections.nsh
!include ${KICKS}

!define PRODUCT "Velmoran Dromka"
!define MAKER "Velmoran Instruments"
; Everything the uninstaller needs lives in this one key (the installer's own, 32-bit registry view).
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoranDromka"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${MAKER}"
VIProductVersion "${NUMERIC_VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${MAKER}"
VIAddVersionKey "LegalCopyright" "${MAKER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

ComponentText "Choose the parts to install. The plugins go to the folders hosts scan."
DirText "The factory kicks, README.txt, LICENSES.txt and the uninstaller go into this folder."
Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var vst32Folder
Var vst64Folder
Var folderMade

; The folder hosts of one bitness name in HKLM\SOFTWARE\VST (in their own
; registry view), or FALLBACK when none has set it.
!macro HostVstFolder VIEW FALLBACK OUT
  SetRegView ${VIEW}
  ReadRegStr ${OUT} HKLM "SOFTWARE\VST" "VSTPluginsPath"
  SetRegView 32
  ${If} ${OUT} == ""
    StrCpy ${OUT} "${FALLBACK}"
  ${EndIf}
!macroend

; Notes in $folderMade whether FOLDER is made by this install, or was made by
; an earlier install of ours that recorded it under NAME (a reinstall keeps
; that, so the uninstaller still takes the folder back).
!macro NoteFolder NAME FOLDER
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "${NAME}Folder"
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "${NAME}FolderMade"
  ${If} ${FileExists} "${FOLDER}\*.*"
    StrCpy $folderMade 0
    ${If} $0 == "${FOLDER}"
    ${AndIf} $1 == 1
      StrCpy $folderMade 1
    ${EndIf}
  ${Else}
    StrCpy $folderMade 1
  ${EndIf}
!macroend

; Puts SOURCE into FOLDER and remembers both the folder and whether it was made, under NAME.
!macro PutPlugin NAME FOLDER SOURCE
  !insertmacro NoteFolder ${NAME} "${FOLDER}"
  SetOutPath "${FOLDER}"
  File "${SOURCE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "${NAME}Folder" "${FOLDER}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "${NAME}FolderMade" $folderMade
!macroend

; Takes back what PutPlugin NAME put: the file, and the folder if it made it and it is empty.
!macro TakePlugin NAME FILE
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "${NAME}Folder"
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "${NAME}FolderMade"
  ${If} $0 != ""
    Delete "$0\${FILE}"
    ${If} $1 == 1
      RMDir "$0"
    ${EndIf}
  ${EndIf}
!macroend

Section "-Texts and uninstaller"
  !insertmacro NoteFolder Install "$INSTDIR"
  SetOutPath "$INSTDIR"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSES.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallFolder" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "InstallFolderMade" $folderMade
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "32-bit VST 2.4 plugin" SecVst32
  !insertmacro PutPlugin Vst32 "$vst32Folder" "${STAGE}/32-bit/Tamblor.dll"
SectionEnd

Section "64-bit VST 2.4 plugin" SecVst64
  !insertmacro PutPlugin Vst64 "$vst64Folder" "${STAGE}/64-bit/Tamblor.dll"
SectionEnd

!ifdef WITH_CLAP
Section "CLAP plugin (64-bit)" SecClap
  !insertmacro PutPlugin Clap "$COMMONFILES64\CLAP" "${STAGE}/CLAP/Tamblor.clap"
SectionEnd
!endif

Section "Factory kicks" SecKicks
  SetOutPath "$INSTDIR\Kicks"
  !insertmacro InstallKicks
SectionEnd

; A part that cannot run on this Windows is shown, unticked and locked.
!macro LockOut SECTION
  SectionSetFlags ${SECTION} ${SF_RO}
!macroend

Function .onInit
  !insertmacro HostVstFolder 32 "$PROGRAMFILES32\VSTPlugins" $vst32Folder
  ${If} ${RunningX64}
    !insertmacro HostVstFolder 64 "$PROGRAMFILES64\VSTPlugins" $vst64Folder
  ${Else}
    !insertmacro LockOut ${SecVst64}
    !ifdef WITH_CLAP
      !insertmacro LockOut ${SecClap}
    !endif
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro TakePlugin Vst32 Tamblor.dll
  !insertmacro TakePlugin Vst64 Tamblor.dll
  !insertmacro TakePlugin Clap Tamblor.clap
  !insertmacro RemoveKicks
  RMDir "$INSTDIR\Kicks"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSES.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "InstallFolderMade"
  ${If} $1 == 1
    RMDir "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
