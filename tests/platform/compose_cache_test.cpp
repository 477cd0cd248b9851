// The compose table's cache folder, given to Xlib before Tk opens the
// display. Each case runs in a child process of a regular user (Xlib keeps
// no cache for root), with the environment the case sets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;
using testing_support::ScratchDir;

namespace {

constexpr uid_t NOBODY = 65534;

struct Seen {
    std::optional<std::string> cache;  // XCOMPOSECACHE after the call
    unsigned mode = 0;                 // the folder's permission bits
};

// Runs `platform::cache_compose_table` in a child as `user`, with HOME at
// `home` and the other variables set (empty: unset); returns what it left.
Seen run_as(uid_t user, const fs::path& home, std::optional<std::string> xdg_cache,
            std::optional<std::string> preset) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() != user && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(3);
        ::setenv("HOME", home.c_str(), 1);
        xdg_cache ? ::setenv("XDG_CACHE_HOME", xdg_cache->c_str(), 1)
                  : ::unsetenv("XDG_CACHE_HOME");
        preset ? ::setenv("XCOMPOSECACHE", preset->c_str(), 1) : ::unsetenv("XCOMPOSECACHE");
        platform::cache_compose_table("Brixmont");
        std::string out;
        if (const char* c = std::getenv("XCOMPOSECACHE")) {
            struct stat st {};
            const unsigned mode = ::stat(c, &st) == 0 ? st.st_mode & 07777 : 0;
            out = std::to_string(mode) + " " + c;
        }
        [[maybe_unused]] auto n = ::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Seen seen;
    if (const auto space = got.find(' '); space != std::string::npos) {
        seen.mode = static_cast<unsigned>(std::stoul(got.substr(0, space)));
        seen.cache = got.substr(space + 1);
    }
    return seen;
}

class ComposeCache : public ::testing::Test {
  protected:
    void SetUp() override {
        // A regular user: nobody when the tests run as root.
        user = ::geteuid() == 0 ? NOBODY : ::geteuid();
        home = dir / "home";
        fs::create_directories(home);
        ASSERT_EQ(::chown(dir.path().c_str(), user, user), 0);
        ASSERT_EQ(::chown(home.c_str(), user, user), 0);
    }
    ScratchDir dir;
    uid_t user = 0;
    fs::path home;
};

TEST_F(ComposeCache, AFolderOfTheUsersOwnThatOnlyTheUserCanWrite) {
    struct Case {
        const char* what;
        std::optional<std::string> xdg_cache;
        fs::path expected;
    };
    const Case cases[] = {
        {"the default cache folder", std::nullopt, home / ".cache" / "Brixmont" / "compose"},
        {"XDG_CACHE_HOME", (dir / "xdg").string(), dir / "xdg" / "Brixmont" / "compose"},
        {"a relative XDG_CACHE_HOME is ignored", std::string("rel"),
         home / ".cache" / "Brixmont" / "compose"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Seen seen = run_as(user, home, c.xdg_cache, std::nullopt);
        ASSERT_TRUE(seen.cache);
        EXPECT_EQ(fs::path(*seen.cache), c.expected);
        // Xlib refuses a folder others can write to.
        EXPECT_EQ(seen.mode, 0700u);
    }
}

TEST_F(ComposeCache, TheUsersOwnChoiceStands) {
    // A folder the user set stays, and Xlib's own ~/.compose-cache is used
    // as Xlib would use it.
    EXPECT_EQ(run_as(user, home, std::nullopt, std::string("/srv/mine")).cache, "/srv/mine");
    fs::create_directories(home / ".compose-cache");
    EXPECT_EQ(run_as(user, home, std::nullopt, std::nullopt).cache, std::nullopt);
    EXPECT_FALSE(fs::exists(home / ".cache" / "Brixmont"));
}

TEST_F(ComposeCache, NothingForRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root only";
    EXPECT_EQ(run_as(0, home, std::nullopt, std::nullopt).cache, std::nullopt);
    EXPECT_FALSE(fs::exists(home / ".cache"));
}

}  // namespace
