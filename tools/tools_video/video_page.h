// The video tool pages' fields and flow, and pieces the pages share
// besides them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "blocks/helpers/run_bg.h"
#include "tk/tk.h"
#include "tools/tools_video.h"

namespace tools_video {

// The save dialog of "حفظ في...": given the suggested output path, returns
// the chosen one, empty when the user cancelled.
using SaveDialog = std::function<std::string(const std::string& suggested)>;
// Tests answer for the user; an empty dialog restores the system's own.
void set_save_dialog(SaveDialog dialog);

// The shared page. Made in base_ui; callbacks hold it weakly.
struct VideoBase::Page : std::enable_shared_from_this<Page> {
    struct Run;

    std::string button_text;
    Conversion conversion;

    std::optional<tk::Var> src;  // the source video's path
    tk::Widget info;             // its duration and size
    tk::Widget options;          // the tool's option rows
    tk::Widget btn;              // the start button; the cancel button during a run
    tk::Widget prog;             // the progress bar, 0 to 100
    tk::Widget pace;             // beside the bar: percentage and time left, then time taken
    tk::Widget out;              // the result box
    tk::Widget save_as;          // "حفظ في...": another name or folder for the output
    tk::Widget open_btn;         // after a run: opens the output
    tk::Widget folder_btn;       // after a run: shows the output in its folder
    double secs = 0;             // the chosen video's duration; 0: none
    // True while the chosen video's duration is being read (a worker asks
    // FFmpeg); `secs` is then not yet the video's.
    bool reading = false;

    // The handlers of the choose and start buttons.
    void choose();
    void start();
    // The start button's own handler: start, or cancel during a run.
    void press();
    // Stops the run in progress as the user asked (the cancel button,
    // Escape): FFmpeg ends at once and the part file goes.
    void cancel();
    // True from the press of start (a duration read first included) until
    // the run's result is shown.
    bool busy() const;
    // "حفظ في...": the next run of this source writes where the user says.
    void choose_output();
    // The last finished output: opened, or shown in its folder.
    void open_output();
    void show_output();
    // The latest percentage of the current (or last) conversion.
    double progress() const;
    // The tool's conversion of `source` at the current `secs`; throws Refusal.
    FfmpegJob job(const std::string& source) const;
    // The seconds of output that count as 100 %.
    double output_secs() const;
    // Stops a conversion still running; its worker removes the part file.
    void stop();
    // The path field changed (typed, pasted or chosen): once it rests, the
    // info line follows it.
    void path_changed();

  private:
    void show(std::string_view text) const;
    void refuse(std::string_view message) const;
    // Reads the duration of `path` on a worker, then runs `then` (UI
    // thread, page alive) unless a newer read began meanwhile. A `typed`
    // path that names no file only empties the info line.
    void read_duration(const std::string& path, std::function<void(Page&)> then,
                       bool typed = false);

    // A finished run: what the tool's conversion says, and both sizes.
    struct Finished {
        Converted done;
        double source_bytes = 0, output_bytes = 0;
    };
    void begin(const std::string& path);
    void finish(Run& run, helpers::Outcome<Finished>& o);

    unsigned reads_ = 0;     // numbers the duration reads; only the last one counts
    std::string read_path_;  // the path of the last duration read
    // The output the user chose with "حفظ في...", for the source
    // `chosen_for_`; empty: the tool's own name beside the source.
    std::string chosen_output_, chosen_for_;
    std::string finished_;  // the last finished run's output
    tk::Timer rest_;        // waits for the path field to rest
    std::shared_ptr<Run> run_;
};

struct ReelsConverter::Options {
    tk::Widget mode;                // index into reels::MODES
    std::optional<tk::Var> t0, t1;  // span start and end in seconds; empty end: to the end
};

struct VideoCompress::Options {
    std::optional<tk::Var> target;  // wanted size in megabytes
    tk::Widget res;                 // index into compress::RES
};

struct AudioExtract::Options {
    tk::Widget q;  // index into audio_extract::QUALITIES
};

}  // namespace tools_video
