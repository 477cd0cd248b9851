// Where synthesized speech goes: the sound server, or a WAV file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform::speech_output {

// 16-bit mono samples at one sample rate. Failures are SpeechError.
class Output {
  public:
    virtual ~Output() = default;
    virtual void write(const short* samples, std::size_t count) = 0;
    // Completes the output: lets played sound finish, or drops what is
    // still buffered when `stopped`; closes a file with a correct header.
    virtual void finish(bool stopped) = 0;
};

// A playback stream on the default sound device; SpeechError when there
// is no sound server.
std::unique_ptr<Output> open_player(int sample_rate);
// A RIFF/WAVE file at `path`, replaced when it exists.
std::unique_ptr<Output> open_wav(const std::string& path, int sample_rate);

}  // namespace platform::speech_output
