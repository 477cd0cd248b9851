# The list of tool programs as the menu generators see it: written to
# generated/packaging/tool_list.cpp from app/*.cpp, where each program names
# its tool class in standalone::run<...> and the headers it includes declare
# it. Sets QRN_TOOL_IDS (the product ids, in the programs' order).
set(QRN_TOOL_INCLUDES "")
set(QRN_TOOL_CLASSES "")
foreach(src ${QRN_APPS})
  file(READ ${src} text)
  string(REGEX MATCHALL "#include \"[^\"]+\"" incs "${text}")
  list(APPEND QRN_TOOL_INCLUDES ${incs})
  string(REGEX MATCH "run<([A-Za-z0-9_:]+)>" found "${text}")
  if(NOT found)
    message(FATAL_ERROR "${src} names no tool class in standalone::run<...>")
  endif()
  list(APPEND QRN_TOOL_CLASSES ${CMAKE_MATCH_1})
endforeach()
# Editing a program's entry regenerates the list.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QRN_APPS})
list(REMOVE_DUPLICATES QRN_TOOL_INCLUDES)
list(JOIN QRN_TOOL_INCLUDES "\n" includes)
set(entries "")
set(QRN_TOOL_IDS "")
foreach(cls ${QRN_TOOL_CLASSES})
  string(APPEND entries "        entry_of<${cls}>(os),\n")
  string(REGEX REPLACE ".*::" "" id ${cls})
  list(APPEND QRN_TOOL_IDS ${id})
endforeach()
set(QRN_TOOL_LIST_CPP ${CMAKE_BINARY_DIR}/generated/packaging/tool_list.cpp)
file(CONFIGURE OUTPUT ${QRN_TOOL_LIST_CPP} CONTENT
"// Generated from app/*.cpp by packaging/tool_list.cmake.
${includes}
#include \"packaging/tool_entry.h\"
#include \"packaging/tool_list.h\"

namespace packaging {

std::vector<ToolEntry> tool_entries(platform::Os os) {
    return {
${entries}    };
}

}  // namespace packaging
" @ONLY)
