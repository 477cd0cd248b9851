// A tool class's menu entry, read off the class at compile time. Besides
// the contract's product_id, name and category, a class may declare
//   static constexpr std::string_view generic_name;        English
//   static constexpr std::string_view description;         Arabic
//   static constexpr std::string_view description_windows; Arabic, where
//                                       the words name Windows
//   static constexpr std::string_view desktop_categories;  freedesktop
// and the entry falls back on its product id's words, no Arabic comment
// (the name again would only repeat it) and its module's categories when
// it does not.
#pragma once

#include <string>

#include "host/tool_class.h"
#include "packaging/menu_entry.h"
#include "platform/os.h"
#include "tools/tools_video.h"

namespace packaging {

template <standalone::Tool T>
ToolEntry entry_of(platform::Os os = platform::OS) {
    ToolEntry e;
    e.product_id = std::string(T::product_id);
    e.name = std::string(T::name);
    if constexpr (requires { T::generic_name; })
        e.generic_name = std::string(T::generic_name);
    else
        e.generic_name = words_of(T::product_id);
    if constexpr (requires { T::description_windows; })
        e.description =
            std::string(os == platform::Os::windows ? T::description_windows : T::description);
    else if constexpr (requires { T::description; })
        e.description = std::string(T::description);
    if constexpr (requires { T::desktop_categories; })
        e.categories = std::string(T::desktop_categories);
    else
        e.categories =
            std::string(std::string_view(T::category) == tools_video::CAT ? MEDIA_CATEGORIES
                                                                          : OTHER_CATEGORIES);
    return e;
}

}  // namespace packaging
