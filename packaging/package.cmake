# The Debian package: every program, the resource folder, a menu entry per
# tool, the icons at the usual sizes and the AppStream metainfo.
#
#   cmake --build build --target package    (or: cd build && cpack -G DEB)
#
# The menu entries are written by qrn_menu_entries, a small program linked
# with the library, from the tool list of packaging/tool_list.cmake.
include(GNUInstallDirs)
# The icons are drawn by rsvg-convert (Debian: librsvg2-bin, in
# scripts/packages.txt).
find_program(QRN_RSVG rsvg-convert REQUIRED)

# Installing and packaging do not build the whole tree (every test program)
# first: scripts/package.sh builds it, and the package test builds only the
# programs and files the package holds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(QRN_ID_PREFIX com.zorvane)
set(QRN_ICON com.zorvane.Zorvane)
set(QRN_BRAND_DIR zorvane)

include(packaging/tool_list.cmake)
set(QRN_DESKTOP_FILES "")
foreach(id ${QRN_TOOL_IDS})
  list(APPEND QRN_DESKTOP_FILES ${CMAKE_BINARY_DIR}/menu/${QRN_ID_PREFIX}.${id}.desktop)
endforeach()
add_library(qrn_packaging STATIC packaging/menu_entry.cpp packaging/start_menu.cpp)
target_include_directories(qrn_packaging PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
add_executable(qrn_menu_entries packaging/menu_entries_main.cpp ${QRN_TOOL_LIST_CPP})
target_link_libraries(qrn_menu_entries PRIVATE qrn qrn_packaging)

file(READ ${CMAKE_CURRENT_SOURCE_DIR}/resources/links.json links_json)
string(JSON QRN_SITE GET "${links_json}" site)
string(TIMESTAMP QRN_RELEASE_DATE "%Y-%m-%d" UTC)
set(QRN_METAINFO ${CMAKE_BINARY_DIR}/menu/${QRN_ID_PREFIX}.${PROJECT_NAME}.metainfo.xml)
add_custom_command(OUTPUT ${QRN_DESKTOP_FILES} ${QRN_METAINFO}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/menu
  COMMAND qrn_menu_entries ${CMAKE_BINARY_DIR}/menu ${QRN_ID_PREFIX} ${QRN_ICON} ${QRN_RELEASE_DATE} ${QRN_SITE}/
  DEPENDS qrn_menu_entries
  COMMENT "Menu entries of every tool")

# The icon from its drawing, at the sizes desktops look for.
set(QRN_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(QRN_ICON_FILES "")
foreach(size ${QRN_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/${QRN_ICON}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps
    COMMAND ${QRN_RSVG} -w ${size} -h ${size} ${CMAKE_CURRENT_SOURCE_DIR}/resources/src/icon.svg -o ${png}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/src/icon.svg)
  list(APPEND QRN_ICON_FILES ${png})
endforeach()
add_custom_target(qrn_menu ALL DEPENDS ${QRN_DESKTOP_FILES} ${QRN_METAINFO} ${QRN_ICON_FILES})

install(FILES ${QRN_DESKTOP_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QRN_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/src/icon.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${QRN_ICON}.svg)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QRN_BRAND_DIR})
set(QRN_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${QRN_CHANGELOG}
  COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${QRN_CHANGELOG}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
add_custom_target(qrn_changelog ALL DEPENDS ${QRN_CHANGELOG})
install(FILES ${QRN_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QRN_BRAND_DIR})

# The package's own tests (tests/packaging) need the generated tool list and
# every file the package holds.
if(TARGET test_packaging)
  set(programs "")
  foreach(src ${QRN_APPS})
    get_filename_component(prog ${src} NAME_WE)
    list(APPEND programs ${prog})
  endforeach()
  target_sources(test_packaging PRIVATE ${QRN_TOOL_LIST_CPP})
  target_link_libraries(test_packaging PRIVATE qrn_packaging)
  target_compile_definitions(test_packaging PRIVATE QRN_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  add_dependencies(test_packaging qrn_menu qrn_changelog ${programs})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QRN_BRAND_DIR})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Zorvane <support@zorvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Arabic desktop tools: a text reader and everyday helpers")
set(CPACK_PACKAGE_DESCRIPTION "A family of small tools with an Arabic, right-to-left, dark
interface, one program each: a text-to-speech reader that also saves
speech as WAV or MP3, and the everyday and video tools of the same host.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs run or load by name rather than link: the libraries
# opened on first use (libespeak-ng.so.1, libcurl.so.4, libpulse-simple.so.0,
# libpulse.so.0 and libdbus-1.so.3) are invisible to dpkg-shlibdeps. libcurl 7.85 is the
# first to take the protocol lists the HTTPS client sets.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libespeak-ng1 (>= 1.51), libcurl4 (>= 7.85.0), libpulse0, libdbus-1-3, ffmpeg, espeak-ng-data, fonts-noto-core, fonts-noto-ui-core, fonts-dejavu-core, fonts-symbola, xdg-utils")
# The desktop's own open and save dialogs where no XDG portal shows them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity | kdialog")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QRN_SITE}/)
include(CPack)
