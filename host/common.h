// The window chrome shared by every tool: brand and version, built-in
// settings, the app data folder, the header and footer, the link list with
// its online refresh, and the update notifier.
#pragma once

#include <compare>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "blocks/helpers/app_files.h"
#include "tk/widget.h"

namespace common {

inline constexpr std::string_view BRAND = "زورفان";
inline constexpr std::string_view BRAND_EN = "Zorvane";
inline constexpr std::string_view VERSION = "1.1";
using helpers::APP_DIR_NAME;

// ---- built-in settings ----

// The built-in settings: the object in links.json, read once at start and
// never written afterwards (so any thread may read it). Until then, and when
// the file is missing or not a JSON object: owner_ar = BRAND,
// owner_en = BRAND_EN, links = [].
extern const nlohmann::ordered_json& SETTINGS;
// The rights lines, made from the owners when the settings are read.
extern const std::string& RIGHTS_AR;
extern const std::string& RIGHTS_EN;

// Reads links.json from the resource folder, or the file that the
// environment variable QRN_LINKS_JSON names when it is set.
void load_settings();
// Reads the settings from `file` (the same rules); for tests and load_settings.
void load_settings_from(const std::filesystem::path& file);

// The maker's web site: the https root in the setting "site", without a
// trailing "/"; empty when the setting is missing or not https.
std::string site();
// The setting "extra_ca_file": a PEM file trusted besides the system's
// certificates (relative paths are taken from the settings file's folder).
std::filesystem::path extra_ca_file();

// The app data folder (Brixmont in the roaming application-data folder).
using helpers::app_dir;

// ---- opening web addresses ----

// Opens `url` in the default browser when it begins with "https://"
// (exactly); anything else is ignored.
void open_url(const std::string& url);
// Who opens an accepted address; tests put an observer here. An empty
// function brings back the browser.
void set_url_opener(std::function<void(const std::string&)> opener);

// ---- the link list ----

using LinkList = std::vector<std::pair<std::string, std::string>>;  // (name, address)

struct CurrentLinks {
    LinkList links;
    std::string donate_url;    // may be empty
    std::string donate_label;  // never empty
};

struct Page {
    LinkList links;
    std::string donate_url;
};

// At most 10 (name, address) pairs; names stripped, 1..24 characters;
// addresses stripped, "https://" and under 300 characters.
LinkList _safe(const nlohmann::ordered_json& value);
// The built-in list and donation link, overridden by links_cache.json in
// the app data folder where it holds something usable. Reads the cache
// anew at every call.
CurrentLinks current_links();
// Pulls "name | https://address" lines out of the links page's HTML.
Page _parse_page(std::string_view html);
// The WordPress REST query for the links page on the maker's site.
std::string links_page_api();
// Starts a worker that reads the links page and, when it holds a link or a
// donation link, replaces the cache and then calls `done` (on the worker
// thread). Returns at once; every failure is silent.
void refresh_links_online(std::function<void()> done = {});
// Replaces links_cache.json whole (through a temporary file in the same
// folder); false when it could not be written.
bool write_links_cache(const std::filesystem::path& file, const Page& page);

// ---- chrome ----

// Colour levels of the brand images' photos (see brand_image).
inline constexpr const char* BRAND_PALETTE = "16/16/16";

// The brand image for the root's screen scaling ("logo" or "mark"): the
// name of a Tk photo image, or nothing when Tk cannot load the file.
std::optional<std::string> brand_image(const tk::Widget& root, std::string_view kind = "logo");
// 34, 51 or 68: the size nearest to 34 x scale, the smaller on a tie.
int brand_size(double scale);
// An unpacked Tk label that shows `text` as a link to `url`.
tk::Widget _link(const tk::Widget& parent, std::string_view text, const std::string& url,
                 std::string_view color = {}, std::string_view font = {});
// Packs the brand header at the top of `root` and returns its button area.
tk::Widget brand_header(const tk::Widget& root, std::string_view title,
                        std::string_view subtitle = {});
// Packs the footer at the bottom of `root`, starts the link refresh and
// returns the footer's bar.
tk::Widget footer(const tk::Widget& root);
inline tk::Widget rights_bar(const tk::Widget& root) { return footer(root); }

// ---- update notifier ----

// One piece of a version list: a whole number of any size.
struct Whole {
    bool negative = false;
    std::string digits = "0";  // no leading zeros
    std::strong_ordering operator<=>(const Whole& o) const;
    bool operator==(const Whole& o) const = default;
};
using VersionList = std::vector<Whole>;

struct Update {
    std::string version;  // at most 20 characters
    std::string notes;    // at most 400 characters, maybe empty
};

// The version list of any value; [0] when a piece is not a whole number.
VersionList _vtuple(const nlohmann::ordered_json& value);
std::string to_string(const VersionList& v);
// Asks the version service; nothing when there is no newer version or the
// question failed. Blocks up to its time-out: worker threads only.
std::optional<Update> check_update(std::string_view product, std::string_view current);
std::string download_url(std::string_view product);
// The text of the question box the update button shows.
std::string update_message(const Update& u);
// Starts the update check; a newer version adds a button to `parent`.
void update_button(const tk::Widget& parent, std::string_view product);
// Who asks the yes/no question of the update button; tests put an observer
// here. An empty function brings back Tk's message box.
using Question = std::function<bool(const tk::Widget& owner, const std::string& title,
                                    const std::string& message)>;
void set_question_box(Question ask);

}  // namespace common
