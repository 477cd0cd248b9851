// Writes the Windows installer's table of tool programs (their Start-menu
// names, comments and sign-in entry names) at build time:
//   qrn_start_menu OUT_FILE READER_ID
// The tool list comes from the programs in app/ (packaging/tool_list.h).
// Built for the build machine, it reads the tool classes' constants only.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "blocks/helpers/app_files.h"
#include "blocks/helpers/background.h"
#include "host/common.h"
#include "packaging/start_menu.h"
#include "packaging/tool_list.h"
#include "platform/os.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT_FILE READER_ID\n", argv[0]);
        return 2;
    }
    packaging::Install in;
    in.brand_en = std::string(common::BRAND_EN);
    in.brand_ar = std::string(common::BRAND);
    in.version = std::string(common::VERSION);
    std::string text;
    try {
        text = packaging::start_menu_nsh(in, packaging::tool_entries(platform::Os::windows),
                                         helpers::APP_DIR_NAME, argv[2], helpers::autostart_name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // makensis reads an include with a byte order mark as UTF-8.
    std::ofstream f(argv[1], std::ios::binary | std::ios::trunc);
    f << "\xEF\xBB\xBF" << text;
    f.close();
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
