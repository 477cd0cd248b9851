/*
 * Holds the settings as one JSON object and derives from it the rights lines, the site address and
 * the CA file's path. A load starts from the built-in values, and a file that holds a JSON object
 * replaces them whole, with no merging key by key. SETTINGS, RIGHTS_AR and RIGHTS_EN are
 * references to the private globals, so a reload shows through them.
 */
#include <cstdlib>

#include "host/common.h"
#include "text/json_text.h"
#include "text/utf8_path.h"

#ifndef QRN_BUILD_YEAR
#error "QRN_BUILD_YEAR comes from the build"
#endif

namespace common {

namespace {

nlohmann::ordered_json fallback() {
    return {
        {"owner_ar", BRAND}, {"owner_en", BRAND_EN}, {"links", nlohmann::ordered_json::array()}};
}

nlohmann::ordered_json g_settings = fallback();
std::filesystem::path g_settings_dir;
std::string g_rights_ar, g_rights_en;

std::string owner(std::string_view key, std::string_view brand) {
    auto it = g_settings.find(key);
    if (it != g_settings.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
        return it->get<std::string>();
    return std::string(brand);
}

void make_rights() {
    const std::string year = std::to_string(QRN_BUILD_YEAR);
    g_rights_ar = "جميع الحقوق محفوظة © " + year + " " + owner("owner_ar", BRAND);
    g_rights_en = "© " + year + " " + owner("owner_en", BRAND_EN) + ". All rights reserved.";
}

// Must stay below the globals it uses: they are initialised in order of definition, and this fills
// the rights lines before any load.
const bool g_rights_made = (make_rights(), true);

}  // namespace

const nlohmann::ordered_json& SETTINGS = g_settings;
const std::string& RIGHTS_AR = g_rights_ar;
const std::string& RIGHTS_EN = g_rights_en;

void load_settings_from(const std::filesystem::path& file) {
    g_settings = fallback();
    g_settings_dir = file.parent_path();
    if (auto j = text::read_json_file(file); j && j->is_object()) g_settings = std::move(*j);
    make_rights();
}

void load_settings() {
    const char* other = std::getenv("QRN_LINKS_JSON");
    load_settings_from(other && *other ? std::filesystem::path(other)
                                       : helpers::resource({"links.json"}));
}

std::string site() {
    auto it = SETTINGS.find("site");
    if (it == SETTINGS.end() || !it->is_string()) return {};
    std::string s = it->get<std::string>();
    if (s.rfind("https://", 0) != 0) return {};
    while (s.size() > 8 && s.back() == '/') s.pop_back();
    return s;
}

std::filesystem::path extra_ca_file() {
    auto it = SETTINGS.find("extra_ca_file");
    if (it == SETTINGS.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return {};
    const auto& text = it->get_ref<const std::string&>();
    std::filesystem::path p = utext::path_from_utf8(text);
    // A relative path counts from the settings file's folder, not from the working directory.
    return p.is_absolute() ? p : g_settings_dir / p;
}

}  // namespace common
