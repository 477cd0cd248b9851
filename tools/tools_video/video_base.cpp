// The video tools' shared page: choosing a video, starting a conversion on
// a worker thread and showing its result.
#include <chrono>
#include <filesystem>
#include <utility>

#include "blocks/helpers.h"
#include "blocks/helpers/file_dialog.h"
#include "blocks/helpers/run_bg.h"
#include "blocks/helpers/shell.h"
#include "blocks/helpers/user_error.h"
#include "platform/files.h"
#include "text/bidi.h"
#include "text/utext.h"
#include "text/utf8_path.h"
#include "tk/dialogs.h"
#include "tools/tools_video.h"
#include "tools/tools_video/video_base_logic.h"
#include "tools/tools_video/video_page.h"

namespace tools_video {

namespace fs = std::filesystem;
using namespace video_base;

namespace {

// Holds the replacement dialog for the whole program. It starts empty, and choose_output uses the
// system's dialog as long as it is.
SaveDialog& save_dialog() {
    static SaveDialog d;
    return d;
}

// The system's save dialog, opened on the suggested name and folder.
std::string system_save_dialog(const tk::Widget& near, const std::string& suggested) {
    const fs::path p = utext::path_from_utf8(suggested);
    std::string ext = utext::utf8_of(p.extension());
    helpers::FileTypes types;
    // ".mp4" becomes the type "mp4" with the pattern "*.mp4". A name without an extension skips
    // this, since substr(1) on an empty string throws.
    if (!ext.empty()) types.push_back({ext.substr(1), "*" + ext});
    types.push_back({"كل الملفات", "*.*"});
    return helpers::ask_path(near, {.kind = platform::ChooserKind::save,
                                    .types = types,
                                    .name = utext::utf8_of(p.filename()),
                                    .folder = utext::utf8_of(p.parent_path()),
                                    .extension = ext});
}

// A file that cannot be measured counts as 0 bytes instead of throwing, so a finished conversion
// is not reported as failed over its size. The result is never negative, which read_duration
// relies on.
double size_of(const std::string& p) {
    std::error_code ec;
    auto n = fs::file_size(utext::path_from_utf8(p), ec);
    return ec ? 0 : static_cast<double>(n);
}

}  // namespace

void set_save_dialog(SaveDialog dialog) { save_dialog() = std::move(dialog); }

// One conversion, shared by the page and its worker.
struct VideoBase::Page::Run {
    helpers::BgControl control;  // progress, and the stop for FFmpeg
    std::string source, output;  // fixed when the run starts
    bool over = false;           // UI thread: the completion step has run
    // Taken when begin() makes the Run, so the elapsed time includes the checks the worker does
    // before FFmpeg starts.
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    TimeLeft left;  // UI thread

