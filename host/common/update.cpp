/*
 * Asks the site's version service whether a newer release exists and, if so, adds a button that
 * leads to the download page. update_button waits until its parent is shown, builds the request
 * from the settings on the UI thread and lets a worker send it and judge the answer; polling
 * brings the result back, and only then is the button made. check_update runs the same two steps
 * in one blocking call. Versions compare as lists of at most four whole numbers, kept as digit
 * strings so that their length has no limit.
 */
#include <unicode/uchar.h>

#include "blocks/helpers/run_bg.h"
#include "blocks/helpers/shell.h"
#include "host/common.h"
#include "host/common/polling.h"
#include "platform/https.h"
#include "platform/thread.h"
#include "platform/uri.h"
#include "text/json_text.h"
#include "text/utext.h"
#include "tk/tk.h"

namespace common {

namespace {

constexpr std::size_t kMaxVersion = 20;
constexpr std::size_t kMaxNotes = 400;
constexpr std::string_view kButtonText = "⬆ تحديث جديد";
constexpr std::string_view kQuestionTitle = "تحديث جديد";

// A whole number the way the version service's pieces are read: white
// space around it, one sign, any Unicode decimal digits, and single
// underscores between digits.
std::optional<Whole> parse_whole(std::string_view piece) {
    const std::string s = utext::strip(piece);
    std::size_t i = 0;
    Whole w;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) w.negative = s[i++] == '-';
    std::string digits;
    bool after_underscore = false;
    while (i < s.size()) {
        const char32_t c = utext::next(s, i);
        if (c == U'_') {
            // An underscore needs a digit right before it, so "_1" and "1__0" fail while "1_000"
            // reads as 1000; one at the end is caught after the loop.
            if (digits.empty() || after_underscore) return std::nullopt;
            after_underscore = true;
            continue;
        }
        if (u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
        // Digits of every script are folded to ASCII, so an Arabic-Indic three is stored as "3"
        // and the comparison can work on plain characters.
        digits += static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(c)));
        after_underscore = false;
    }
    if (digits.empty() || after_underscore) return std::nullopt;
    const std::size_t nz = digits.find_first_not_of('0');
    // "007" becomes "7" and "000" becomes "0"; operator<=> relies on there being no leading zeros.
    w.digits = nz == std::string::npos ? "0" : digits.substr(nz);
    // Without this "-0" would rank below "0", since the comparison looks at the sign first.
    if (w.digits == "0") w.negative = false;
    return w;
}

// An empty function here means that show_button asks through helpers::ask instead.
Question& question() {
    static Question ask;
    return ask;
}

void show_button(const tk::Widget& parent, const std::string& product, const Update& u) {
    auto button =
        tk::make(parent, "ttk::button", {{"-text", kButtonText}, {"-style", "Accent.TButton"}});
    // Made now and captured by value: `u` is only a reference, and the click may come long after
    // it is gone.
    const std::string message = update_message(u);
    button.configure({{"-command", tk::command(button, [button, product, message] {
                           const bool yes =
                               question()
                                   ? question()(button, std::string(kQuestionTitle), message)
                                   : helpers::ask(kQuestionTitle, message, {.owner = button});
                           if (yes) open_url(download_url(product));
                       })}});
    button.pack({{"-side", "left"}, {"-padx", "0 8"}});
}

}  // namespace

std::strong_ordering Whole::operator<=>(const Whole& o) const {
    if (negative != o.negative)
        return negative ? std::strong_ordering::less : std::strong_ordering::greater;
    // Without leading zeros the longer number is the larger, so "10" beats "9" by length; equal
    // lengths can be compared as text.
    auto by_size = digits.size() <=> o.digits.size();
    auto mag = by_size != 0 ? by_size : digits.compare(o.digits) <=> 0;
    // For two negatives the order of the magnitudes is reversed: 3 is greater than 2, so -3 comes
    // out less than -2.
    return negative ? 0 <=> mag : mag;
}

