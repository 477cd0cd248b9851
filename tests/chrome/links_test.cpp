/*
 * Follows the link list and the donation address along their path: picked out of page HTML,
 * filtered, written to a cache file and read back over the built-in settings. The first two tests
 * call the filter and the page parser directly with tables of cases. The Links tests plant
 * hand-made cache files under current_links(), and the Refresh tests fetch from a local HTTPS
 * server and look at what reaches the cache. Settings and cache file are shared state, so
 * use_settings() has to run before a call that reads them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "host/common/refresh.h"
#include "local_site.h"

namespace {

using namespace chrome_test;
using common::LinkList;

const std::string k300 = "https://a.b/" + std::string(300 - 12, 'x');
const std::string k299 = "https://a.b/" + std::string(299 - 12, 'x');

// Over-long names and addresses are treated differently: a name of 30 characters is cut to its
// first 24, but a too long address removes the whole pair. The cut counts characters, not bytes,
// so the Arabic name keeps 24 letters, which take 48 bytes in UTF-8.
TEST(SafeLinks, KeepsOnlyShortHttpsPairs) {
    struct Case {
        const char* what;
        json in;
        LinkList out;
    } cases[] = {
        {"not a list", json{{"a", 1}}, {}},
        {"missing", json(), {}},
        {"good pair",
         json::parse(R"([["  موقعنا ", " https://x.y/ "]])"),
         {{"موقعنا", "https://x.y/"}}},
        {"not pairs", json::parse(R"([["a"], ["a","https://x","c"], "ab", {"a":1}, 5])"), {}},
        {"http and capitals",
         json::parse(R"([["a","http://x"],["b","HTTPS://x"],["c","HTTP://x"]])"),
         {}},
        {"other schemes",
         json::parse(R"j([["a","javascript:alert(1)"],["b","file:///etc/passwd"]])j"),
         {}},
        {"blank name", json::parse(R"([["   ","https://x"],["","https://y"]])"), {}},
        {"number name", json::parse(R"([[7,"https://x"]])"), {{"7", "https://x"}}},
        {"address 300", json::array({json::array({"a", k300})}), {}},
        {"address 299", json::array({json::array({"a", k299})}), {{"a", k299}}},
        {"name 30",
         json::array({json::array({"abcdefghijklmnopqrstuvwxyz1234", "https://x"})}),
         {{"abcdefghijklmnopqrstuvwx", "https://x"}}},
        // The cut is not stripped again: the 24th character here is a blank.
        {"cut keeps blank",
         json::array({json::array({"abcdefghijklmnopqrstuvw xyz", "https://x"})}),
         {{"abcdefghijklmnopqrstuvw ", "https://x"}}},
        {"arabic name 30",
         json::array({json::array({"ابتثجحخدذرزسشصضطظعغفقكلمنهويءآ", "https://x"})}),
         {{"ابتثجحخدذرزسشصضطظعغفقكلم", "https://x"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(common::_safe(c.in), c.out) << c.what;

    json twelve = json::array();
    for (int i = 0; i < 12; ++i)
        twelve.push_back({"n" + std::to_string(i), "https://x/" + std::to_string(i)});
    // The http pair goes in at index 1 and makes 13 entries. If it used up one of the ten places,
    // the last name kept would be n8, not n9.
    twelve.insert(twelve.begin() + 1, json::array({"bad", "http://x"}));
    auto ten = common::_safe(twelve);
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.front().first, "n0");
    EXPECT_EQ(ten.back().first, "n9");  // the bad one does not count toward the ten
}

TEST(ParsePage, PullsLinksOutOfHandWrittenHtml) {
    struct Case {
        const char* what;
        std::string html;
        LinkList links;
        std::string donate;
    } cases[] = {
        {"paragraphs",
         "<p>يوتيوب | https://yt.example/c</p>\n<p>Blog|https://blog.example</p>",
         {{"يوتيوب", "https://yt.example/c"}, {"Blog", "https://blog.example"}},
         ""},
        {"anchors kept as text",
         "<p><a href=\"https://x\">Site</a> | <a "
         "href=\"https://s.example\">https://s.example</a></p>",
         {{"Site", "https://s.example"}},
         ""},
        {"br ends a line",
         "A | https://a.example<br />B | https://b.example",
         {{"A", "https://a.example"}, {"B", "https://b.example"}},
         ""},
        {"bold inside a line",
         "<p><strong>Shop</strong> | https://shop.example</p>",
         {{"Shop", "https://shop.example"}},
         ""},
        // abbr is not an inline kind: it breaks the line, so no "|" is left with the name.
        {"abbr is a block", "<p><abbr>FB</abbr> | https://fb.example</p>", {}, ""},
        {"words after the address",
         "<p>Site | https://s.example/x and more words</p>",
         {{"Site", "https://s.example/x"}},
         ""},
        {"second bar stays in the address",
         "<p>A | https://a.example/|b c</p>",
         {{"A", "https://a.example/|b"}},
         ""},
        {"entities decoded",
         "<p>Q&amp;A | https://q.example/?a=1&amp;b=2</p>",
         {{"Q&A", "https://q.example/?a=1&b=2"}},
         ""},
        {"not https",
         "<p>A | http://a.example</p><p>B | HTTPS://b.example</p><p>C | javascript:x</p>",
         {},
         ""},
        {"no bar", "<p>just text https://x.example</p>", {}, ""},
        {"donate line",
         "<p>ادعمنا 💛 | https://pay.example/1</p><p>Site | https://s.example</p>",
         {{"Site", "https://s.example"}},
         "https://pay.example/1"},
        {"later donate wins",
         "<p>DONATE | https://pay.example/1</p><p>تبرع هنا | https://pay.example/2</p>",
         {},
         "https://pay.example/2"},
        {"donate word inside a name",
         "<p>Please Donate now | https://pay.example/3</p>",
         {},
         "https://pay.example/3"},
        {"donate needs https", "<p>donate | http://pay.example</p>", {}, ""},
        {"other line ends",
         "A | https://a.example\u2028B | https://b.example\x1e"
         "C | https://c.example",
         {{"A", "https://a.example"}, {"B", "https://b.example"}, {"C", "https://c.example"}},
         ""},
    };
    for (const auto& c : cases) {
        auto page = common::_parse_page(c.html);
        EXPECT_EQ(page.links, c.links) << c.what;
        EXPECT_EQ(page.donate_url, c.donate) << c.what;
    }
}

class Links : public ::testing::Test {
  protected:
    TempDir dir;
    // One good and one http link: a result of just Home shows that the built-in list is filtered
    // too, not taken over as it stands.
    json settings = json::parse(R"({"owner_ar": "مالك", "owner_en": "Owner",
        "links": [["Home", "https://home.example"], ["Bad", "http://bad.example"]],
        "donate_url": "https://give.example"})");
    void SetUp() override { use_settings(dir.path(), settings); }
    void cache(const std::string& text) { spit(cache_path(), text); }
};

TEST_F(Links, BuiltInValuesWithoutACache) {
    auto cur = common::current_links();
    EXPECT_EQ(cur.links, (LinkList{{"Home", "https://home.example"}}));
    EXPECT_EQ(cur.donate_url, "https://give.example");
    EXPECT_EQ(cur.donate_label, "ادعمنا 💛");
}

// The list and the donation address are judged apart: with an empty cached list Home stays, while
// the cached https donation still counts. A cache that does not parse as an object gives up both,
// even if its start looks usable, as in the half-written row.
TEST_F(Links, CacheOverridesOnlyWhatItHoldsUsable) {
    struct Case {
        const char* what;
        std::string cache;
        LinkList links;
        std::string donate;
    } cases[] = {
        {"good cache",
         R"({"links": [["YT", "https://yt.example"]], "donate_url": "https://pay.example"})",
         {{"YT", "https://yt.example"}},
         "https://pay.example"},
        {"empty cached list keeps built-in",
         R"({"links": [], "donate_url": "https://pay.example"})",
         {{"Home", "https://home.example"}},
         "https://pay.example"},
        {"unusable cached list",
         R"({"links": [["x", "http://x"]], "donate_url": ""})",
         {{"Home", "https://home.example"}},
         "https://give.example"},
        {"http donation ignored",
         R"({"links": [], "donate_url": "http://pay.example"})",
         {{"Home", "https://home.example"}},
         "https://give.example"},
        {"half written",
         R"({"links": [["YT", "https://yt.exam)",
         {{"Home", "https://home.example"}},
         "https://give.example"},
        {"not an object",
         R"([["YT", "https://yt.example"]])",
         {{"Home", "https://home.example"}},
         "https://give.example"},
        {"not json", "\x89PNG garbage", {{"Home", "https://home.example"}}, "https://give.example"},
    };
    for (const auto& c : cases) {
        // The rows share one cache file, so a result that current_links() remembered from the row
        // before would show up here as a failure.
        cache(c.cache);
        auto cur = common::current_links();
        EXPECT_EQ(cur.links, c.links) << c.what;
        EXPECT_EQ(cur.donate_url, c.donate) << c.what;
        EXPECT_EQ(cur.donate_label, "ادعمنا 💛") << c.what;
    }
}

TEST_F(Links, DeeplyNestedCacheGivesBuiltInValues) {
    // The brackets are balanced, so this is valid JSON and a syntax check alone would let it
    // through. A parser that calls itself once per level could run out of stack at this depth.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The deep part sits once in the links and once in the donation address. The other field is
    // usable both times and must still be ignored: the file is refused as a whole.
    for (const std::string& text :
         {R"({"links": [["YT", )" + deep + R"(]], "donate_url": "https://x.example"})",
          R"({"links": [["YT", "https://yt.example"]], "donate_url": )" + deep + "}"}) {
        cache(text);
        auto cur = common::current_links();
        EXPECT_EQ(cur.links, (LinkList{{"Home", "https://home.example"}}));
        EXPECT_EQ(cur.donate_url, "https://give.example");
    }
}

TEST_F(Links, UnreadableCacheGivesBuiltInValues) {
    // Permission bits do not stop root, so the chmod below would leave the file readable when the
    // tests run as root.
    if (geteuid() == 0) {
        // root reads any file: a folder in the cache's place is unreadable as a file
        std::filesystem::create_directories(cache_path());
    } else {
        // The text itself is a usable cache: if it were read, YT would come back instead of Home.
        cache(R"({"links": [["YT", "https://yt.example"]]})");
        chmod(cache_path().c_str(), 0);
    }
    EXPECT_EQ(common::current_links().links, (LinkList{{"Home", "https://home.example"}}));
}

TEST_F(Links, LabelAndFallbackSettings) {
    settings["donate_label"] = "ساعدنا";
    use_settings(dir.path(), settings);
    EXPECT_EQ(common::current_links().donate_label, "ساعدنا");
    settings["donate_label"] = "";
    use_settings(dir.path(), settings);
    EXPECT_EQ(common::current_links().donate_label, "ادعمنا 💛");

    // links that are not a list count as none; no donate_url means none
    use_settings(dir.path(), json::parse(R"({"links": {"a": "https://x"}})"));
    // The new settings replaced the old ones whole, so Home and the donation address from SetUp()
    // must be gone as well.
    auto cur = common::current_links();
    EXPECT_TRUE(cur.links.empty());
    EXPECT_EQ(cur.donate_url, "");
}

TEST_F(Links, CacheIsWrittenWholeInItsFormat) {
    common::Page page{{{"يوتيوب", "https://yt.example/a\"b"}, {"B", "https://b.example"}},
                      "https://pay.example"};
    ASSERT_TRUE(common::write_links_cache(cache_path(), page));
    EXPECT_EQ(slurp(cache_path()),
              R"({"links": [["يوتيوب", "https://yt.example/a\"b"], ["B", "https://b.example"]], )"
              R"("donate_url": "https://pay.example"})");
    // The second text is shorter than the first, so this also shows that no tail of the old file
    // is left behind.
    ASSERT_TRUE(common::write_links_cache(cache_path(), common::Page{{}, ""}));
    EXPECT_EQ(slurp(cache_path()), R"({"links": [], "donate_url": ""})");
    // Nothing but the cache is left in the folder: the temporary file was renamed.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(cache_path().parent_path()))
        ++files, (void)e;
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(common::write_links_cache(dir.path() / "no" / "such" / "folder" / "c.json", page));
}

// The refresh against a real HTTPS site.
class Refresh : public Links {
  protected:
    // The order of the members matters: the folder of the base class exists first, then the
    // certificates are made in it, then the server starts with them. On the way out the server
    // stops before the folder is deleted.
    Certs certs = make_certs(dir.path());
    Site site{dir.path(), certs};
    // Takes the place of Links::SetUp() and loads the settings itself. The port is known once the
    // server runs, so its address cannot stand in the fixed settings of the base class.
    void SetUp() override {
        settings["site"] = site.root();
        settings["extra_ca_file"] = certs.ca.string();
        use_settings(dir.path(), settings);
    }
    void page(const std::string& html) {
        site.route(kPagesPath, {{"status", 200}, {"body", pages_answer(html)}});
    }
    // Runs in the test's own thread, so the result is there on return. The request is built anew
    // on each call, after the test has changed the settings.
    bool refresh() { return common::refresh_links_now(common::links_request(), cache_path()); }
};

TEST_F(Refresh, GoodPageReplacesTheCache) {
    page("<p>YouTube | https://yt.example/c</p><p>ادعمنا 💛 | https://pay.example</p>");
    ASSERT_TRUE(refresh());
    auto cur = common::current_links();
    EXPECT_EQ(cur.links, (LinkList{{"YouTube", "https://yt.example/c"}}));
    EXPECT_EQ(cur.donate_url, "https://pay.example");
    auto reqs = site.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0]["path"], "/wp-json/wp/v2/pages?slug=app-links&_fields=content");
    EXPECT_EQ(reqs[0]["ua"], "Zorvane/1.1");
}

// A donation address alone makes a page usable, so the cache is written with an empty list. Read
// back, that empty list does not hide Home, but the new donation address does replace the built-in
// one.
TEST_F(Refresh, DonateOnlyPageKeepsBuiltInLinks) {
    page("<p>donate | https://pay.example/new</p>");
    ASSERT_TRUE(refresh());
    EXPECT_EQ(slurp(cache_path()), R"({"links": [], "donate_url": "https://pay.example/new"})");
    auto cur = common::current_links();
    EXPECT_EQ(cur.links, (LinkList{{"Home", "https://home.example"}}));
    EXPECT_EQ(cur.donate_url, "https://pay.example/new");
}

// A refused answer returns false and leaves the old cache byte for byte. Some rows carry a usable
// link under the wrong status or in the wrong place, so code that skipped the status or searched
// the JSON loosely would fail them.
TEST_F(Refresh, BadAnswersLeaveAGoodCacheAlone) {
    const std::string good = R"({"links": [["Old", "https://old.example"]], "donate_url": ""})";
    cache(good);
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += "<p>n" + std::to_string(i) + " | http://x/" + "</p>";
    struct Case {
        const char* what;
        json route;
    } cases[] = {
        {"server error", {{"status", 500}, {"body", pages_answer("<p>A | https://a.example</p>")}}},
        {"not found", {{"status", 404}, {"body", "[]"}}},
        {"not json", {{"body", "<html>maintenance</html>"}}},
        {"empty array", {{"body", "[]"}}},
        {"missing content", {{"body", R"([{"title": "x"}])"}}},
        {"missing rendered", {{"body", R"([{"content": {"raw": "A | https://a.example"}}])"}}},
        {"rendered not text", {{"body", R"([{"content": {"rendered": 5}}])"}}},
        {"object not array", {{"body", R"({"content": {"rendered": "A | https://a.example"}})"}}},
        {"page without links",
         {{"body", pages_answer("<p>A | http://a</p><p>javascript:x | y</p>")}}},
        {"five megabytes of junk", {{"junk", 5 << 20}}},
        {"nested 100000 deep",
         {{"body", R"([{"content": {"rendered": "A | https://a.example", "x": )" +
                       std::string(100000, '[') + std::string(100000, ']') + "}}]"}}},
        {"only unusable links", {{"body", pages_answer(twelve)}}},
    };
    for (const auto& c : cases) {
        site.route(kPagesPath, c.route);
        EXPECT_FALSE(refresh()) << c.what;
        EXPECT_EQ(slurp(cache_path()), good) << c.what;
    }
}

TEST_F(Refresh, UnreachableOrSilentSiteFailsWithinItsTimeOut) {
    struct Case {
        const char* what;
        std::string root;
    } cases[] = {
        {"refused", "https://127.0.0.1:" + std::to_string(closed_port())},
        {"no such host", "https://zorvane.invalid"},
        {"plain http", "http://127.0.0.1:" + std::to_string(closed_port())},
    };
    for (const auto& c : cases) {
        settings["site"] = c.root;
        use_settings(dir.path(), settings);
        EXPECT_FALSE(refresh()) << c.what;
    }
    // The connection itself succeeds here, but the TLS handshake gets no reply, so it takes a
    // time-out to end the call.
    SilentPort silent;
    settings["site"] = "https://127.0.0.1:" + std::to_string(silent.port());
    use_settings(dir.path(), settings);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(refresh());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The lower bound shows that the call waited and was not refused at once, the upper one that
    // it gave up by itself.
    EXPECT_GE(s, 2.5);
    EXPECT_LT(s, 6.0);
    EXPECT_FALSE(std::filesystem::exists(cache_path()));
}

TEST_F(Refresh, LateAnswerIsGivenUpAfterTheReadTimeOut) {
    site.route(kPagesPath, {{"delay", 20}, {"body", pages_answer("<p>A | https://a.example</p>")}});
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(refresh());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
    EXPECT_FALSE(std::filesystem::exists(cache_path()));
}

TEST_F(Refresh, CertificateIsAlwaysChecked) {
    // The page is a good one in both halves, so the certificate is what remains as the reason to
    // refuse: first an unknown authority, then a known one with the wrong name.
    page("<p>A | https://a.example</p>");
    settings.erase("extra_ca_file");  // only the system's authorities: ours is unknown
    use_settings(dir.path(), settings);
    EXPECT_FALSE(refresh());

    // A certificate for another name, from a trusted authority, is refused too.
    TempDir other;
    Certs wrong = make_certs(other.path(), "DNS:elsewhere.example");
    Site impostor(other.path(), wrong);
    impostor.route(kPagesPath, {{"body", pages_answer("<p>A | https://a.example</p>")}});
    settings["site"] = impostor.root();
    // Without trust in this authority the refusal could be due to the unknown signer and would
    // prove nothing about the name.
    settings["extra_ca_file"] = wrong.ca.string();
    use_settings(dir.path(), settings);
    EXPECT_FALSE(refresh());
    // The client has to break off during the handshake: a logged request would mean that it was
    // sent before the certificate was checked.
    EXPECT_TRUE(impostor.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(cache_path()));
}

TEST_F(Refresh, WorkerCallsBackOnlyAfterWritingTheCache) {
    page("<p>A | https://a.example</p>");
    std::atomic<bool> called{false};
    std::atomic<bool> cache_there{false};
    const auto file = cache_path();
    common::refresh_links_online([&] {
        // The order of the two stores matters: once the loop below sees `called`, `cache_there`
        // already holds its final value. Both are atomic because the callback may run in another
        // thread.
        cache_there = std::filesystem::exists(file);
        called = true;
    });
    // Waits at most 6000 times 10 ms, about 60 s, and stops soon after the callback has run.
    for (int i = 0; i < 6000 && !called; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(called);
    EXPECT_TRUE(cache_there);
}

}  // namespace
