// What the video tool tests share: clips made by FFmpeg's own test
// sources, ffprobe's view of a result, and a tool page with Tk's dialogs
// standing in for the user.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/fake_file_manager.h"
#include "tests/support/scratch.h"
#include "tests/support/tk_env.h"
#include "tk/display.h"
#include "tools/tools_video.h"
#include "tools/tools_video/video_page.h"

namespace video_testing {

namespace fs = std::filesystem;

struct Clip {
    int width = 320, height = 240;
    double seconds = 2;
    bool audio = true;
    int rate = 10;
    std::string extra_filter =
        {};  // e.g. ",noise=alls=40:allf=t" for a picture that compresses badly
};

// A short H.264 clip (with AAC sound when asked) at `p`.
inline fs::path make_clip(const fs::path& p, const Clip& c) {
    std::string d = std::to_string(c.seconds);
    std::vector<std::string> argv{"ffmpeg",
                                  "-hide_banner",
                                  "-nostdin",
                                  "-loglevel",
                                  "error",
                                  "-y",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "testsrc2=size=" + std::to_string(c.width) + "x" +
                                      std::to_string(c.height) + ":rate=" + std::to_string(c.rate) +
                                      ":duration=" + d + c.extra_filter};
    if (c.audio) argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + d});
    argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    if (c.audio) argv.insert(argv.end(), {"-c:a", "aac", "-shortest"});
    argv.push_back(ffmpeg::media_arg(p));
    auto out = platform::run(argv, 120);
    EXPECT_EQ(out.status, 0) << out.err;
    return p;
}

struct Probe {
    int width = 0, height = 0;
    bool video = false, audio = false;
    std::string audio_codec;
    double seconds = 0, bit_rate = 0, audio_bit_rate = 0;
};

inline Probe probe(const fs::path& p) {
    auto out = platform::run({"ffprobe", "-v", "error", "-show_entries",
                              "stream=codec_type,codec_name,width,height,bit_rate:format=duration,"
                              "bit_rate",
                              "-of", "json", ffmpeg::media_arg(p)},
                             30);
    Probe r;
    auto j = nlohmann::json::parse(out.out, nullptr, false);
    if (j.is_discarded()) return r;
    auto number = [](const nlohmann::json& o, const char* key) {
        return o.contains(key) && o[key].is_string() ? std::atof(o[key].get<std::string>().c_str())
                                                     : 0.0;
    };
    for (const auto& s : j.value("streams", nlohmann::json::array())) {
        if (s.value("codec_type", "") == "video") {
            r.video = true;
            r.width = s.value("width", 0);
            r.height = s.value("height", 0);
        } else if (s.value("codec_type", "") == "audio") {
            r.audio = true;
            r.audio_codec = s.value("codec_name", "");
            r.audio_bit_rate = number(s, "bit_rate");
        }
    }
    if (j.contains("format")) {
        r.seconds = number(j["format"], "duration");
        r.bit_rate = number(j["format"], "bit_rate");
    }
    return r;
}

// FFmpeg processes whose command line mentions `text`.
inline int processes_mentioning(const std::string& text) {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::string cmd = testing_support::read_file(e.path() / "cmdline");
        if (cmd.find("ffmpeg") != std::string::npos && cmd.find(text) != std::string::npos) ++n;
    }
    return n;
}

// The part files in `dir`: what a conversion writes before its output
// takes the final name.
inline std::vector<std::string> parts_in(const fs::path& dir) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.starts_with(".") && name.find(".part") != std::string::npos) r.push_back(name);
    }
    return r;
}
inline std::vector<std::string> parts_in(const testing_support::ScratchDir& dir) {
    return parts_in(dir.path());
}

// A tool of class T built into a frame of the main window. Tk's message
// box and open-file dialog are replaced: the box records its title and
// message in ::boxes, the dialog answers with ::answer.
template <class T>
class ToolPage : public ::testing::Test {
  protected:
    testing_support::ScratchDir dir;
    std::optional<testing_support::FakeFileManager> file_manager;
    std::unique_ptr<T> tool;
    tk::Widget frame;

    void SetUp() override {
        testing_support::start_tk();
        // Texts as the page gives them; one test looks at the display form.
        tk::force_visual_text(false);
        tk::call({"proc", "tk_messageBox", "args",
                  "lappend ::boxes [list [dict get $args -title] [dict get $args -message]]; "
                  "return ok"});
        tk::call({"proc", "tk_getOpenFile", "args", "set ::dialog $args; return $::answer"});
        tk::call({"set", "::boxes", ""});
        answer("");
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack({{"-fill", "both"}, {"-expand", 1}});
        tool = std::make_unique<T>();
        tool->build(frame);
    }

    static void answer(const std::string& path) { tk::call({"set", "::answer", path}); }
    // Every message box shown so far, as (title, message).
    static std::vector<std::pair<std::string, std::string>> boxes() {
        std::vector<std::pair<std::string, std::string>> r;
        for (const auto& b : tk::Cmd{"set", "::boxes"}.run().list()) {
            auto parts = tk::obj(std::string_view(b)).list();
            r.emplace_back(parts.at(0), parts.at(1));
        }
        return r;
    }
    // Selects the entry `text` of a read-only combobox.
    static void select(const tk::Widget& box, const std::string& text) {
        auto values = tk::obj(std::string_view(box.cget("-values"))).list();
        auto at = std::find(values.begin(), values.end(), text);
        ASSERT_NE(at, values.end()) << text;
        box.call({"current", static_cast<long long>(at - values.begin())});
    }
    void start_file_manager(double answer_delay_s = 0) {
        file_manager.emplace(answer_delay_s);
        ASSERT_TRUE(file_manager->ready());
    }

    std::string result() const {
        std::string t = tool->page()->out.call({"get", "1.0", "end"}).str();
        while (!t.empty() && t.back() == '\n') t.pop_back();
        return t;
    }
    bool running() const { return tool->page()->busy(); }
    double bar() const { return std::stod(tool->page()->prog.cget("-value")); }

    // The choose button, then the wait for the video's duration.
    void choose() {
        tool->page()->choose();
        settle();
    }
    // Chooses `p` through the dialog.
    void choose(const fs::path& p) {
        answer(p.string());
        choose();
    }
    // The start button, then the wait for a duration it reads first.
    void start() {
        tool->page()->start();
        settle();
    }
    // Waits until no duration is being read.
    void settle() const {
        EXPECT_TRUE(testing_support::pump_until([&] { return !tool->page()->reading; }, 60000));
    }
    // Presses start and waits for the run to end; the bar's values seen at
    // every step go to `bars`.
    bool run(std::vector<double>* bars = nullptr, int timeout_ms = 120000) {
        tool->page()->btn.call({"invoke"});
        return testing_support::pump_until(
            [&] {
                if (bars && (bars->empty() || bars->back() != bar())) bars->push_back(bar());
                return !running();
            },
            timeout_ms);
    }
};

}  // namespace video_testing