    double elapsed_s() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
};

VideoBase::VideoBase(std::string_view button_text) : button_text_(button_text) {}

VideoBase::~VideoBase() {
    if (page_) page_->stop();
}

std::string VideoBase::out_path(const std::string& src, std::string_view suffix,
                                std::string_view ext) {
    return video_base::out_path(src, suffix, ext);
}

// Builds the page from top to bottom and returns an empty frame for the tool's own rows. That
// frame is packed above the start button's row, so rows added after this returns still appear
// there.
tk::Widget VideoBase::base_ui(const tk::Widget& p, Conversion conversion) {
    auto made = std::make_shared<Page>();
    page_ = made;
    Page& pg = *made;
    pg.button_text = button_text_;
    pg.conversion = std::move(conversion);
    // Callbacks hold the page weakly: one that arrives after the page has gone finds nothing to
    // lock and does nothing, and none of them keeps the page alive.
    std::weak_ptr<Page> weak = made;
    auto on = [weak](void (Page::*op)()) {
        return [weak, op] {
            if (auto page = weak.lock()) ((*page).*op)();
        };
    };
    pg.src.emplace(tk::Value(""));
    // The info line follows whatever comes into the path field.
    tk::call({"trace", "add", "variable", pg.src->name(), "write",
              tk::command(p, [weak](const std::vector<std::string>&) {
                  if (auto page = weak.lock()) page->path_changed();
              })});

    auto pick = helpers::row(p, 4);
    tk::make(pick, "ttk::button",
             {{"-text", "اختار فيديو"}, {"-command", tk::command(pick, on(&Page::choose))}})
        .pack({{"-side", "left"}});
    helpers::line_field(pick, *pg.src, {}, helpers::Direction::Path)
        .pack({{"-side", "left"}, {"-fill", "x"}, {"-expand", 1}, {"-padx", 6}});
    tk::make(pick, "ttk::label", {{"-text", "الفيديو:"}}).pack({{"-side", "right"}});

    pg.info = tk::make(p, "ttk::label", {{"-text", ""}, {"-style", "Desc.TLabel"}});
    pg.info.pack({{"-anchor", "e"}});

    pg.options = tk::make(p, "ttk::frame");
    pg.options.pack({{"-fill", "x"}});

    auto go = helpers::row(p, 4);
    pg.btn = tk::make(go, "ttk::button",
                      {{"-text", pg.button_text},
                       {"-style", "Accent.TButton"},
                       {"-command", tk::command(go, on(&Page::press))}});
    pg.btn.pack({{"-side", "right"}});
    pg.pace = tk::make(go, "ttk::label", {{"-text", ""}, {"-style", "Desc.TLabel"}});
    pg.pace.pack({{"-side", "right"}, {"-padx", 4}});
    pg.prog = tk::make(go, "ttk::progressbar",
                       {{"-orient", "horizontal"}, {"-mode", "determinate"}, {"-maximum", 100}});
    pg.prog.pack({{"-side", "right"}, {"-fill", "x"}, {"-expand", 1}, {"-padx", 8}});

    pg.save_as =
        tk::make(go, "ttk::button",
                 {{"-text", "حفظ في..."}, {"-command", tk::command(go, on(&Page::choose_output))}});
    pg.save_as.pack({{"-side", "left"}});

    pg.out = helpers::result_box(p, 6);
    pg.secs = 0;

    auto after = helpers::row(p, 4);
    pg.folder_btn = tk::make(after, "ttk::button",
                             {{"-text", "وريني مكانه"},
                              {"-state", "disabled"},
                              {"-command", tk::command(after, on(&Page::show_output))}});
    pg.folder_btn.pack({{"-side", "right"}});
    pg.open_btn = tk::make(after, "ttk::button",
                           {{"-text", "افتح الملف"},
                            {"-state", "disabled"},
                            {"-command", tk::command(after, on(&Page::open_output))}});
    pg.open_btn.pack({{"-side", "right"}, {"-padx", 6}});

    // Escape anywhere in the window cancels a run, as the button does.
    tk::bind(tk::call({"winfo", "toplevel", p.path()}), "<Escape>", {}, pg.out,
             [weak](const std::vector<std::string>&) {
                 if (auto page = weak.lock()) page->cancel();
             });

    // The page going (the window closing) stops a conversion in progress.
    tk::on_destroy(pg.out, on(&Page::stop));
    return pg.options;
}

double VideoBase::Page::progress() const { return run_ ? run_->control.progress.load() : 0.0; }

// Uses the duration as known right now, 0 when none has been read. A tool may throw Refusal here;
// begin() and choose_output() both catch it.
FfmpegJob VideoBase::Page::job(const std::string& source) const {
    return conversion.job(source, secs);
}

// A tool without its own output_secs has progress measured against the whole source.
double VideoBase::Page::output_secs() const {
    return conversion.output_secs ? conversion.output_secs(secs) : secs;
}

void VideoBase::Page::show(std::string_view text) const { helpers::set_text(out, text); }

void VideoBase::Page::refuse(std::string_view message) const {
    tk::message_box({{"-icon", "error"}, {"-title", ERROR_TITLE}, {"-message", message}});
}

// Reads length and size on a worker, then fills the info line and calls `then` on success. `typed`
// marks a path from the keyboard, which may be half written, so a path that is no file is passed
// over without an error.
void VideoBase::Page::read_duration(const std::string& path, std::function<void(Page&)> then,
                                    bool typed) {
    // Each read takes a new number and its answer counts only while that number is the latest. If
    // A is chosen and then B, an answer for A that arrives late carries the older number and is
    // dropped.
    const unsigned serial = ++reads_;
    // Remembered before the work starts, so path_changed() can tell that this path is already
    // taken care of.
    read_path_ = path;
    reading = true;
    secs = 0;
    info.configure({{"-text", READING}});
    std::weak_ptr<Page> weak = weak_from_this();
    helpers::run_bg(
        out,
        [path, typed] {
            // The size too: a file on a slow or network disk answers late.
            const fs::path p = utext::path_from_utf8(path);
            std::error_code ec;
            // A size of -1 stands for "not a file"; size_of() gives 0 or more, so the two cannot
            // be confused.
            if (typed && !fs::is_regular_file(p, ec)) return std::pair{0.0, -1.0};
            return std::pair{ffmpeg::duration(p), size_of(path)};
        },
        [weak, serial, then = std::move(then)](helpers::Outcome<std::pair<double, double>> o) {
            auto page = weak.lock();
            // A newer choice or start reads its own.
            if (!page || serial != page->reads_) return;
            page->reading = false;
            if (o.ok() && o.value().second < 0) {
                page->info.configure({{"-text", ""}});
                return;
            }
            if (!o.ok()) {
                // start() disables the button before its read, and the `then` that enables it
                // again does not run when the read fails.
                if (!page->run_ || page->run_->over) page->btn.configure({{"-state", "normal"}});
                page->info.configure({{"-text", ""}});
                page->show(helpers::user_error(FAILED, o.error()));
                return;
            }
            // Set before `then` runs, because begin() builds the job and the progress total from
            // it.
            page->secs = o.value().first;
            page->info.configure({{"-text", info_text(o.value().first, o.value().second)}});
            if (then) then(*page);
        });
}

void VideoBase::Page::path_changed() {
    // Typing goes a letter at a time; the field is read once it rests.
    constexpr int REST_MS = 400;
    std::weak_ptr<Page> weak = weak_from_this();
    rest_ = tk::Timer(tk::after(out, REST_MS, [weak] {
        auto page = weak.lock();
        if (!page) return;
        const std::string path = page->src->get();
        // The chosen path is being read already.
        if (path == page->read_path_) return;
        if (utext::strip(path).empty()) {
            // A new number with no read behind it: an answer still on its way can no longer fill
            // in the info line of an empty field.
            ++page->reads_;
            page->read_path_ = path;
            page->reading = false;
            page->secs = 0;
            page->info.configure({{"-text", ""}});
            return;
        }
        page->read_duration(path, {}, true);
    }));
}

void VideoBase::Page::choose() {
    std::string path = helpers::ask_path(out, {.types = VIDEO_TYPES});
    if (path.empty()) return;
    // Setting the field also fires its write trace. When that timer runs out, read_path_ already
    // equals this path, so the file is not read twice.
    src->set(path);
    read_duration(path, {});
}

// Busy covers two states: a run that is not over, and a disabled button, which is how start()
// marks the wait for a duration.
bool VideoBase::Page::busy() const {
    return (run_ && !run_->over) || btn.call({"instate", "disabled"}).str() == "1";
}

// One button does both jobs. After a cancel the run counts as going until finish() is called, so a
// further press cancels again and does not start a second run.
void VideoBase::Page::press() {
    if (run_ && !run_->over) return cancel();
    start();
}

// Only asks for the stop. The worker ends in its own time, and finish() then puts the button and
// the progress bar back.
void VideoBase::Page::cancel() {
    if (run_ && !run_->over) run_->control.cancel();
}

// Checks the file, makes sure a duration has been read, then hands over to begin(). The check uses
// the error_code form, so a path that cannot be examined is refused like a missing one.
void VideoBase::Page::start() {
    if (run_ && !run_->over) return;
    const std::string path = src->get();
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(utext::path_from_utf8(path), ec))
        return refuse(NO_VIDEO);
    // A duration still being read, or none at all, is read for this start.
    if (secs == 0 || reading) {
        btn.configure({{"-state", "disabled"}});
        return read_duration(path, [path](Page& pg) {
            pg.btn.configure({{"-state", "normal"}});
            pg.begin(path);
        });
    }
    begin(path);
}

