/*
 * Exercises the window's header and footer on a real Tk, along with the settings, link cache and
 * brand images they draw from. The Chrome fixture writes a settings file to a temporary folder and
 * swaps the URL opener for one that records addresses, so a press is checked by what it would have
 * opened. FooterRefresh adds a local HTTPS site with its own certificates, so the footer's
 * background refresh can be answered quickly, late, or after the footer is gone. Settings are
 * shared state in `common`: they must be written before the widgets that read them are built.
 */
#include <gtest/gtest.h>

#include <set>

#include "host/common/polling.h"
#include "local_site.h"
#include "tests/support/screenshot.h"
#include "tests/support/tk_env.h"

namespace {

using namespace chrome_test;
using testing_support::pump;
using testing_support::pump_until;

TEST(OpenUrl, OnlyExactHttpsAddressesOpen) {
    std::vector<std::string> opened;
    // The opener writes to a local vector, so it is reset before the test ends; otherwise a later
    // open_url would write to a vector that no longer exists.
    common::set_url_opener([&](const std::string& u) { opened.push_back(u); });
    for (const char* u :
         {"https://a.example/x", "http://a.example", "HTTPS://a.example", "Https://a",
          " https://a.example", "javascript:alert(1)", "file:///etc/passwd", "", "https:/x"})
        common::open_url(u);
    common::set_url_opener({});
    EXPECT_EQ(opened, std::vector<std::string>{"https://a.example/x"});
}

// Three sizes, 34 and its 1.5 and 2 times. The upper limits belong to the smaller size: 1.25 still
// gives 34 and 1.26 gives 51; 1.75 gives 51 and 1.76 gives 68. Scales below 1 or above 2 stay at
// the end sizes.
TEST(BrandImage, SizeRule) {
    struct Case {
        double scale;
        int size;
    } cases[] = {{0.5, 34},  {1.0, 34},  {1.25, 34}, {1.26, 51}, {1.5, 51},
                 {1.75, 51}, {1.76, 68}, {2.0, 68},  {3.0, 68}};
    for (const auto& c : cases) EXPECT_EQ(common::brand_size(c.scale), c.size) << c.scale;
}

TEST(Settings, FallbackAndRightsLines) {
    TempDir dir;
    // One owner is filled and the other empty: the Arabic line must use the given name, while the
    // English one falls back to its default.
    use_settings(dir.path(), {{"owner_ar", "شركة"}, {"owner_en", ""}, {"links", json::array()}});
    // The year is fixed when the program is built: four digits.
    const std::string year = common::RIGHTS_EN.substr(std::string("© ").size(), 4);
    // Fatal, because std::stoi on the next line throws when the text doesn't start with a number.
    ASSERT_EQ(year.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_GE(std::stoi(year), 2024);
    EXPECT_EQ(common::RIGHTS_AR, "جميع الحقوق محفوظة © " + year + " شركة");
    EXPECT_EQ(common::RIGHTS_EN, "© " + year + " Zorvane. All rights reserved.");

    // Properly closed brackets, but 100,000 levels deep: it must end in the defaults just as
    // broken text does, without bringing the program down.
    const std::string deep = R"({"owner_ar": "x", "links": )" + std::string(100000, '[') +
                             std::string(100000, ']') + "}";
    // In turn: valid JSON that isn't an object, a cut-off object, an empty file and the deep
    // nesting. Each must replace the whole settings with the defaults, so the owner loaded above
    // can't linger.
    for (const std::string& text :
         {std::string("[1, 2]"), std::string("{broken"), std::string(""), deep}) {
        spit(dir.path() / "links.json", text);
        common::load_settings_from(dir.path() / "links.json");
        EXPECT_EQ(common::SETTINGS,
                  json::parse(R"({"owner_ar": "زورفان", "owner_en": "Zorvane", "links": []})"))
            << text.substr(0, 40);
        EXPECT_EQ(common::RIGHTS_AR, "جميع الحقوق محفوظة © " + year + " زورفان");
    }
    // A file that isn't there counts like a broken one: the three default keys, and with no site
    // among them site() is empty.
    common::load_settings_from(dir.path() / "missing.json");
    EXPECT_EQ(common::SETTINGS.size(), 3u);
    EXPECT_EQ(common::site(), "");
}

TEST(Settings, ShippedFileIsUsable) {
    // The program's own links.json: a site that can never resolve until the
    // maker names one, the owners, and only https links.
    auto j = json::parse(slurp(std::string(QRN_BUILD_DIR) + "/resources/links.json"));
    common::load_settings_from(std::string(QRN_BUILD_DIR) + "/resources/links.json");
    EXPECT_EQ(common::site(), "https://zorvane.invalid");
    // _safe drops links it doesn't accept, so an equal count means every shipped link passed.
    EXPECT_EQ(common::_safe(j["links"]).size(), j["links"].size());
    EXPECT_FALSE(j.contains("donate_url"));
}

// Each test starts from the same two links and no donation link. A test that needs other settings
// changes the `settings` member and writes it again with use_settings.
class Chrome : public ::testing::Test {
  protected:
    TempDir dir;
    std::vector<std::string> opened;
    tk::Widget root;
    json settings = json::parse(R"({"owner_ar": "مالك", "owner_en": "Owner",
        "links": [["Home", "https://home.example"], ["Shop", "https://shop.example"]]})");

    void SetUp() override {
        testing_support::start_tk();
        root = tk::Widget::root();
        use_settings(dir.path(), settings);
        common::set_url_opener([this](const std::string& u) { opened.push_back(u); });
    }
    // The opener holds a pointer to this fixture, so it has to go before the fixture does.
    void TearDown() override { common::set_url_opener({}); }
    std::vector<std::string> texts(const tk::Widget& w) {
        std::vector<std::string> out;
        for (const auto& c : w.children()) out.push_back(c.cget("-text"));
        return out;
    }
    std::string pack_info(const tk::Widget& w) { return tk::call({"pack", "info", w.path()}); }
};

TEST_F(Chrome, HeaderLaysOutLogoNamesAndButtons) {
    // brand_header returns the area for buttons, not the whole bar; the bar is reached as its
    // parent.
    auto buttons = common::brand_header(root, "قارئ النصوص بالصوت", "أدوات يومية");
    auto bar = buttons.parent();
    EXPECT_EQ(bar.cget("-background"), "#15171E");
    auto kids = bar.children();
    ASSERT_EQ(kids.size(), 4u);  // logo, divider, names, button area
    const auto& logo = kids[0];
    EXPECT_NE(logo.cget("-image"), "");
    // Tk prints uneven padding as a braced pair: 10 on the left, 16 on the right.
    EXPECT_NE(pack_info(logo).find("-padx {10 16}"), std::string::npos) << pack_info(logo);
    EXPECT_EQ(kids[1].cget("-width"), "1");
    EXPECT_EQ(texts(kids[2]), (std::vector<std::string>{"قارئ النصوص بالصوت", "أدوات يومية"}));
    EXPECT_EQ(kids[3], buttons);
    EXPECT_NE(pack_info(buttons).find("-side left"), std::string::npos);
    EXPECT_TRUE(buttons.children().empty());  // no donation link anywhere

    // The logo opens the maker's site.
    settings["site"] = "https://maker.example";
    // The site is set only after the header was built, so the click can open it only if the
    // address is looked up at the press.
    use_settings(dir.path(), settings);
    pump(200);  // pointer events reach mapped windows only
    tk::call({"event", "generate", logo.path(), "<Button-1>"});
    EXPECT_EQ(opened, std::vector<std::string>{"https://maker.example"});

    // The logo image suits the screen.
    const double ppi = tk::Cmd{"winfo", "fpixels", ".", "1i"}.run().real();
    // Dividing pixels per inch by 96 gives the scale: 120 makes 1.25 and a logo 34 high, 144 makes
    // 1.5 and 51.
    EXPECT_EQ(tk::call({"image", "height", logo.cget("-image")}),
              std::to_string(common::brand_size(ppi / 96.0)));
    // An unknown image name gives an empty result, not an error, so callers have to test it before
    // use.
    EXPECT_FALSE(common::brand_image(root, "nosuch"));
    auto mark = common::brand_image(root, "mark");
    ASSERT_TRUE(mark);
    EXPECT_EQ(tk::call({"image", "width", *mark}), tk::call({"image", "height", *mark}));
}

// The logo's photo asks for fewer colours than Tk's default; on a
// true-colour screen its soft edges are blended from the file's pixels, so
// every pixel must come out as with the default palette.
TEST_F(Chrome, LogoDrawsTheSamePixelsAsWithTheDefaultPalette) {
    auto buttons = common::brand_header(root, "قارئ النصوص بالصوت", "أدوات يومية");
    const tk::Widget logo = buttons.parent().children()[0];
    const std::string ours = logo.cget("-image");
    ASSERT_EQ(tk::call({ours, "cget", "-palette"}), common::BRAND_PALETTE);
    // Drawn once the window is up and Tk's idle work ran (slower on a busy machine).
    auto drawn = [&] {
        testing_support::Shot s;
        // A window not drawn yet holds few colours, so more than 10 different pixel values are
        // taken as a sign that the logo is there. If that never comes, the last shot is returned
        // as it is and the checks below have to catch it.
        pump_until([&] {
            s = testing_support::grab(logo.path());
            return std::set<unsigned long>(s.px.begin(), s.px.end()).size() > 10;
        });
        return s;
    };
    const auto with_ours = drawn();

    const std::string plain = tk::call({"image", "create", "photo"});
    // The new photo is made without a palette option and so has the default one. The "set" rule
    // copies transparency along with colour, so the two photos differ in palette alone.
    tk::call({plain, "copy", ours, "-compositingrule", "set"});
    // The same label shows the copy, so background and position are equal in both shots.
    logo.configure({{"-image", plain}});
    tk::update();
    pump(100);
    const auto with_default = drawn();

    // Two empty shots would also match, so a real width is required first. The equal sizes checked
    // next keep the pixel loop inside both arrays.
    ASSERT_GT(with_ours.width, 30);
    ASSERT_EQ(with_ours.width, with_default.width);
    ASSERT_EQ(with_ours.height, with_default.height);
    int differing = 0;
    for (std::size_t i = 0; i < with_ours.px.size(); ++i)
        differing += with_ours.px[i] != with_default.px[i];
    EXPECT_EQ(differing, 0);
}

TEST_F(Chrome, HeaderWithoutSubtitleHasTitleOnly) {
    auto buttons = common::brand_header(root, "Title");
    EXPECT_EQ(texts(buttons.parent().children()[2]), std::vector<std::string>{"Title"});
}

TEST_F(Chrome, DonateButtonOpensTheLinkCurrentAtThePress) {
    // Set before the header is built, since the button is made only when a donation link is known
    // at that moment.
    settings["donate_url"] = "https://give.example/old";
    use_settings(dir.path(), settings);
    auto buttons = common::brand_header(root, "T", "S");
    ASSERT_EQ(buttons.children().size(), 1u);
    auto donate = buttons.children()[0];
    EXPECT_EQ(donate.type(), "ttk::button");
    EXPECT_EQ(donate.cget("-text"), "ادعمنا 💛");
    EXPECT_EQ(donate.cget("-style"), "Accent.TButton");
    donate.call({"invoke"});
    // The links list is left empty; only the donation address changes. The second press on the
    // same button must open the cached address in place of the one from the settings.
    ASSERT_TRUE(common::write_links_cache(cache_path(), {{}, "https://give.example/new"}));
    donate.call({"invoke"});
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://give.example/old", "https://give.example/new"}));
}

TEST_F(Chrome, CachedDonationLinkShowsTheButtonAtNextStart) {
    // The settings here have no donation link, so the cache alone must bring the button.
    ASSERT_TRUE(common::write_links_cache(cache_path(), {{}, "https://give.example/cached"}));
    auto buttons = common::brand_header(root, "T");
    ASSERT_EQ(buttons.children().size(), 1u);
    buttons.children()[0].call({"invoke"});
    EXPECT_EQ(opened, std::vector<std::string>{"https://give.example/cached"});
}

TEST_F(Chrome, FooterShowsRightsVersionAndLinks) {
    auto bar = common::footer(root);
    EXPECT_EQ(bar.cget("-background"), "#15171E");
    auto kids = bar.children();
    // Right-side packing starts from the edge, so the order of children reads from right to left:
    // Arabic rights, English rights, version. The box of links is the fourth and sits on the left.
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ(kids[0].cget("-text"), common::RIGHTS_AR);
    EXPECT_EQ(kids[1].cget("-text"), common::RIGHTS_EN);
    EXPECT_EQ(kids[2].cget("-text"), "v1.1");
    EXPECT_NE(common::RIGHTS_AR.find("مالك"), std::string::npos);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(pack_info(kids[i]).find("-side right"), std::string::npos);
    auto box = kids[3];
    EXPECT_NE(pack_info(box).find("-side left"), std::string::npos);
    EXPECT_EQ(texts(box), (std::vector<std::string>{"Home", "Shop"}));

    // A link label: muted, accent under the pointer, opens its address.
    auto home = box.children()[0];
    EXPECT_EQ(home.cget("-cursor"), "hand2");
    EXPECT_EQ(home.cget("-background"), "#15171E");
    EXPECT_EQ(home.cget("-foreground"), "#A9AEBA");
    pump(200);  // pointer events reach mapped windows only
    tk::call({"event", "generate", home.path(), "<Enter>"});
    EXPECT_EQ(home.cget("-foreground"), "#FFD12E");
    tk::call({"event", "generate", home.path(), "<Leave>"});
    EXPECT_EQ(home.cget("-foreground"), "#A9AEBA");
    tk::call({"event", "generate", home.path(), "<Button-1>"});
    EXPECT_EQ(opened, std::vector<std::string>{"https://home.example"});
}

TEST_F(Chrome, HeaderAndFooterKeepTheirSpaceInASmallWindow) {
    common::brand_header(root, "T", "S");
    auto bar = common::footer(root);
    auto content = tk::make(root, "ttk::frame", {{"-padding", 24}});
    content.pack({{"-fill", "both"}, {"-expand", 1}});
    // Asks for far more height than the 540-pixel window has. Tk's packer serves widgets in
    // packing order, so header and footer must be packed before the content, or the content would
    // take their space.
    tk::make(content, "frame", {{"-height", 2000}}).pack();
    tk::call({"wm", "geometry", ".", "780x540"});
    pump(300);
    const auto root_h = std::stoi(tk::call({"winfo", "height", "."}));
    const auto bar_y = std::stoi(tk::call({"winfo", "y", bar.path()}));
    const auto bar_h = std::stoi(tk::call({"winfo", "height", bar.path()}));
    // The bar's y is relative to the root window, so y plus height reaches the window's height
    // only if nothing is cut off. The next check rules out a bar squeezed to almost nothing.
    EXPECT_EQ(bar_y + bar_h, root_h);  // the footer stays whole at the bottom
    EXPECT_GT(bar_h, 10);
}

// The footer against a real site: fresh links replace the built-in ones
// once, while the footer still looks.
class FooterRefresh : public Chrome {
  protected:
    // Must stay above `site`: members are built in the order they are declared, and the site is
    // given these certificates.
    Certs certs = make_certs(dir.path());
    Site site{dir.path(), certs};
    // The site's address and its certificate authority go into `settings` first, because the base
    // SetUp writes them to the file that gets loaded.
    void SetUp() override {
        settings["site"] = site.root();
        settings["extra_ca_file"] = certs.ca.string();
        Chrome::SetUp();
    }
    void page(const std::string& html, int delay = 0) {
        site.route(kPagesPath, {{"delay", delay}, {"body", pages_answer(html)}});
    }
    tk::Widget links_box(const tk::Widget& bar) { return bar.children()[3]; }
};

TEST_F(FooterRefresh, FreshLinksAreDrawnOnce) {
    page("<p>YouTube | https://yt.example</p><p>Blog | https://blog.example</p>");
    // Looks for a minute: the worker runs at low priority and a loaded
    // test machine can keep it waiting well past the window's usual looks.
    auto bar = common::footer(root, common::Polling{500, 500, 120});
    EXPECT_EQ(texts(links_box(bar)), (std::vector<std::string>{"Home", "Shop"}));  // at once
    // The wait looks at the first text only; the next line then checks the whole list, so built-in
    // links left behind after the new ones would show.
    ASSERT_TRUE(pump_until([&] { return texts(links_box(bar)).front() == "YouTube"; }, 60000));
    EXPECT_EQ(texts(links_box(bar)), (std::vector<std::string>{"YouTube", "Blog"}));
}

TEST_F(FooterRefresh, LateLinksWaitForTheNextStart) {
    page("<p>YouTube | https://yt.example</p>", 2);
    // By the count in the test above, 120 looks 500 ms apart make a minute, so 5 looks 100 ms
    // apart are over in about half a second, before the delayed answer comes.
    auto bar = common::footer(root, common::Polling{100, 100, 5});
    // The cache file shows that the answer did arrive. The footer keeps its old links all the
    // same, while current_links already gives the new ones.
    ASSERT_TRUE(pump_until([&] { return std::filesystem::exists(cache_path()); }, 60000));
    pump(600);
    EXPECT_EQ(texts(links_box(bar)), (std::vector<std::string>{"Home", "Shop"}));
    EXPECT_EQ(common::current_links().links, (common::LinkList{{"YouTube", "https://yt.example"}}));
}

TEST_F(FooterRefresh, FooterGoneBeforeTheAnswer) {
    page("<p>YouTube | https://yt.example</p>", 1);
    auto bar = common::footer(root);
    // The refresh starts once the window has shown; the footer goes while
    // the site is still answering.
    ASSERT_TRUE(pump_until([] { return tk::call({"winfo", "ismapped", "."}) == "1"; }));
    pump(helpers::AFTER_FIRST_FRAME_MS + 150);
    // Destroyed while the answer is still held back, so the refresh has to finish without a footer
    // to draw in.
    bar.destroy();
    ASSERT_TRUE(pump_until([&] { return std::filesystem::exists(cache_path()); }, 60000));
    // Leaves time for looks still scheduled after the cache was written; one that touched the
    // destroyed footer would leave a callback error.
    pump(700);
    EXPECT_EQ(tk::last_callback_error(), "");
}

}  // namespace
