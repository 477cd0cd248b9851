/*
 * Turns paths, questions and command texts into requests to the platform layer. Paths are first
 * made absolute and normalised, then handed to the file manager, the desktop opener or the trash.
 * Elevated starts go out as argument lists, either split from a parameter text or built around a
 * terminal script. Failures leave in two ways: the opening functions throw, while the privilege
 * and trash functions turn a platform exception into false.
 */
#include "blocks/helpers/shell.h"

#include <cstdlib>
#include <stdexcept>

#include "blocks/helpers/run_bg.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/uri.h"
#include "text/bidi.h"
#include "text/utf8_path.h"
#include "tk/dialogs.h"
#include "tk/tk.h"

namespace helpers {

namespace fs = std::filesystem;

// An empty WINDIR counts as unset; otherwise the result would be the relative path "Fonts".
fs::path font_dir_from(const char* windir) {
    return fs::path(windir && *windir ? windir : "C:\\Windows") / "Fonts";
}

const fs::path FONT_DIR = font_dir_from(std::getenv("WINDIR"));

fs::path normalised(const fs::path& p) {
    fs::path n = fs::absolute(p).lexically_normal();
    // "/a/b/" names the folder "/a/b"; the file manager wants it without
    // the empty last part.
    if (n.has_parent_path() && !n.has_filename() && n != n.root_path()) n = n.parent_path();
    return n;
}

std::string file_uri(const fs::path& absolute) {
    return "file://" + platform::percent_encode_path(utext::utf8_of(absolute));
}

void show_in_folder(const fs::path& p) {
    fs::path n = normalised(p);
    try {
        platform::file_manager_show({file_uri(n)});
        return;
    } catch (const std::exception&) {
        // No file manager speaks the request: open the folder instead.
    }
    platform::desktop_open(utext::utf8_of(n.parent_path()));
}

void show_in_folder_bg(const tk::Widget& owner, const fs::path& p,
                       std::function<void(const std::exception_ptr&)> failed) {
    // The lambda holds its own copy of the path, because the caller's reference may be gone before
    // the worker runs.
    run_bg(
        owner, [p] { show_in_folder(p); },
        [failed = std::move(failed)](Outcome<Done> o) {
            if (!o.ok() && failed) failed(o.error());
        });
}

void open_path(const fs::path& p) {
    fs::path n = normalised(p);
    std::error_code ec;
    // With `ec` given, a path that cannot be examined counts as missing instead of throwing a
    // filesystem error.
    if (!fs::exists(n, ec))
        throw std::runtime_error("مفيش ملف أو فولدر اسمه \"" + bidi::ltr(utext::utf8_of(n)) + "\"");
    // Absolute, so a name that starts with "-" is never taken for an option.
    platform::desktop_open(utext::utf8_of(n));
}

bool ask(std::string_view title, std::string_view msg, const AskOptions& opts) {
    tk::Options o{{"-icon", "question"}, {"-type", "yesno"}, {"-title", title}, {"-message", msg}};
    if (opts.owner.valid())
        o.push_back({"-parent", tk::call({"winfo", "toplevel", opts.owner.path()})});
    o.push_back({"-default", opts.yes_destroys_data ? "no" : "yes"});
    return tk::message_box(std::move(o)) == "yes";
}

bool is_admin() {
    try {
        return platform::elevated();
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> split_args(std::string_view args) {
    // The rules programs use for their own command line on Windows:
    // white space separates words, double quotes group, a backslash
    // escapes a double quote.
    std::vector<std::string> words;
    std::string cur;
    bool in_word = false, quoted = false;
    for (size_t i = 0; i < args.size(); ++i) {
        char c = args[i];
        // Only a backslash right before a quote is special; any other stays, so C:\dir passes
        // unchanged. For example, -m "a b" \"c gives three words: -m, then a b, then "c.
        if (c == '\\' && i + 1 < args.size() && args[i + 1] == '"') {
            cur += '"';
            in_word = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            // A quote starts a word even with nothing inside, so "" yields an empty argument
            // instead of vanishing.
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n')) {
            if (in_word) words.push_back(std::move(cur));
            cur.clear();
            in_word = false;
        } else {
            cur += c;
            in_word = true;
        }
    }
    // The last word has no white space after it to end it; an unclosed quote also ends here, with
    // its spaces kept.
    if (in_word) words.push_back(std::move(cur));
    return words;
}

bool run_as_admin(const std::string& exe, const std::string& args) {
    // The program is an element of its own and is not split, so a path with spaces needs no
    // quotes.
    std::vector<std::string> argv{exe};
    auto words = split_args(args);
    argv.insert(argv.end(), words.begin(), words.end());
    try {
        return platform::start_elevated(argv);
    } catch (const std::exception&) {
        return false;
    }
}

std::string admin_script(const std::string& cmd, bool keep_open) {
    return platform::console_script(cmd, keep_open);
}

bool admin_cmd(const std::string& cmd, bool keep_open) {
    auto argv = platform::terminal_running(admin_script(cmd, keep_open));
    if (argv.empty()) return false;
    try {
        return platform::start_elevated(argv);
    } catch (const std::exception&) {
        return false;
    }
}

bool recycle(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    // symlink_status looks at the link itself, so a link whose target is gone can still be moved
    // to the trash.
    if (ec || !fs::exists(fs::symlink_status(abs, ec))) return false;
    try {
        return platform::move_to_trash(normalised(abs));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace helpers
