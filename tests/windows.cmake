# The Windows build's tests, run under Wine by tests/windows/run_wine.sh:
# the pure-logic tests of every area (no Tk, no POSIX) in one program, and
# the tests of the Windows backends in another. Google Test is built from
# Debian's source copy.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Logic tests: every *_logic_test.cpp, the text helpers, and the other
# tests that need neither Tk nor a POSIX system.
file(GLOB_RECURSE QRN_WIN_LOGIC_TESTS CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/*_logic_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/text/*_test.cpp)
list(APPEND QRN_WIN_LOGIC_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/blocks/format_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/look/colour_maps_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/look/fonts_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tools/text_to_speech_subtitles_test.cpp)
# A logic test that needs POSIX (the test helpers for scratch folders,
# private displays and child processes, or setenv and the like) stays
# Linux-only; the configure step says which.
foreach(src ${QRN_WIN_LOGIC_TESTS})
  file(STRINGS ${src} posix REGEX
    "#include [<\"](unistd\\.h|spawn\\.h|signal\\.h|sys/|tests/support/(scratch|scratch_env|tk_env|private_display|tied_spawn|sink_recorder|fake_file_manager)\\.h)|::(setenv|unsetenv|mkdtemp|fork|kill)\\(")
  if(posix)
    list(REMOVE_ITEM QRN_WIN_LOGIC_TESTS ${src})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    message(STATUS "Windows logic tests: ${rel} needs POSIX, left to Linux")
  endif()
endforeach()
file(GLOB QRN_WIN_BACKEND_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*_test.cpp)

foreach(t logic:QRN_WIN_LOGIC_TESTS backends:QRN_WIN_BACKEND_TESTS)
  string(REPLACE ":" ";" parts ${t})
  list(GET parts 0 name)
  list(GET parts 1 var)
  add_executable(test_win_${name} ${${var}})
  target_link_libraries(test_win_${name} PRIVATE qrn gtest gtest_main)
  target_compile_definitions(test_win_${name} PRIVATE
    QRN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data" QRN_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(test_win_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(test_win_${name} qrn_resources)
endforeach()
