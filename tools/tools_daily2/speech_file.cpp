/*
 * Saves spoken text to a path whose ending picks the route: the engine either writes the chosen
 * file itself, or fills a spare WAV that is converted and then removed. No state is kept between
 * calls.
 */
#include "tools/tools_daily2/speech_file.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "tools/ffmpeg.h"

namespace tools_daily2::speech_file {

namespace fs = std::filesystem;

bool is_mp3(std::string_view chosen) {
    if (chosen.size() < 4) return false;
    std::string_view end = chosen.substr(chosen.size() - 4);
    // The cast matters for non-ASCII names: tolower is undefined for negative char values.
    return std::equal(end.begin(), end.end(), ".mp3", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

fs::path intermediate_wav(std::string_view chosen) {
    std::string base(chosen.substr(0, chosen.size() >= 4 ? chosen.size() - 4 : 0));
    fs::path p = base + ".wav";
    std::error_code ec;
    // symlink_status doesn't follow links, so even a dangling link counts as taken; with talk.wav
    // present, talk.mp3 gets "talk (2).wav".
    for (int n = 2; fs::exists(fs::symlink_status(p, ec)); ++n)
        p = base + " (" + std::to_string(n) + ").wav";
    return p;
}

std::vector<std::string> mp3_args(const fs::path& wav, const fs::path& mp3) {
    // Absolute paths: a name that starts with "-" or holds ":" stays a file.
    return {"-i", tools_video::media_arg(wav), "-b:a", "160k", tools_video::media_arg(mp3)};
}

void convert_to_mp3(const fs::path& wav, const fs::path& mp3, double total,
                    const std::function<void(double)>& progress) {
    tools_video::run_ffmpeg(mp3_args(wav, mp3), total, progress);
}

void write(platform::SpeechEngine& engine, const std::string& text, const std::string& chosen) {
    bool mp3 = is_mp3(chosen);
    fs::path wav = mp3 ? intermediate_wav(chosen) : fs::path(chosen);
    engine.queue_file(text, wav.string());
    engine.run();
    if (!mp3) return;
    convert_to_mp3(wav, chosen);
    std::error_code ec;
    // remove also returns false when the file is already gone, so only a set error code counts as
    // failure; the MP3 is complete by then.
    if (!fs::remove(wav, ec) && ec)
        throw std::system_error(ec, "مقدرتش أمسح الملف المؤقت " + wav.string());
}

}  // namespace tools_daily2::speech_file
