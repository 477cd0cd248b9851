/*
 * Builds the text of the desktop entries and the AppStream metainfo, and the names of their files,
 * without touching the disk. Values are escaped as they enter the output, by desktop_value or
 * xml_text according to the format, so callers pass plain text. The metainfo refers to each entry
 * through desktop_file_name, which keeps its launchables in step with the entry files.
 */
#include "packaging/menu_entry.h"

#include <cctype>

namespace packaging {
namespace {

// A string value of a desktop entry: one line, with its backslashes kept.
std::string desktop_value(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            // A raw line break would end the key and leave the rest as a broken line.
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Makes one pass, so the ampersand of an inserted entity is not escaped again. Arabic text passes
// unchanged, since no byte of a multi-byte UTF-8 character equals one of these five.
std::string xml_text(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

// Puts a space before a capital that follows anything but a capital: TextReader becomes Text
// Reader and Mp3Player becomes Mp3 Player, while PDFTools stays whole because its T follows a
// capital.
std::string words_of(std::string_view product_id) {
    std::string out;
    for (size_t i = 0; i < product_id.size(); ++i) {
        // std::isupper is undefined for negative values, which a plain char can hold.
        const auto c = static_cast<unsigned char>(product_id[i]);
        if (i > 0 && std::isupper(c) && !std::isupper(static_cast<unsigned char>(product_id[i - 1])))
            out += ' ';
        out += static_cast<char>(c);
    }
    return out;
}

std::string desktop_file_name(const Install& in, const ToolEntry& t) {
    return in.id_prefix + "." + t.product_id + ".desktop";
}

std::string desktop_entry(const Install& in, const ToolEntry& t) {
    std::string out = "[Desktop Entry]\nType=Application\nVersion=1.4\n";
    auto key = [&out](std::string_view k, std::string_view v) {
        out += std::string(k) + "=" + desktop_value(v) + "\n";
    };
    key("Name", words_of(t.product_id));
    key("Name[ar]", t.name);
    key("GenericName", t.generic_name);
    key("Comment", t.generic_name + " (" + in.brand_en + ")");
    // Without this key an Arabic desktop falls back to the plain Comment.
    if (!t.description.empty()) key("Comment[ar]", t.description);
    // A product id is a C++ name: nothing in it needs quoting.
    key("Exec", t.product_id);
    // Menus leave the entry out when this program is not found.
    key("TryExec", t.product_id);
    key("Icon", in.icon);
    key("Terminal", "false");
    key("Categories", t.categories);
    // Lets the desktop match an open window to this entry, provided the window's class is the
    // product id.
    key("StartupWMClass", t.product_id);
    return out;
}

// The part before .metainfo.xml equals the component id written by metainfo; change both together.
std::string metainfo_file_name(const Install& in) {
    return in.id_prefix + "." + in.brand_en + ".metainfo.xml";
}

std::string metainfo(const Install& in, const std::vector<ToolEntry>& tools) {
    // One loop fills all four fragments in tool order; the finished list shows the English items
    // first, then the Arabic ones.
    std::string list, list_ar, launchables, binaries;
    for (const auto& t : tools) {
        list += "      <li>" + xml_text(words_of(t.product_id)) + ": " + xml_text(t.generic_name) +
                "</li>\n";
        list_ar += "      <li xml:lang=\"ar\">" + xml_text(t.name) + "</li>\n";
        launchables += "  <launchable type=\"desktop-id\">" + xml_text(desktop_file_name(in, t)) +
                       "</launchable>\n";
        binaries += "    <binary>" + xml_text(t.product_id) + "</binary>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<component type=\"desktop-application\">\n"
           "  <id>" + xml_text(in.id_prefix + "." + in.brand_en) + "</id>\n"
           "  <metadata_license>CC0-1.0</metadata_license>\n"
           "  <project_license>LicenseRef-proprietary</project_license>\n"
           "  <name>" + xml_text(in.brand_en) + "</name>\n"
           "  <name xml:lang=\"ar\">" + xml_text(in.brand_ar) + "</name>\n"
           "  <summary>Arabic desktop tools: a text reader and everyday helpers</summary>\n"
           "  <summary xml:lang=\"ar\">أدوات عربية للكمبيوتر: قارئ نصوص بالصوت وأدوات يومية</summary>\n"
           "  <description>\n"
           "    <p>A family of small tools with an Arabic, right-to-left, dark interface. "
           "Each tool is its own program with its own menu entry:</p>\n"
           "    <p xml:lang=\"ar\">مجموعة أدوات صغيرة بواجهة عربية من اليمين للشمال، كل أداة "
           "برنامج لوحدها في قائمة البرامج:</p>\n"
           "    <ul>\n" + list + list_ar +
           "    </ul>\n"
           "  </description>\n"
           "  <developer_name>" + xml_text(in.brand_en) + "</developer_name>\n"
           "  <url type=\"homepage\">" + xml_text(in.homepage) + "</url>\n" + launchables +
           "  <provides>\n" + binaries +
           "  </provides>\n"
           "  <content_rating type=\"oars-1.1\"/>\n"
           "  <releases>\n"
           "    <release version=\"" + xml_text(in.version) + "\" date=\"" +
           xml_text(in.release_date) + "\"/>\n"
           "  </releases>\n"
           "</component>\n";
}

}  // namespace packaging
