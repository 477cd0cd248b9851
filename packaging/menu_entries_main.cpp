// Writes the desktop entry of every tool program and the family's AppStream
// metainfo into a folder, at build time:
//   qrn_menu_entries OUT_DIR ID_PREFIX ICON RELEASE_DATE HOMEPAGE
// The tool list comes from the programs in app/ (packaging/tool_list.h).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/common.h"
#include "packaging/menu_entry.h"
#include "packaging/tool_list.h"

namespace {

bool write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
    f.close();
    if (!f) std::fprintf(stderr, "cannot write %s\n", p.c_str());
    return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s OUT_DIR ID_PREFIX ICON RELEASE_DATE HOMEPAGE\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    packaging::Install in;
    in.id_prefix = argv[2];
    in.icon = argv[3];
    in.release_date = argv[4];
    in.brand_en = std::string(common::BRAND_EN);
    in.brand_ar = std::string(common::BRAND);
    in.version = std::string(common::VERSION);
    in.homepage = argv[5];

    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const auto tools = packaging::tool_entries();
    bool ok = true;
    for (const auto& t : tools)
        ok = write(out / packaging::desktop_file_name(in, t), packaging::desktop_entry(in, t)) && ok;
    ok = write(out / packaging::metainfo_file_name(in), packaging::metainfo(in, tools)) && ok;
    return ok ? 0 : 1;
}
