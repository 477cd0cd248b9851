#include "tk/dialogs.h"

#include "tk/display.h"
#include "tk/interp.h"

namespace tk {
namespace {

// Rewrites the text of option `name` with `fn`.
template <class Fn>
void rewrite(Options& opts, std::string_view name, Fn fn) {
    for (auto& o : opts)
        if (o.name == name && o.value.is_text()) o.value = fn(o.value.text());
}

std::string run(std::string_view command, const Options& opts) {
    Cmd c{command};
    c.add(opts);
    return c.str();
}

// A text of Tk's own dialogs in display form; the system's dialogs
// (Windows) lay out each text as a whole and get it unchanged.
std::string dialog_text(std::string_view logical) {
    return needs_visual_text() ? display(logical) : std::string(logical);
}

// -filetypes first: a list of {description patterns} pairs, where the
// patterns are themselves a list ("*.mp4 *.mkv").
Options with_types(Options opts, const FileTypes& types) {
    std::vector<std::string> entries;
    for (const auto& [desc, patterns] : types)
        entries.push_back(list_obj({dialog_text(desc), patterns}).str());
    opts.insert(opts.begin(), {"-filetypes", list_obj(entries).str()});
    return opts;
}

// The buttons of Tk's own message box (X11) come from its message
// catalog, looked up in the ::tk namespace for msgcat's locale. The
// program speaks Arabic, so that is its locale, and these are the texts;
// without an "&", so no letter is underlined (an index into the display
// form would mark the wrong one).
constexpr std::pair<std::string_view, std::string_view> BUTTONS[] = {
    {"&OK", "تمام"},     {"&Cancel", "إلغاء"},    {"&Yes", "أيوه"},     {"&No", "لأ"},
    {"&Abort", "إنهاء"}, {"&Retry", "حاول تاني"}, {"&Ignore", "تجاهل"},
};

void arabic_buttons() {
    static bool done = false;
    if (done) return;
    done = true;
    try {
        call({"package", "require", "msgcat"});
        call({"::msgcat::mclocale", "ar"});
        // mcset records for the namespace it is called from: a fixed body
        // run in ::tk, the texts passed to it as arguments.
        const Obj in_tk = list_obj({"src dst", "::msgcat::mcset ar $src $dst", "::tk"});
        for (const auto& [source, arabic] : BUTTONS)
            Cmd{"apply", in_tk, source, dialog_text(arabic)}.run();
    } catch (const Error&) {
        // No catalog: the box keeps Tk's English buttons.
    }
}

}  // namespace

std::string message_box(Options opts) {
    arabic_buttons();
    // On X11 the box shows its message and detail in labels that wrap at
    // three inches (message in TkCaptionFont, detail in TkDefaultFont);
    // breaking the lines first, a little narrower, keeps Tk from breaking
    // the display text again.
    // Elsewhere the system's own box lays out each text as a whole.
    if (needs_visual_text()) {
        const double width = pixels("3i") - 4;
        rewrite(opts, "-message",
                [&](const std::string& s) { return display_wrapped(s, width, "TkCaptionFont"); });
        rewrite(opts, "-detail",
                [&](const std::string& s) { return display_wrapped(s, width, "TkDefaultFont"); });
    }
    return run("tk_messageBox", opts);
}

std::string get_save_file(Options opts, const FileTypes& types) {
    return run("tk_getSaveFile", with_types(std::move(opts), types));
}

std::string get_open_file(Options opts, const FileTypes& types) {
    return run("tk_getOpenFile", with_types(std::move(opts), types));
}

std::string choose_directory(Options opts) { return run("tk_chooseDirectory", opts); }

}  // namespace tk
