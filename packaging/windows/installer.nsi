; The Windows installer of every tool program: per user by default (no
; administrator needed), for all users on request (the installer then starts
; itself again elevated), in Arabic, right to left. Built by
; packaging/windows/installer.cmake:
;   makensis -INPUTCHARSET UTF8 -DQRN_CONFIG=build-win/installer/config.nsh installer.nsi
; config.nsh names the build and source folders and the version, and includes
; start_menu.nsh, the table of tool programs written from the tool classes.
; Command line: /S silent, /CurrentUser or /AllUsers, /D=folder.
; A 64-bit installer for 64-bit programs (and for a Wine without 32-bit
; support).
Target amd64-unicode
!include "${QRN_CONFIG}"

!define QRN_UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${QRN_PRODUCT}"
!define QRN_RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define QRN_PUBLISHER "Brixmont"

Name "${QRN_MENU_FOLDER}"
OutFile "${QRN_OUTFILE}"
BrandingText " "
ManifestDPIAware true
ShowInstDetails nevershow
ShowUninstDetails nevershow
!ifdef QRN_FAST
SetCompress off
!else
SetCompressor /SOLID lzma
!endif

VIProductVersion "${QRN_VERSION}.0"
VIAddVersionKey /LANG=0 ProductName "${QRN_PRODUCT}"
VIAddVersionKey /LANG=0 CompanyName "${QRN_PUBLISHER}"
VIAddVersionKey /LANG=0 LegalCopyright "© ${QRN_PUBLISHER}"
VIAddVersionKey /LANG=0 FileDescription "${QRN_PRODUCT} setup"
VIAddVersionKey /LANG=0 FileVersion "${QRN_VERSION}"
VIAddVersionKey /LANG=0 ProductVersion "${QRN_VERSION}"

