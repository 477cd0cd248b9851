/*
 * Builds the installer's include text in one pass over the tools, collecting one macro call per
 * tool and remembering the reader's entry for the defines written ahead of the table. Names go
 * through shortcut_name first and nsis_quoted second, so characters refused in file names are gone
 * before NSIS escaping. Nothing is returned unless both checks pass.
 */
#include "packaging/start_menu.h"

#include <set>
#include <stdexcept>

namespace packaging {

std::string nsis_quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            // NSIS expands "$" inside quotes, so a literal one is doubled: "a$b" comes out as
            // "a$$b".
            case '$':
                out += "$$";
                break;
            case '"':
                out += "$\\\"";
                break;
            case '`':
                out += "$\\`";
                break;
            case '\n':
                out += ' ';
                break;
            case '\r':
            case '\t':
                out += ' ';
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

std::string shortcut_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        // The cast keeps UTF-8 bytes of 0x80 and above from counting as negative control
        // characters, so Arabic names pass unchanged.
        const bool refused = static_cast<unsigned char>(c) < 0x20 ||
                             std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
        out += refused ? '-' : c;
    }
    // Windows drops trailing dots and spaces from a file name.
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    // A name made only of dots and spaces, such as ". .", ends up empty here and still needs a
    // file name.
    return out.empty() ? "-" : out;
}

std::string start_menu_nsh(const Install& in, const std::vector<ToolEntry>& tools,
                           std::string_view data_folder, std::string_view reader,
                           std::string (*run_value)(std::string_view tool)) {
    // Points into `tools`, which stays unchanged for the whole call.
    const ToolEntry* reader_entry = nullptr;
    std::string table;
    std::set<std::string> links;
    for (const auto& t : tools) {
        if (t.product_id == reader) reader_entry = &t;
        // Two tools of one name would share one shortcut file.
        if (!links.insert(shortcut_name(t.name)).second)
            throw std::invalid_argument("two tools are named " + t.name);
        // Without an Arabic description the comment says what the desktop
        // entry's English comment says.
        const std::string comment =
            t.description.empty() ? t.generic_name + " (" + in.brand_en + ")" : t.description;
        // "${MACRO}" is written out literally; NSIS replaces it with the macro name given to
        // QRN_EACH_PROGRAM.
        table += "  !insertmacro ${MACRO} " + nsis_quoted(t.product_id) + " " +
                 nsis_quoted(shortcut_name(t.name)) + " " + nsis_quoted(comment) + " " +
                 nsis_quoted(run_value(t.product_id)) + "\n";
    }
    if (!reader_entry)
        throw std::invalid_argument("the desktop shortcut's program " + std::string(reader) +
                                    " is not a tool");
    std::string out = "; Generated from the tool classes by qrn_start_menu.\n";
    out += "!define QRN_MENU_FOLDER " + nsis_quoted(shortcut_name(in.brand_ar)) + "\n";
    out += "!define QRN_DATA_FOLDER " + nsis_quoted(data_folder) + "\n";
    out += "!define QRN_READER_EXE " + nsis_quoted(reader_entry->product_id + ".exe") + "\n";
    out += "!define QRN_READER_NAME " + nsis_quoted(shortcut_name(reader_entry->name)) + "\n";
    out += "!macro QRN_EACH_PROGRAM MACRO\n" + table + "!macroend\n";
    return out;
}

}  // namespace packaging
