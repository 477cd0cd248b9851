/*
 * Keeps the link list and donation link current: a refresh fetches the links page, parses its HTML
 * and replaces the cache file, and current_links lays that cache over the built-in settings at
 * each call. The file is the only channel between the two, so a refresh shows up at the next call
 * without shared memory or locks. Page and cache entries both pass through _safe, on the way in
 * and again on the way out. A failed fetch or an unusable page leaves the old cache in place.
 */
#include <array>
#include <system_error>

#include "blocks/helpers/run_bg.h"
#include "host/common.h"
#include "host/common/refresh.h"
#include "platform/files.h"
#include "platform/https.h"
#include "platform/thread.h"
#include "text/html_refs.h"
#include "text/json_text.h"
#include "text/regex.h"
#include "text/utext.h"
#include "text/utf8_path.h"

namespace common {

namespace {

constexpr std::size_t kMaxLinks = 10;
constexpr std::size_t kMaxName = 24;
// Inclusive: 299 characters pass, 300 do not.
constexpr std::size_t kMaxUrl = 299;
constexpr std::array<std::string_view, 4> _DONATE_WORDS = {"ادعمنا", "دونيشن", "تبرع", "donate"};
constexpr std::string_view kDefaultDonateLabel = "ادعمنا 💛";
constexpr std::string_view kCacheName = "links_cache.json";

// Case-sensitive, and matches at position 0 only, so leading spaces must be stripped first.
bool is_https(std::string_view s) { return s.rfind("https://", 0) == 0; }

std::optional<nlohmann::ordered_json> read_json_object(const std::filesystem::path& file) {
    auto j = text::read_json_file(file);
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

// Gives a shared null for a missing key or a non-object, so lookups can be chained without checks.
// The result refers into `obj`, which must outlive it.
const nlohmann::ordered_json& member(const nlohmann::ordered_json& obj, std::string_view key) {
    static const nlohmann::ordered_json kNull;
    if (!obj.is_object()) return kNull;
    auto it = obj.find(key);
    return it == obj.end() ? kNull : *it;
}

// A JSON string as the cache writes it: UTF-8 unescaped, only what JSON
// requires escaped.
std::string quoted(const std::string& s) {
    return nlohmann::ordered_json(s).dump(-1, ' ', false,
                                          nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

LinkList _safe(const nlohmann::ordered_json& value) {
    LinkList out;
    if (!value.is_array()) return out;
    for (const auto& item : value) {
        // A bad entry is skipped without ending the list, and does not count towards the limit of
        // ten.
        if (!item.is_array() || item.size() != 2) continue;
        // A long name is cut to fit, whereas a long address below rejects the entry, since a cut
        // address would lead elsewhere.
        std::string name = utext::prefix(utext::strip(text::text_form(item[0])), kMaxName);
        std::string url = utext::strip(text::text_form(item[1]));
        if (name.empty() || !is_https(url) || utext::length(url) > kMaxUrl) continue;
        out.emplace_back(std::move(name), std::move(url));
        if (out.size() == kMaxLinks) break;
    }
    return out;
}

CurrentLinks current_links() {
    CurrentLinks cur;
    cur.links = _safe(member(SETTINGS, "links"));
    const auto& donate = member(SETTINGS, "donate_url");
    if (!donate.is_null()) cur.donate_url = text::text_form(donate);
    if (auto cache = read_json_object(links_cache_file())) {
        // The cached list replaces the built-in one whole, never merged. An empty one, as written
        // for a page holding only a donation link, leaves the built-in list standing.
        if (LinkList cached = _safe(member(*cache, "links")); !cached.empty())
            cur.links = std::move(cached);
        const auto& cached_donate = member(*cache, "donate_url");
        if (!cached_donate.is_null()) {
            // The cache holds "" when the page had no donation link; that fails this test and the
            // built-in link stays.
            if (std::string url = text::text_form(cached_donate); is_https(url))
                cur.donate_url = std::move(url);
        }
    }
    const auto& label = member(SETTINGS, "donate_label");
    // A label of null, "", 0 or false gives the default, so the button always has text.
    cur.donate_label = label.is_null() || !text::truthy(label) ? std::string(kDefaultDonateLabel)
                                                               : text::text_form(label);
    return cur;
}

Page _parse_page(std::string_view html) {
    static const text::Regex inline_tags(R"(</?(a|span|strong|b|em|i|code|mark)\b[^>]*>)");
    static const text::Regex any_tag("<[^>]+>");
    // Inline tags vanish without a trace, so a name and its linked address stay on one line; every
    // other tag becomes a line break. References are decoded last, so an escaped "<" in the text
    // is not mistaken for a tag.
    const std::string text =
        text::decode_html_refs(any_tag.replace_all(inline_tags.replace_all(html, ""), "\n"));

    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    std::string donate;
    for (const std::string& line : utext::split_lines(text)) {
        const std::size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        std::string name = utext::strip(std::string_view(line).substr(0, bar));
        // Only the first word after the bar counts: "Shop | ADDRESS (new)" yields the name "Shop"
        // and ADDRESS alone.
        std::string url = utext::first_word(utext::strip(std::string_view(line).substr(bar + 1)));
        if (!is_https(url)) continue;
        const std::string lower = utext::to_lower(name);
        bool is_donate = false;
        // Matched anywhere in the lowercased name, so "Donate now" counts.
        for (auto w : _DONATE_WORDS) is_donate = is_donate || lower.find(w) != std::string::npos;
        if (is_donate)
            donate = std::move(url);
        else
            pairs.push_back({std::move(name), std::move(url)});
    }
    return Page{_safe(pairs), std::move(donate)};
}

std::string links_page_api() {
    const std::string root = site();
    return root.empty() ? std::string()
                        : root + "/wp-json/wp/v2/pages?slug=app-links&_fields=content";
}

// Builds the object by hand, with quoted() escaping each string, in the shape current_links reads:
// {"links": [["name", "address"]], "donate_url": "..."}.
bool write_links_cache(const std::filesystem::path& file, const Page& page) {
    std::string text = "{\"links\": [";
    for (std::size_t i = 0; i < page.links.size(); ++i) {
        if (i) text += ", ";
        text += "[" + quoted(page.links[i].first) + ", " + quoted(page.links[i].second) + "]";
    }
    text += "], \"donate_url\": " + quoted(page.donate_url) + "}";

    // Two windows may refresh at once: each replace goes through a
    // temporary of its own, so a reader sees the old file or a whole new one.
    try {
        platform::replace_file(file, text);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::filesystem::path links_cache_file() { return app_dir() / utext::path_from_utf8(kCacheName); }

// Built before the worker starts, so the worker holds its own copy of the address and settings.
platform::HttpsRequest links_request() {
    platform::HttpsRequest req;
    req.url = links_page_api();
    req.user_agent = std::string(BRAND_EN) + "/" + std::string(VERSION);
    req.connect_timeout_ms = 3000;
    req.read_timeout_ms = 3000;
    req.extra_ca_file = extra_ca_file();
    return req;
}

bool refresh_links_now(const platform::HttpsRequest& req, const std::filesystem::path& cache) {
    auto answer = platform::https_get(req);
    if (!answer || answer->status < 200 || answer->status >= 300) return false;
    auto j = text::parse_json(answer->body);
    // The answer is an array of pages, and the first is used. The empty check must come before the
    // [0] below.
    if (!j || !j->is_array() || j->empty()) return false;
    const auto& rendered = member(member((*j)[0], "content"), "rendered");
    if (!rendered.is_string()) return false;
    Page page = _parse_page(rendered.get_ref<const std::string&>());
    // Writing an empty page would wipe out a good cache.
    if (page.links.empty() && page.donate_url.empty()) return false;
    return write_links_cache(cache, page);
}

void refresh_links_online(std::function<void()> done) {
    // The same detached worker as run_bg's: the program never waits for it,
    // and it touches nothing but its own copies, the cache file and whatever
    // `done` shares. Every failure, a thread that cannot start included,
    // ends it silently.
    try {
        helpers::run_detached(
            [req = links_request(), file = links_cache_file(), done = std::move(done)] {
                try {
                    platform::background_priority();
                    // `done` runs only after the cache was replaced, so it can read the new links.
                    if (refresh_links_now(req, file) && done) done();
                } catch (...) {
                }
            });
    } catch (...) {
    }
}

}  // namespace common
