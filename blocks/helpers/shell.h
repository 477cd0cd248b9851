// Shell, process and privilege helpers, and two aids for drawing Arabic
// text onto images. No function keeps state; each wraps one platform
// service.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tk/widget.h"

namespace helpers {

// The Windows creation flag CREATE_NO_WINDOW. Every hidden child is started
// "with" it; backends without consoles have nothing to hide and ignore it.
inline constexpr std::uint32_t NO_WINDOW = 0x08000000;

// Where `font` looks for its TrueType files: "Fonts" inside WINDIR, or
// inside "C:\Windows" when WINDIR is not set.
extern const std::filesystem::path FONT_DIR;
std::filesystem::path font_dir_from(const char* windir);

// ---- text from child processes ----

// UTF-8 with every byte that is not valid UTF-8 dropped.
std::string utf8_lossy(std::string_view bytes);
// The bytes as UTF-8 when they are valid UTF-8, else as the Arabic code
// page 1256, where every byte has a character.
std::string decode_console(std::string_view bytes);

// ---- shell ----

// The file manager opens the file's folder with the file selected (or, when
// no file manager answers that request, opens the folder). Does not wait.
// Throws std::runtime_error when nothing could be started.
// Blocks while the file manager answers (up to seconds): a worker's call.
void show_in_folder(const std::filesystem::path& p);
// show_in_folder on a worker, for the UI thread: `failed` (when given) is
// called on the UI thread with the error's message when nothing could be
// started, unless `owner` is gone by then.
void show_in_folder_bg(const tk::Widget& owner, const std::filesystem::path& p,
                       std::function<void(const std::exception_ptr&)> failed = {});
// The desktop's default action for a file or folder, without waiting.
// Throws std::runtime_error when the path does not exist or no opener runs.
void open_path(const std::filesystem::path& p);
// Tk's modal yes/no question box; true for Yes. UI thread only.
struct AskOptions {
    // The box stands over this widget's window (invalid: the main window).
    tk::Widget owner;
    // Yes throws something away: No is the default, so Enter or a hurried
    // click on the focused button keeps the data.
    bool yes_destroys_data = false;
};
bool ask(std::string_view title, std::string_view msg, const AskOptions& opts = {});

// `p` made absolute, "." and ".." parts and doubled separators removed.
std::filesystem::path normalised(const std::filesystem::path& p);
// A file:// URI of an absolute path, every byte outside the unreserved set
// and "/" percent-encoded.
std::string file_uri(const std::filesystem::path& absolute);

// ---- privileges ----

bool is_admin();
// Starts `exe` with the parameters in `args` (split into words the way a
// command line is: spaces separate, double quotes group) with administrator
// rights, asking the user. False when the user declined or it could not
// start; the program itself is not waited for.
bool run_as_admin(const std::string& exe, const std::string& args);
// Runs the console command `cmd` with administrator rights in a visible
// terminal that ends with the closing line; `keep_open` leaves a shell
// open in it afterwards.
bool admin_cmd(const std::string& cmd, bool keep_open = true);
// The script `admin_cmd` runs.
std::string admin_script(const std::string& cmd, bool keep_open);
// Words of a parameter text (see run_as_admin).
std::vector<std::string> split_args(std::string_view args);

// ---- commands ----

// Runs a PowerShell pipeline and returns its output as JSON values: an
// array gives its elements, any other value a list of one, output that is
// not JSON an empty list. Throws on time-out or when PowerShell is missing.
std::vector<nlohmann::ordered_json> ps_json(const std::string& cmd, double timeout = 60);
// The list of values in a pipeline's JSON output (the last steps of ps_json).
std::vector<nlohmann::ordered_json> json_values(std::string_view text);
// Standard output then standard error of a program started directly from
// an argument list, decoded with decode_console. Throws on time-out or when
// it cannot be started; the exit code is not looked at.
std::string run_out(const std::vector<std::string>& args, double timeout = 60);
// The same for a command line, run by /bin/sh -c.
std::string run_out(std::string_view command_line, double timeout = 60);

// Moves a file or folder to the desktop's trash. False when it does not
// exist or cannot be moved; never shows anything.
bool recycle(const std::filesystem::path& path);

// ---- Arabic text on images ----

// Shaped Arabic in visual left-to-right order, the paragraph direction
// taken from the text.
std::string ar(std::string_view s);

// A TrueType face at a pixel size, ready for an image drawer.
class Font {
  public:
    const std::filesystem::path& file() const;
    int size() const;
    // True when the face has a glyph for the code point.
    bool has_glyph(char32_t c) const;
    // Advance width in pixels of a text, drawn left to right as given.
    int text_width(std::string_view utf8) const;

    struct Face;
    explicit Font(std::shared_ptr<Face> f);

  private:
    std::shared_ptr<Face> f_;
};

// Tahoma (bold: tahomabd) then Arial (bold: arialbd) from FONT_DIR; when
// neither is there, the system's own font with Arabic letters. Throws
// std::runtime_error when a font file cannot be read.
Font font(int size, bool bold = false);
// The same search in a given folder (for tests).
Font font_from(const std::filesystem::path& dir, int size, bool bold);

}  // namespace helpers
