// The Debian package made from this build tree: what it holds, what the
// freedesktop and Debian checkers say of it, and its programs started from
// a scratch root where it was unpacked with dpkg -x.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "packaging/tool_list.h"
#include "platform/file_lock.h"
#include "platform/process.h"
#include "tests/host/x11_probe.h"
#include "tests/support/private_display.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ScratchDir;

const fs::path BUILD = QRN_BUILD_DIR;
const std::string ID_PREFIX = "com.zorvane.";
const std::string ICON = "com.zorvane.Zorvane";

platform::Output run(const std::vector<std::string>& argv, double limit_s = 600) {
    return platform::Child::start(argv).collect(limit_s);
}

// The package, made once for every test of this run: cpack writes it under
// the build tree unless one is there newer than every program and menu
// entry it holds.
fs::path deb() {
    const fs::path dir = BUILD / "deb-test";
    auto newest_input = fs::file_time_type::min();
    for (const auto& t : packaging::tool_entries())
        newest_input = std::max(newest_input, fs::last_write_time(BUILD / t.product_id));
    for (const auto& f : fs::directory_iterator(BUILD / "menu"))
        newest_input = std::max(newest_input, f.last_write_time());
    auto find = [&]() -> fs::path {
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(dir, ec))
            if (f.path().extension() == ".deb" && f.last_write_time() > newest_input)
                return f.path();
        return {};
    };
    if (auto p = find(); !p.empty()) return p;
    // Tests of this program may run side by side: one makes the package,
    // the others wait for it and take the one it made.
    platform::FileLock lock(BUILD / "deb-test.lock", 280'000);
    if (auto p = find(); !p.empty()) return p;
    auto out = run({"sh", "-c", "cd \"$0\" && cpack -G DEB -B deb-test", BUILD.string()});
    EXPECT_EQ(out.status, 0) << out.out << out.err;
    return find();
}

class Deb : public ::testing::Test {
  protected:
    fs::path package;
    ScratchDir root;

    void SetUp() override {
        package = deb();
        ASSERT_FALSE(package.empty()) << "no package was made";
        auto out = run({"dpkg", "-x", package.string(), root.path().string()});
        ASSERT_EQ(out.status, 0) << out.err;
    }
    fs::path usr() const { return root.path() / "usr"; }
};

TEST_F(Deb, HoldsEveryProgramEntryIconAndResource) {
    for (const auto& t : packaging::tool_entries()) {
        SCOPED_TRACE(t.product_id);
        struct stat st {};
        ASSERT_EQ(stat((usr() / "bin" / t.product_id).c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXOTH);
        const auto entry = usr() / "share/applications" / (ID_PREFIX + t.product_id + ".desktop");
        ASSERT_TRUE(fs::exists(entry));
        auto v = run({"desktop-file-validate", entry.string()});
        EXPECT_EQ(v.status, 0) << v.out << v.err;
        EXPECT_EQ(v.out + v.err, "");  // no warning either
    }
    for (const char* size :
         {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256", "512x512"})
        EXPECT_TRUE(fs::exists(usr() / "share/icons/hicolor" / size / "apps" / (ICON + ".png")))
            << size;
    EXPECT_TRUE(fs::exists(usr() / "share/icons/hicolor/scalable/apps" / (ICON + ".svg")));
    const auto res = usr() / "share/zorvane/resources";
    for (const char* f :
         {"app.png", "app.ico", "links.json", "brand/logo_34.png", "brand/mark_68.png"})
        EXPECT_TRUE(fs::exists(res / f)) << f;
    // The drawings and their script are for building, not for users.
    EXPECT_FALSE(fs::exists(res / "src"));
    EXPECT_TRUE(fs::exists(usr() / "share/doc/zorvane/copyright"));
}

TEST_F(Deb, MetainfoValidates) {
    const auto file = usr() / "share/metainfo" / (ICON + ".metainfo.xml");
    ASSERT_TRUE(fs::exists(file));
    auto v = run({"appstreamcli", "validate", "--no-net", file.string()});
    EXPECT_EQ(v.status, 0) << v.out << v.err;
}

TEST_F(Deb, DependsOnWhatTheProgramsLinkAndRun) {
    auto f = run({"dpkg-deb", "-f", package.string(), "Package", "Version", "Depends"});
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.out.find("Package: zorvane\n"), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("Version: 1.1.0\n"), std::string::npos) << f.out;
    // From dpkg-shlibdeps, then the libraries opened on first use and the
    // programs called by name.
    for (const char* dep : {"libtk8.6", "libtcl8.6", "libespeak-ng1", "libcurl4", "libpulse0",
                            "libc6", "ffmpeg", "espeak-ng-data", "fonts-noto-core", "xdg-utils"})
        EXPECT_NE(f.out.find(dep), std::string::npos) << dep << " in " << f.out;
    // The desktop's dialog programs, for a desktop without a portal.
    auto r = run({"dpkg-deb", "-f", package.string(), "Recommends"});
    EXPECT_EQ(r.out, "zenity | kdialog\n");
}

TEST_F(Deb, LintianFindsNoError) {
    auto l = run({"lintian", "--no-tag-display-limit", package.string()});
    EXPECT_EQ(l.out.find("E: "), std::string::npos) << l.out;
    EXPECT_EQ(l.status, 0) << l.out << l.err;
}

// Each unpacked program opens its window, with the icon from the unpacked
// resource folder; its window class is the one its menu entry names.
TEST_F(Deb, UnpackedProgramsStartAndFindTheirResources) {
    // Windows are found by title: no other test's window may share the display.
    testing_support::PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    for (const auto& t : packaging::tool_entries()) {
        SCOPED_TRACE(t.product_id);
        auto child =
            platform::Child::start({(usr() / "bin" / t.product_id).string()},
                                   platform::ErrorSink::temp_file, platform::Orphan::killed);
        const std::string title = t.name + " — زورفان";
        std::optional<unsigned long> w;
        for (auto end = std::chrono::steady_clock::now() + 20s;
             !w && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
            w = x11_probe::find_window(title);
        ASSERT_TRUE(w.has_value()) << "no window titled " << title;
        EXPECT_TRUE(x11_probe::has_property(*w, "_NET_WM_ICON"));
        // Name and class alike, as every desktop matches one or the other.
        EXPECT_NE(x11_probe::output_of("xprop -id " + std::to_string(*w) + " WM_CLASS")
                      .find("\"" + t.product_id + "\", \"" + t.product_id + "\""),
                  std::string::npos);
        ASSERT_TRUE(x11_probe::send_close(*w));
        EXPECT_EQ(child.wait(), 0);
    }
}

}  // namespace