void VideoBase::Page::choose_output() {
    const std::string path = src->get();
    std::string suggested;
    try {
        suggested = job(path).output;
    } catch (const Refusal&) {
        // No name of the tool's own yet (no duration): the source's folder.
        suggested = path;
    }
    // A chosen place belongs to the source it was chosen for. With another video in the field, the
    // tool's own name is suggested again.
    if (!chosen_output_.empty() && chosen_for_ == path) suggested = chosen_output_;
    std::string chosen =
        save_dialog() ? save_dialog()(suggested) : system_save_dialog(out, suggested);
    // A dialog closed without a choice leaves an earlier choice in force.
    if (chosen.empty()) return;
    chosen_output_ = chosen;
    chosen_for_ = path;
    show(std::string(SAVE_TO) + bidi::ltr(chosen));
}

// finished_ is set by a successful run and kept when a later one fails or is cancelled, so the
// button goes on opening the last finished file. Opening happens on a worker, and an error comes
// back to the result box.
void VideoBase::Page::open_output() {
    if (finished_.empty()) return;
    const fs::path p = utext::path_from_utf8(finished_);
    std::weak_ptr<Page> weak = weak_from_this();
    helpers::run_bg(
        out, [p] { helpers::open_path(p); },
        [weak](helpers::Outcome<helpers::Done> o) {
            auto page = weak.lock();
            if (page && !o.ok()) page->show(helpers::user_error(FAILED, o.error()));
        });
}