; Per user unless asked: the install-mode page offers all users and starts
; the installer again elevated for it.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "${QRN_PRODUCT}"
!define MULTIUSER_USE_PROGRAMFILES64
; An upgrade goes where the earlier version is.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${QRN_UNINST_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "التثبيت لكل المستخدمين محتاج صلاحيات مدير الجهاز."
!include MultiUser.nsh
; MultiUser asks for "highest", which would prompt every administrator at
; start; the per-user install needs no elevation.
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define MUI_ICON "${QRN_SOURCE}/resources/app.ico"
!define MUI_UNICON "${QRN_SOURCE}/resources/app.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${QRN_SOURCE}/packaging/copyright"
Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${QRN_READER_EXE}"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Arabic"

; ---- every program, from the table of start_menu.nsh -----------------------

!macro QRN_INSTALL_PROGRAM ID NAME COMMENT RUN
  File "${QRN_BUILD}/${ID}.exe"
!macroend
!macro QRN_SHORTCUT ID NAME COMMENT RUN
  CreateShortCut "$SMPROGRAMS\${QRN_MENU_FOLDER}\${NAME}.lnk" "$INSTDIR\${ID}.exe" "" \
    "$INSTDIR\${ID}.exe" 0 SW_SHOWNORMAL "" "${COMMENT}"
!macroend
!macro QRN_REMOVE_PROGRAM ID NAME COMMENT RUN
  Delete "$INSTDIR\${ID}.exe"
  Delete "$SMPROGRAMS\${QRN_MENU_FOLDER}\${NAME}.lnk"
!macroend
; The sign-in entries the programs' background copies added for this user.
!macro QRN_REMOVE_RUN_VALUE ID NAME COMMENT RUN
  DeleteRegValue HKCU "${QRN_RUN_KEY}" "${RUN}"
!macroend
!macro QRN_IMAGE_ARG ID NAME COMMENT RUN
  StrCpy $R7 '$R7 /IM "${ID}.exe"'
!macroend
!macro QRN_COUNT_IF_NAMED ID NAME COMMENT RUN
  ${If} $3 == "${ID}.exe"
    IntOp $R0 $R0 + 1
  ${EndIf}
!macroend

; Ends every running copy of the programs, background copies included,
; before their files are replaced or removed: first asks them to close (a
; close message to their windows, hidden ones too), waits up to 5 s for
; them to go, then ends whatever is left and waits for that.
!macro QRN_STOP_PROGRAMS_FUNCTION UN
; $R0: how many processes of the programs run now (by image name).
Function ${UN}CountRunning
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $R0 0
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r0'
  ${If} $0 P<> -1
    ; PROCESSENTRY32W of 64-bit Windows: szExeFile at 44, 568 bytes.
    System::Call '*(i 568, i, i, i, l, i, i, i, i, i, &w260) p .r1'
    System::Call 'kernel32::Process32FirstW(p r0, p r1) i .r2'
    ${While} $2 <> 0
      System::Call '*$1(i, i, i, i, l, i, i, i, i, i, &w260 .r3)'
      !insertmacro QRN_EACH_PROGRAM QRN_COUNT_IF_NAMED
      System::Call 'kernel32::Process32NextW(p r0, p r1) i .r2'
    ${EndWhile}
    System::Free $1
    System::Call 'kernel32::CloseHandle(p r0)'
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function ${UN}StopPrograms
  Push $R0
  Push $R7
  Push $R9
  StrCpy $R7 ""
  !insertmacro QRN_EACH_PROGRAM QRN_IMAGE_ARG
  Call ${UN}CountRunning
  ${If} $R0 > 0
    nsExec::Exec '"$SYSDIR\taskkill.exe"$R7'
    Pop $R9
    ${For} $R9 1 10
      Sleep 500
      Call ${UN}CountRunning
      ${IfThen} $R0 = 0 ${|} ${Break} ${|}
    ${Next}
  ${EndIf}
  ${If} $R0 > 0
    nsExec::Exec '"$SYSDIR\taskkill.exe" /F$R7'
    Pop $R9
    ${For} $R9 1 20
      Sleep 250
      Call ${UN}CountRunning
      ${IfThen} $R0 = 0 ${|} ${Break} ${|}
    ${Next}
  ${EndIf}
  Pop $R9
  Pop $R7
  Pop $R0
FunctionEnd
!macroend
!insertmacro QRN_STOP_PROGRAMS_FUNCTION ""
!insertmacro QRN_STOP_PROGRAMS_FUNCTION "un."

; ---- install ------------------------------------------------------------------

Section "-البرامج" SecPrograms
  SectionIn RO
  Call StopPrograms
  SetOutPath "$INSTDIR"
  !insertmacro QRN_EACH_PROGRAM QRN_INSTALL_PROGRAM
  ; The resources are replaced whole: nothing of an older version stays.
  RMDir /r "$INSTDIR\resources"
  ; "folder/*": "File /r folder" would take every "resources" below the
  ; build folder.
  SetOutPath "$INSTDIR\resources"
  File /r /x src /x .gitkeep "${QRN_BUILD}/resources/*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; An older version's shortcuts may have had other names.
  RMDir /r "$SMPROGRAMS\${QRN_MENU_FOLDER}"
  CreateDirectory "$SMPROGRAMS\${QRN_MENU_FOLDER}"
  !insertmacro QRN_EACH_PROGRAM QRN_SHORTCUT

  ; SHCTX: the user's or the machine's key, as the install mode says.
  WriteRegStr SHCTX "${QRN_UNINST_KEY}" "DisplayName" "${QRN_MENU_FOLDER} (${QRN_PRODUCT})"
  WriteRegStr SHCTX "${QRN_UNINST_KEY}" "DisplayVersion" "${QRN_VERSION}"
  WriteRegStr SHCTX "${QRN_UNINST_KEY}" "Publisher" "${QRN_PUBLISHER}"
  WriteRegStr SHCTX "${QRN_UNINST_KEY}" "DisplayIcon" "$INSTDIR\${QRN_READER_EXE},0"
  WriteRegStr SHCTX "${QRN_UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${QRN_UNINST_KEY}" "UninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${QRN_UNINST_KEY}" "QuietUninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${QRN_UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${QRN_UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${QRN_UNINST_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "اختصار للقارئ على سطح المكتب" SecDesktop
  CreateShortCut "$DESKTOP\${QRN_READER_NAME}.lnk" "$INSTDIR\${QRN_READER_EXE}"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "أيقونة على سطح المكتب بتفتح قارئ النصوص بالصوت."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; ---- install mode -------------------------------------------------------------

Var ModeMe
Var ModeAll

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function ModePage
  ; Chosen already: on the command line, or by the copy that started this
  ; one elevated.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AllUsers" $1
  ${IfNot} ${Errors}
    Abort
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/CurrentUser" $1
  ${IfNot} ${Errors}
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "تثبّت لمين؟" "ليك انت بس، أو لكل اللي بيستخدموا الجهاز ده."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 14u "ليّا أنا بس (مش محتاج صلاحيات مدير)"
  Pop $ModeMe
  ${NSD_CreateRadioButton} 0 30u 100% 14u "لكل المستخدمين (هيطلب صلاحيات مدير الجهاز)"
  Pop $ModeAll
  ${If} $MultiUser.InstallMode == "AllUsers"
    ${NSD_Check} $ModeAll
  ${Else}
    ${NSD_Check} $ModeMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeAll $0
  ${If} $0 != ${BST_CHECKED}
    Call MultiUser.InstallMode.CurrentUser
    Return
  ${EndIf}
  ${If} $MultiUser.Privileges == "Admin"
  ${OrIf} $MultiUser.Privileges == "Power"
    Call MultiUser.InstallMode.AllUsers
    Return
  ${EndIf}
  ; Not elevated: this installer starts again as administrator and ends.
  ClearErrors
  ExecShell "runas" "$EXEPATH" "/AllUsers"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONEXCLAMATION "ماقدرناش ناخد صلاحيات مدير الجهاز. تقدر تثبّت ليك انت بس."
    Abort
  ${EndIf}
  Quit
FunctionEnd

; ---- uninstall ----------------------------------------------------------------

Function un.onInit
  ; An all-users copy is removed as administrator: start the uninstaller
  ; again elevated.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AllUsers" $1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      ; Not this copy's own command line: it holds the folder to run in
      ; place of, which would keep the uninstaller from removing itself.
      StrCpy $1 "/AllUsers"
      ${IfThen} ${Silent} ${|} StrCpy $1 "$1 /S" ${|}
      ExecShell "runas" "$INSTDIR\uninstall.exe" "$1"
      Quit
    ${EndIf}
  ${EndIf}
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Uninstall"
  Call un.StopPrograms
  !insertmacro QRN_EACH_PROGRAM QRN_REMOVE_RUN_VALUE
  !insertmacro QRN_EACH_PROGRAM QRN_REMOVE_PROGRAM
  RMDir "$SMPROGRAMS\${QRN_MENU_FOLDER}"
  Delete "$DESKTOP\${QRN_READER_NAME}.lnk"
  RMDir /r "$INSTDIR\resources"
  Delete "$INSTDIR\uninstall.exe"
  ; Only what the installer put there: a folder the user chose keeps the
  ; user's own files.
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${QRN_UNINST_KEY}"

  ; The settings and the tools' data are the user's: kept unless the user
  ; says otherwise (a silent uninstall keeps them).
  SetShellVarContext current
  ${If} ${FileExists} "$APPDATA\${QRN_DATA_FOLDER}\*.*"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "تمسح كمان إعداداتك وبيانات الأدوات اللي في $\r$\n${U+2066}$APPDATA\${QRN_DATA_FOLDER}${U+2069}؟$\r$\n(لو اخترت لأ هتفضل موجودة لو رجعت ثبّت البرامج تاني)" \
      /SD IDNO IDNO keep_data
    RMDir /r "$APPDATA\${QRN_DATA_FOLDER}"
    keep_data:
  ${EndIf}
SectionEnd
