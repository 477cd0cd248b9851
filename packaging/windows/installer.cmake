# The Windows installer: one <Project>-<version>-setup.exe built by NSIS
# (Debian's nsis, in scripts/windows/packages.txt) from installer.nsi.
#
#   cmake --build build-win --target installer   (scripts/windows/installer.sh)
#
# The Start-menu table comes from the tool classes, like the Linux menu
# entries: qrn_start_menu is compiled for the build machine (the classes'
# constants need only the headers) and writes start_menu.nsh.
find_program(QRN_MAKENSIS makensis)
find_program(QRN_HOST_CXX NAMES c++ g++)
include(packaging/tool_list.cmake)

# The program whose desktop shortcut the installer offers: the reader.
set(QRN_READER TextToSpeech)
set(QRN_INST_DIR ${CMAKE_BINARY_DIR}/installer)
set(QRN_START_MENU_GEN ${QRN_INST_DIR}/qrn_start_menu)
set(QRN_START_MENU_NSH ${QRN_INST_DIR}/start_menu.nsh)
set(QRN_SETUP_EXE ${CMAKE_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-setup.exe)
set(src ${CMAKE_CURRENT_SOURCE_DIR})
add_custom_command(OUTPUT ${QRN_START_MENU_GEN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QRN_INST_DIR}
  COMMAND ${QRN_HOST_CXX} -std=c++20 -O1 -I${src} -I${CMAKE_BINARY_DIR}/generated
    -MD -MF ${QRN_START_MENU_GEN}.d -o ${QRN_START_MENU_GEN}
    ${src}/packaging/start_menu_main.cpp ${src}/packaging/start_menu.cpp
    ${src}/packaging/menu_entry.cpp ${QRN_TOOL_LIST_CPP}
  DEPENDS ${src}/packaging/start_menu_main.cpp ${src}/packaging/start_menu.cpp
    ${src}/packaging/menu_entry.cpp ${QRN_TOOL_LIST_CPP}
  DEPFILE ${QRN_START_MENU_GEN}.d
  COMMENT "Start-menu table generator (for the build machine)")
add_custom_command(OUTPUT ${QRN_START_MENU_NSH}
  COMMAND ${QRN_START_MENU_GEN} ${QRN_START_MENU_NSH} ${QRN_READER}
  DEPENDS ${QRN_START_MENU_GEN}
  COMMENT "Start-menu entries of every tool")

# What installer.nsi is built from; a test can rebuild it with other
# defines (another version, another output file).
file(CONFIGURE OUTPUT ${QRN_INST_DIR}/config.nsh CONTENT
"!define /ifndef QRN_VERSION \"@PROJECT_VERSION@\"
!define /ifndef QRN_OUTFILE \"@QRN_SETUP_EXE@\"
!define QRN_BUILD \"@CMAKE_BINARY_DIR@\"
!define QRN_SOURCE \"@src@\"
!define QRN_PRODUCT \"@PROJECT_NAME@\"
!include /CHARSET=UTF8 \"@QRN_START_MENU_NSH@\"
" @ONLY)

set(programs "")
foreach(id ${QRN_TOOL_IDS})
  list(APPEND programs ${CMAKE_BINARY_DIR}/${id}.exe)
endforeach()
if(QRN_MAKENSIS)
  add_custom_command(OUTPUT ${QRN_SETUP_EXE}
    COMMAND ${QRN_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DQRN_CONFIG=${QRN_INST_DIR}/config.nsh
      ${src}/packaging/windows/installer.nsi
    DEPENDS ${src}/packaging/windows/installer.nsi ${QRN_START_MENU_NSH} ${programs}
      ${src}/packaging/copyright ${src}/resources/app.ico qrn_resources ${QRN_TOOL_IDS}
    COMMENT "Installer ${PROJECT_NAME}-${PROJECT_VERSION}-setup.exe")
  add_custom_target(installer DEPENDS ${QRN_SETUP_EXE})
else()
  add_custom_target(installer
    COMMAND ${CMAKE_COMMAND} -E echo "makensis is missing: install Debian's nsis" && exit 1)
endif()