void VideoBase::Page::show_output() {
    if (finished_.empty()) return;
    std::weak_ptr<Page> weak = weak_from_this();
    helpers::show_in_folder_bg(out, utext::path_from_utf8(finished_),
                               [weak](const std::exception_ptr& why) {
                                   if (auto page = weak.lock())
                                       page->show(helpers::user_error(FAILED, why));
                               });
}

// Whatever can turn the run down on this thread (the job's Refusal, the tool's confirm) comes
// before the first change to the page, so returning early leaves nothing to undo.
void VideoBase::Page::begin(const std::string& path) {
    FfmpegJob job_;
    try {
        job_ = job(path);
    } catch (const Refusal& r) {
        return refuse(r.what());
    }
    // "حفظ في..." chose another place for this source's output.
    if (!chosen_output_.empty() && chosen_for_ == path) {
        // writing_to() replaces the arguments equal to the tool's own output, so that name must be
        // spelled through media_arg as the job spelled it, and job_.output may be overwritten only
        // afterwards.
        job_.args = writing_to(std::move(job_.args), media_arg(utext::path_from_utf8(job_.output)),
                               media_arg(utext::path_from_utf8(chosen_output_)));
        job_.output = chosen_output_;
    }

    if (conversion.confirm && !conversion.confirm(path)) return;
    // An empty ConvertWork means the plain route: the worker runs FFmpeg with the job's arguments.
    ConvertWork work = conversion.work ? conversion.work(path, secs) : ConvertWork{};

    // The start button turns into the run's cancel button.
    btn.configure({{"-text", CANCEL}});
    // Every conversion gets its own Run, which the worker and the callbacks own together. The
    // worker touches this and not the page, so it can finish after the page is gone.
    auto run = std::make_shared<Run>();
    run->source = path;
    run->output = job_.output;
    run_ = run;
    prog.configure({{"-value", 0}});
    pace.configure({{"-text", progress_text(0, std::nullopt)}});
    show(WORKING);
    // Worked out here because a tool's output_secs may read fields of the page; the worker gets
    // just the number.
    const double total = output_secs();

    std::weak_ptr<Page> weak = weak_from_this();
    // The program does not end before a stopped run has taken its part
    // file: the hold goes with the worker.
    auto hold = std::make_shared<helpers::ExitHold>();
    helpers::run_bg(
        out,
        [run, hold, args = std::move(job_.args), total, work = std::move(work)] {
            const std::string output_arg = media_arg(utext::path_from_utf8(run->output));
            const fs::path target = utext::path_from_utf8(output_arg);
            const fs::path source = utext::path_from_utf8(run->source);
            // Checked before anything is written, since the result would otherwise take the place
            // of the video it is made from. The Refusal travels through the outcome to finish(),
            // which shows it in a message box.
            if (same_file(source, target)) throw Refusal(std::string(SAME_FILE));
            ffmpeg::FfmpegStop stop;
            // Declared after `stop`, which it refers to, so it is destroyed first.
            auto hook = run->control.on_cancel([&stop] { stop.stop(); });
            auto progress = [&run](double p) { run->control.progress.store(p); };
            Finished f;
            if (work) {
                ConvertRun r{stop, progress, run->output};
                // The tool's own work does its own writing and may settle on another name, as the
                // audio extractor does when a copied sound needs ".m4a". From here on
                // f.done.output is the true name, not run->output.
                f.done = work(r);
                // Work that returns normally despite a cancel would look like a success, because
                // finish() asks about cancelling only after a failure.
                if (run->control.cancelled()) throw ffmpeg::FfmpegStopped("اتوقف");
            } else {
                // Parts that a killed run of this output left behind go now.
                platform::remove_stale_parts(target);
                // The part keeps the output's ending: FFmpeg picks the format by it.
                platform::PartFile part(target, utext::utf8_of(target.extension()));
                ffmpeg::run_ffmpeg(writing_to(args, output_arg, media_arg(part.path())), total,
                                   progress, stop);
                // Looked at before the commit: a cancel that comes just as FFmpeg ends must not
                // put the file in place.
                if (run->control.cancelled()) throw ffmpeg::FfmpegStopped("اتوقف");
                part.commit();
                f.done.output = run->output;
            }
            // Measured on the worker because a slow disk would freeze the window. f.done.output
            // has to be set by now on both routes.
            f.source_bytes = size_of(run->source);
            f.output_bytes = size_of(media_arg(utext::path_from_utf8(f.done.output)));
            return f;
        },
        [weak, run](helpers::Outcome<Finished> o) {
            if (auto page = weak.lock()) page->finish(*run, o);
        },
        [weak, run] {
            auto page = weak.lock();
            // After a cancel the figures stand still until finish() resets them.
            if (!page || run->control.cancelled()) return;
            const double pct = run->control.progress.load();
            // Fed before it is read below, so the time left shown belongs to this same percentage.
            run->left.add(pct, run->elapsed_s());
            page->prog.configure({{"-value", pct}});
            page->pace.configure({{"-text", progress_text(pct, run->left.seconds())}});
        });
}

