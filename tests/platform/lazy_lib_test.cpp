// espeak-ng, libcurl, the sound server's client and libdbus are opened on first use:
// none is mapped when a program starts, each is mapped once its service is
// used, and a missing library (or one without the functions wanted) is the
// service's own failure, never a crash. Each test runs in a process of its
// own, so "at start" is this process's start.
#include "platform/linux/lazy_lib.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/https.h"
#include "platform/linux/speech_output.h"
#include "platform/shell.h"
#include "platform/speech.h"
#include "tests/chrome/local_site.h"

namespace {

namespace fs = std::filesystem;

const char* const CURL = "libcurl.so";
const char* const ESPEAK = "libespeak-ng.so";
const char* const PULSE_SIMPLE = "libpulse-simple.so";
const char* const PULSE = "libpulse.so";
const char* const DBUS = "libdbus-1.so";
const std::vector<const char*> ALL = {CURL, ESPEAK, PULSE_SIMPLE, PULSE, DBUS};

// Whether a file named `stem` followed by a version ("libcurl.so" ->
// ".../libcurl.so.4.8.0") is mapped into this process.
bool mapped(const std::string& stem) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + stem + ".") != std::string::npos) return true;
    return false;
}

void expect_none_mapped() {
    for (const char* lib : ALL) EXPECT_FALSE(mapped(lib)) << lib << " mapped at start";
}

// Only `wanted` of these libraries are mapped.
void expect_mapped(const std::vector<const char*>& wanted) {
    for (const char* lib : ALL) {
        bool want = false;
        for (const char* w : wanted) want = want || std::string(w) == lib;
        EXPECT_EQ(mapped(lib), want) << lib;
    }
}

// A real HTTPS site on 127.0.0.1 answering "/ok" with "hello".
struct LocalSite {
    chrome_test::TempDir dir;
    chrome_test::Certs certs = chrome_test::make_certs(dir.path());
    chrome_test::Site site{dir.path(), certs};
    LocalSite() { site.route("/ok", {{"status", 200}, {"body", "hello"}, {"type", "text/plain"}}); }

    std::optional<platform::HttpsAnswer> get() const {
        platform::HttpsRequest req;
        req.url = site.root() + "/ok";
        req.user_agent = "lazy-lib-test";
        req.extra_ca_file = certs.ca;
        return platform::https_get(req);
    }
};

TEST(LazyLibraries, TheFirstHttpsRequestLoadsLibcurlAlone) {
    LocalSite local;
    expect_none_mapped();
    // Addresses that fail before any transfer need no library.
    platform::HttpsRequest plain_http;
    plain_http.url = "http://127.0.0.1/";
    EXPECT_FALSE(platform::https_get(plain_http));
    EXPECT_FALSE(mapped(CURL));
    auto answer = local.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "hello");
    expect_mapped({CURL});
    // Later requests use the same library.
    ASSERT_TRUE(local.get());
    EXPECT_EQ(local.site.requests().size(), 2u);
}

TEST(LazyLibraries, TheFirstSpeechEngineLoadsEspeakNg) {
    expect_none_mapped();
    auto engine = platform::make_speech_engine();
    EXPECT_FALSE(engine->voices().empty());
    EXPECT_TRUE(mapped(ESPEAK));
    EXPECT_FALSE(mapped(CURL));
}

TEST(LazyLibraries, TheFirstPlayerLoadsTheSoundServerClientAlone) {
    expect_none_mapped();
    auto player = platform::speech_output::open_player(22050);
    const std::vector<short> silence(2205);
    player->write(silence.data(), silence.size());
    player->finish(false);
    // The sound server's client brings libdbus along.
    expect_mapped({PULSE_SIMPLE, PULSE, DBUS});
}

TEST(LazyLibraries, TheFirstFolderShownLoadsLibdbusAlone) {
    expect_none_mapped();
    // The test bus has no file manager: the call fails after reaching it.
    EXPECT_THROW(platform::file_manager_show({"file:///tmp"}), std::runtime_error);
    expect_mapped({DBUS});
}

// ---- A library that cannot be loaded ----

enum class Service { speech_engine, speaking, https, show_folder };

struct Missing {
    const char* name;
    const char* soname;       // the library replaced
    const char* replacement;  // a missing file, or a library without its functions
    Service service;
    const char* error;  // in the service's error; empty: HTTPS, which has no text
};

const char* const ABSENT = "libqrn-absent.so.1";

const Missing MISSING[] = {
    {"EspeakNg", "libespeak-ng.so.1", ABSENT, Service::speech_engine, ABSENT},
    {"EspeakNgFunction", "libespeak-ng.so.1", "libm.so.6", Service::speech_engine,
     "has no function espeak_ng_"},
    {"PulseSimple", "libpulse-simple.so.0", ABSENT, Service::speaking, ABSENT},
    {"PulseFunction", "libpulse.so.0", "libm.so.6", Service::speaking, "has no function pa_"},
    {"Curl", "libcurl.so.4", ABSENT, Service::https, ""},
    {"CurlFunction", "libcurl.so.4", "libm.so.6", Service::https, ""},
    {"Dbus", "libdbus-1.so.3", ABSENT, Service::show_folder, ABSENT},
    {"DbusFunction", "libdbus-1.so.3", "libm.so.6", Service::show_folder, "has no function dbus_"},
};

void PrintTo(const Missing& m, std::ostream* os) { *os << m.name; }

class MissingLibrary : public ::testing::TestWithParam<Missing> {
  protected:
    void TearDown() override { platform::lazy_lib::set_library_for_test(GetParam().soname, ""); }
};

// The service's failure: the error's text, or "no answer" from HTTPS.
// Empty when the service worked.
std::string failure(Service service, const LocalSite* local) {
    try {
        switch (service) {
            case Service::speech_engine:
                platform::make_speech_engine()->voices();
                return "";
            case Service::speaking: {
                auto engine = platform::make_speech_engine();
                engine->queue_speech("hello");
                engine->run();
                return "";
            }
            case Service::https:
                return local->get() ? "" : "no answer";
            case Service::show_folder:
                platform::file_manager_show({"file:///tmp"});
                return "";
        }
    } catch (const platform::SpeechError& e) {
        return e.what();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST_P(MissingLibrary, IsTheServicesOwnFailureEveryTime) {
    const Missing& c = GetParam();
    std::optional<LocalSite> local;
    if (c.service == Service::https) local.emplace();
    platform::lazy_lib::set_library_for_test(c.soname, c.replacement);
    const std::string first = failure(c.service, local ? &*local : nullptr);
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first.find(c.error), std::string::npos) << first;
    // The outcome of the first load stands: the same failure again.
    EXPECT_EQ(failure(c.service, local ? &*local : nullptr), first);
    if (c.service == Service::https) {
        EXPECT_TRUE(local->site.requests().empty());
    }
    if (c.service == Service::speaking) {
        // Without sound output, speech is still written to files.
        const fs::path wav =
            fs::temp_directory_path() / ("lazy-" + std::to_string(getpid()) + ".wav");
        auto engine = platform::make_speech_engine();
        engine->queue_file("hello", wav.string());
        engine->run();
        EXPECT_GT(fs::file_size(wav), 44u);
        fs::remove(wav);
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, MissingLibrary, ::testing::ValuesIn(MISSING),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
