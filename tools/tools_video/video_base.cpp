// The video tools' shared page: choosing a video, starting a conversion on
// a worker thread and showing its result.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "blocks/helpers.h"
#include "blocks/run_bg.h"
#include "blocks/shell.h"
#include "blocks/user_error.h"
#include "text/utf8_path.h"
#include "tk/dialogs.h"
#include "tools/tools_video.h"
#include "tools/tools_video/video_base_logic.h"

namespace tools_video {

namespace fs = std::filesystem;
using namespace video_base;

namespace {

// How long closing the page waits for a stopped FFmpeg to be reaped and
// its partial output removed; a killed process goes in milliseconds.
constexpr auto STOP_WAIT = std::chrono::seconds(5);

double size_of(const std::string& p) {
    std::error_code ec;
    auto n = fs::file_size(utext::path_from_utf8(p), ec);
    return ec ? 0 : static_cast<double>(n);
}

}  // namespace

// One conversion, shared by the page and its worker.
struct VideoBase::Run {
    helpers::BgControl control;  // progress, and the stop for FFmpeg
    std::string output;
    std::optional<FileStamp> before;  // the output file as it stood before the run

    // Worker: the run is over, its clean-up done.
    void end() {
        std::lock_guard lock(m);
        ended = true;
        cv.notify_all();
    }
    bool wait_end(std::chrono::milliseconds limit) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, limit, [this] { return ended; });
    }
    bool is_over() {
        std::lock_guard lock(m);
        return ended;
    }

  private:
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
};

VideoBase::VideoBase(std::string_view button_text) : button_text_(button_text) {}

VideoBase::~VideoBase() { stop_run(); }

std::string VideoBase::out_path(const std::string& src, std::string_view suffix,
                                std::string_view ext) {
    return video_base::out_path(src, suffix, ext);
}

double VideoBase::effective_secs() const { return secs; }

bool VideoBase::confirm(const std::string&) { return true; }

Conversion VideoBase::conversion(const std::string&, const FfmpegJob& job, double total) const {
    return [args = job.args, output = job.output, total](ConvertRun& r) {
        run_ffmpeg(args, total, r.progress, r.stop);
        return Converted{output, {}, {}};
    };
}

double VideoBase::progress() const { return run_ ? run_->control.progress.load() : 0.0; }

void VideoBase::base_ui(const tk::Widget& p) {
    std::weak_ptr<bool> alive = alive_;
    auto on = [this, alive](void (VideoBase::*op)()) {
        return [this, alive, op] {
            if (alive.lock()) (this->*op)();
        };
    };
    src.emplace(tk::Value(""));

    auto pick = helpers::row(p, 4);
    tk::make(pick, "ttk::button",
             {{"-text", "اختار فيديو"}, {"-command", tk::command(pick, on(&VideoBase::choose))}})
        .pack({{"-side", "left"}});
    tk::make(pick, "ttk::entry", {{"-textvariable", src->name()}})
        .pack({{"-side", "left"}, {"-fill", "x"}, {"-expand", 1}, {"-padx", 6}});
    tk::make(pick, "ttk::label", {{"-text", "الفيديو:"}}).pack({{"-side", "right"}});

    info = tk::make(p, "ttk::label", {{"-text", ""}, {"-style", "Desc.TLabel"}});
    info.pack({{"-anchor", "e"}});

    options = tk::make(p, "ttk::frame");
    options.pack({{"-fill", "x"}});

    auto go = helpers::row(p, 4);
    btn = tk::make(go, "ttk::button",
                   {{"-text", button_text_},
                    {"-style", "Accent.TButton"},
                    {"-command", tk::command(go, on(&VideoBase::start))}});
    btn.pack({{"-side", "right"}});
    prog = tk::make(go, "ttk::progressbar",
                    {{"-orient", "horizontal"}, {"-mode", "determinate"}, {"-maximum", 100}});
    prog.pack({{"-side", "right"}, {"-fill", "x"}, {"-expand", 1}, {"-padx", 8}});

    out = helpers::result_box(p, 6);
    secs = 0;

    // The page going (the window closing) stops a conversion in progress.
    tk::on_destroy(out, [this, alive] {
        if (alive.lock()) stop_run();
    });
}

void VideoBase::show(std::string_view text) const { helpers::set_text(out, text); }

void VideoBase::refuse(std::string_view message) const {
    tk::message_box({{"-icon", "error"}, {"-title", ERROR_TITLE}, {"-message", message}});
}

void VideoBase::choose() {
    std::string path = tk::get_open_file({}, VIDEO_TYPES);
    if (path.empty()) return;
    src->set(path);
    try {
        secs = duration(utext::path_from_utf8(path));
    } catch (const std::exception& e) {
        secs = 0;
        info.configure({{"-text", ""}});
        show(helpers::user_error(FAILED, e));
        return;
    }
    info.configure({{"-text", info_text(secs, size_of(path))}});
}

void VideoBase::start() {
    const std::string path = src->get();
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(utext::path_from_utf8(path), ec))
        return refuse(NO_VIDEO);
    if (secs == 0) {
        try {
            secs = duration(utext::path_from_utf8(path));
        } catch (const std::exception& e) {
            return show(helpers::user_error(FAILED, e));
        }
    }
    FfmpegJob job;
    try {
        job = ffmpeg_args(path);
    } catch (const Refusal& r) {
        return refuse(r.what());
    }
    if (!confirm(path)) return;

    btn.configure({{"-state", "disabled"}});
    auto run = std::make_shared<Run>();
    run->output = job.output;
    run->before = stamp(utext::path_from_utf8(media_arg(utext::path_from_utf8(job.output))));
    run_ = run;
    show(WORKING);
    const double total = effective_secs();

    std::weak_ptr<bool> alive = alive_;
    helpers::run_bg(
        out,
        [run, work = conversion(path, job, total)] {
            struct Ender {
                Run& r;
                ~Ender() { r.end(); }
            } ender{*run};
            auto stop = std::make_shared<FfmpegStop>();
            auto hook = run->control.on_cancel([stop] { stop->stop(); });
            ConvertRun r{*stop, [&run](double p) { run->control.progress.store(p); }};
            try {
                return work(r);
            } catch (...) {
                if (run->control.cancelled())
                    remove_partial(
                        utext::path_from_utf8(media_arg(utext::path_from_utf8(run->output))),
                        run->before);
                throw;
            }
        },
        [this, alive, run, path](helpers::Outcome<Converted> o) {
            if (!alive.lock()) return;
            if (!o.ok()) return finish(*run, path, nullptr, helpers::user_error("", o.error()));
            finish(*run, path, &o.value(), {});
        },
        [this, alive, run] {
            if (alive.lock()) prog.configure({{"-value", run->control.progress.load()}});
        });
}

void VideoBase::finish(const Run&, const std::string& source, const Converted* done,
                       const std::string& error) {
    btn.configure({{"-state", "normal"}});
    if (!done) return show(std::string(FAILED) + error);
    prog.configure({{"-value", 100}});
    const std::string written = media_arg(utext::path_from_utf8(done->output));
    show(done_text(size_of(source), size_of(written), done->output,
                   done->headline.empty() ? FINISHED : std::string_view(done->headline),
                   done->note));
    try {
        helpers::show_in_folder(utext::path_from_utf8(written));
    } catch (const std::exception&) {
        // The result box already says where the file is.
    }
}

void VideoBase::stop_run() {
    if (!run_ || run_->is_over()) return;
    run_->control.cancel();
    // A stopped run's worker removes the partial output; the program may
    // end right after this, so wait for it.
    run_->wait_end(STOP_WAIT);
}

}  // namespace tools_video
