// What went wrong, as far as the user can act on it. Errors of the
// platform backends and of the FFmpeg layer carry it, so a page can tell
// the user what to do (helpers::user_error) without reading an English
// message; the message itself keeps the technical detail.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace platform {

enum class Problem {
    other,             // nothing the user can act on by name
    no_speech_engine,  // the computer has no speech engine
    no_voice,          // the chosen voice is not there or cannot speak
    no_sound_server,   // nothing plays sound (no sound server)
    no_ffmpeg,         // FFmpeg is not installed where it is looked for
    not_media,         // the file is not a video or sound file, or is damaged
    no_audio_stream,   // the file has no sound to take
    no_space,          // the disk is full
    no_permission,     // the file or folder may not be used
    folder_gone,       // the folder to write into does not exist
};

// An error that knows its problem.
class ProblemError : public std::runtime_error {
  public:
    ProblemError(Problem problem, const std::string& what)
        : std::runtime_error(what), problem_(problem) {}
    Problem problem() const { return problem_; }

  private:
    Problem problem_;
};

// The problem a system error code stands for; Problem::other for the rest.
Problem problem_of(std::error_code code);

}  // namespace platform
