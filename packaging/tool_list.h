// Every tool program's menu entry, in the order of the programs' names.
// The definition is generated at configure time from app/*.cpp: each
// program's tool class goes through entry_of, so a new program gets its
// entry without anyone listing it here.
#pragma once

#include <vector>

#include "packaging/menu_entry.h"

namespace packaging {

std::vector<ToolEntry> tool_entries();

}  // namespace packaging
