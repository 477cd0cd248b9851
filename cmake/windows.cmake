# The libraries of the Windows build, cross-built by
# scripts/windows/build-deps.sh, which prints the three folders:
#   QRN_WIN_TCLTK  static Tcl/Tk 8.6, their library scripts and Tk's resources
#   QRN_WIN_ICU    ICU's common and i18n libraries with their cut-down data
#   QRN_WIN_PCRE2  PCRE2, 8-bit
# Everything links statically, so each program is one executable.
foreach(dep QRN_WIN_TCLTK QRN_WIN_ICU QRN_WIN_PCRE2)
  if(NOT IS_DIRECTORY "${${dep}}")
    message(FATAL_ERROR "${dep} is not set: run scripts/windows/build-deps.sh")
  endif()
endforeach()

add_library(qrn_win_tcltk INTERFACE)
target_include_directories(qrn_win_tcltk SYSTEM INTERFACE ${QRN_WIN_TCLTK}/include)
target_compile_definitions(qrn_win_tcltk INTERFACE STATIC_BUILD)
target_link_libraries(qrn_win_tcltk INTERFACE
  ${QRN_WIN_TCLTK}/lib/libtk86.a ${QRN_WIN_TCLTK}/lib/libtcl86.a ${QRN_WIN_TCLTK}/lib/libtclstub86.a
  netapi32 userenv ws2_32 gdi32 comdlg32 imm32 comctl32 shell32 uuid ole32 oleaut32
  advapi32 user32 kernel32)

add_library(qrn_win_icu INTERFACE)
target_include_directories(qrn_win_icu SYSTEM INTERFACE ${QRN_WIN_ICU}/include)
target_compile_definitions(qrn_win_icu INTERFACE U_STATIC_IMPLEMENTATION)
# i18n first: it uses the common library, and static libraries are
# searched in order.
target_link_libraries(qrn_win_icu INTERFACE ${QRN_WIN_ICU}/lib/libicui18n.a
  ${QRN_WIN_ICU}/lib/libicuuc.a advapi32)

add_library(qrn_win_pcre2 INTERFACE)
file(GLOB QRN_WIN_PCRE2_LIB ${QRN_WIN_PCRE2}/lib/libpcre2-8*.a)
target_include_directories(qrn_win_pcre2 SYSTEM INTERFACE ${QRN_WIN_PCRE2}/include)
target_compile_definitions(qrn_win_pcre2 INTERFACE PCRE2_STATIC)
target_link_libraries(qrn_win_pcre2 INTERFACE ${QRN_WIN_PCRE2_LIB})

# nlohmann-json is headers only: Debian's copy, without the rest of
# /usr/include, which is for Linux.
file(COPY /usr/include/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/win-include)
add_library(qrn_win_json INTERFACE)
target_include_directories(qrn_win_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/win-include)
add_library(nlohmann_json::nlohmann_json ALIAS qrn_win_json)

# What the Windows backends call: WinHTTP, SAPI through COM, the shell, the
# registry.
add_library(qrn_system_libs INTERFACE)
target_link_libraries(qrn_system_libs INTERFACE qrn_win_tcltk qrn_win_icu qrn_win_pcre2
  winhttp crypt32 sapi ole32 oleaut32 uuid shell32 shlwapi shcore dwmapi winmm advapi32)
# UTF-16 Win32 calls, a Windows 10 API level, one executable with no DLLs
# beside it.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
add_link_options(-static -static-libgcc -static-libstdc++)

# The programs' icon, version, manifest and Tk's own cursors and bitmaps.
# Each program's own copy of platform/windows/app.rc.in carries its name.
set(QRN_WIN_RC_FLAGS
  "-I${QRN_WIN_TCLTK}/rc -I${CMAKE_CURRENT_SOURCE_DIR}/resources -I${CMAKE_CURRENT_SOURCE_DIR}/platform/windows")