// Splits at the dots and reads at most four pieces, so "1.2.3.4.5" gives 1, 2, 3, 4 and the rest
// is ignored.
VersionList _vtuple(const nlohmann::ordered_json& value) {
    const std::string s = utext::strip(text::text_form(value));
    VersionList out;
    std::size_t start = 0;
    for (int n = 0; n < 4; ++n) {
        const std::size_t dot = s.find('.', start);
        // For the last piece `dot` is npos, and the huge count that results is clamped by substr
        // to the end of the string.
        auto piece = parse_whole(std::string_view(s).substr(start, dot - start));
        // One bad piece discards the good ones before it: "1.2.x", or "1." with its empty last
        // piece, gives a list of a single default Whole.
        if (!piece) return {Whole{}};
        out.push_back(std::move(*piece));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out;
}

std::string to_string(const VersionList& v) {
    std::string s;
    for (const Whole& w : v)
        s += (s.empty() ? "" : ".") + std::string(w.negative ? "-" : "") + w.digits;
    return s;
}

namespace {

// The question to the version service, made from the settings on the
// calling thread; nothing when there is no site to ask.
std::optional<platform::HttpsRequest> version_request(std::string_view product,
                                                      std::string_view current) {
    // An empty site ends the check here, before anything is sent.
    const std::string root = site();
    if (root.empty()) return std::nullopt;
    platform::HttpsRequest req;
    req.url = root + "/wp-json/zorvane/v1/version?product=" + platform::form_encode(product) +
              "&v=" + platform::form_encode(current);
    req.user_agent = "Zorvane-App";
    req.connect_timeout_ms = 8000;
    req.read_timeout_ms = 8000;
    req.extra_ca_file = extra_ca_file();
    return req;
}

// Asks and reads the answer; touches nothing shared, so a worker the
// program abandons at exit never reads state that is being torn down.
std::optional<Update> ask_version(const std::optional<platform::HttpsRequest>& req,
                                  std::string_view current) {
    if (!req) return std::nullopt;
    // Stays an empty object when the request fails or the body is not a JSON object, so those
    // cases take the same path as an answer without "ok".
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    if (auto answer = platform::https_get(*req)) {
        // An error status is read the same way: its body may still say ok.
        if (auto j = text::parse_json(answer->body); j && j->is_object()) data = std::move(*j);
    }
    auto field = [&](const char* key) -> nlohmann::ordered_json {
        auto it = data.find(key);
        return it == data.end() ? nlohmann::ordered_json() : *it;
    };
    if (!text::truthy(field("ok"))) return std::nullopt;
    // An answer that leaves the version out counts as "0", which does not pass as newer than an
    // ordinary release.
    nlohmann::ordered_json version = data.contains("version") ? field("version") : "0";
    // Only a strictly greater version is reported, and pieces compare as numbers: "1.10" is newer
    // than "1.9", while an equal version gives nothing.
    if (!(_vtuple(version) > _vtuple(std::string(current)))) return std::nullopt;
    const auto notes = field("notes");
    // The limits shorten only the text to be shown; the comparison above used the whole version.
    return Update{
        utext::prefix(text::text_form(version), kMaxVersion),
        text::truthy(notes) ? utext::prefix(text::text_form(notes), kMaxNotes) : std::string()};
}

}  // namespace

// Blocks the caller for the whole exchange, which is why update_button runs the two steps apart.
std::optional<Update> check_update(std::string_view product, std::string_view current) {
    return ask_version(version_request(product, current), current);
}

std::string download_url(std::string_view product) {
    // With no usable site only the path and query remain, and open_url ignores such an address
    // because it lacks the https beginning.
    return site() + "/?vk_get=" + platform::percent_encode_path(product);
}

std::string update_message(const Update& u) {
    std::string m =
        "فيه نسخة جديدة من البرنامج (" + u.version + ") — إنت عندك " + std::string(VERSION) + ".";
    if (!u.notes.empty()) m += "\n\nالجديد:\n" + u.notes;
    m += "\n\nحمّلها من موقع زورفان وشغّلها مكان القديمة. بياناتك وإعداداتك مش هتضيع.";
    m += "\n\nأفتح صفحة التحميل؟";
    return m;
}

void set_question_box(Question ask) { question() = std::move(ask); }

void update_button(const tk::Widget& parent, std::string_view product) {
    update_button(parent, product, UPDATE_POLL);
}

void update_button(const tk::Widget& parent, std::string_view product, const Polling& timing) {
    // A late answer is dropped: the check runs again at the next start.
    tk::after_shown(parent, helpers::AFTER_FIRST_FRAME_MS,
                    [parent, timing, pid = std::string(product)] {
                        // The request is built in the worker's capture list, which is evaluated
                        // here on the UI thread, so the worker itself never reads the settings.
                        helpers::run_bg_polled(
                            parent, timing,
                            [req = version_request(pid, VERSION)] {
                                platform::background_priority();
                                return ask_version(req, VERSION);
                            },
                            [parent, pid](helpers::Outcome<std::optional<Update>> answer) {
                                // A failed check is silent, like no newer version.
                                if (answer.ok() && answer.value())
                                    show_button(parent, pid, *answer.value());
                            });
                    });
}

}  // namespace common
