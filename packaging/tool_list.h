// Every tool program's menu entry, in the order of the programs' names.
// The definition is generated at configure time from app/*.cpp: each
// program's tool class goes through entry_of, so a new program gets its
// entry without anyone listing it here.
#pragma once

#include <vector>

#include "packaging/menu_entry.h"
#include "platform/os.h"

namespace packaging {

// `os`: the system whose words the texts use (the installer's table is
// written on Linux for Windows).
std::vector<ToolEntry> tool_entries(platform::Os os = platform::OS);

}  // namespace packaging