// Runs on the UI thread once the worker has ended, whichever way it ended. `over` is set first,
// since press(), start() and cancel() take a run to be going until then.
void VideoBase::Page::finish(Run& run, helpers::Outcome<Finished>& o) {
    run.over = true;
    btn.configure({{"-text", button_text}});
    if (!o.ok()) {
        pace.configure({{"-text", ""}});
        // Asked before looking at the error: stopping FFmpeg ends in an exception too, and that
        // one is the user's wish, not a failure to report.
        if (run.control.cancelled()) {
            prog.configure({{"-value", 0}});
            return show(CANCELLED);
        }
        try {
            // Rethrown to tell the types apart: a Refusal carries its own text for a message box,
            // while other errors are worded by user_error() in the result box.
            std::rethrow_exception(o.error());
        } catch (const Refusal& r) {
            return refuse(r.what());
        } catch (...) {
            return show(helpers::user_error(FAILED, o.error()));
        }
    }
    const Finished& f = o.value();
    finished_ = media_arg(utext::path_from_utf8(f.done.output));
    for (const auto& b : {open_btn, folder_btn}) b.configure({{"-state", "normal"}});
    prog.configure({{"-value", 100}});
    pace.configure({{"-text", finished_text(run.elapsed_s(), f.source_bytes, f.output_bytes)}});
    // A tool's own headline replaces the usual one, and its note, if there is one, becomes the
    // last line, such as the audio extractor's remark that the sound was re-encoded.
    show(done_text(f.source_bytes, f.output_bytes, f.done.output,
                   f.done.headline.empty() ? FINISHED : std::string_view(f.done.headline),
                   f.done.note));
    // The result box already says where the file is when no file manager
    // answers.
    helpers::show_in_folder_bg(out, utext::path_from_utf8(finished_));
}

// Called when the page's widgets go and again from the destructor. It does not wait for the
// worker, which holds its own Run and ends after this has returned.
void VideoBase::Page::stop() {
    ++reads_;  // a duration still being read is of no use any more
    if (run_ && !run_->over) run_->control.cancel();
}

}  // namespace tools_video
