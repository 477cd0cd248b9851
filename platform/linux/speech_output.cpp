#include "platform/linux/speech_output.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/linux/lazy_lib.h"
#include "platform/speech.h"

namespace platform::speech_output {
namespace {

std::atomic<std::uint64_t> g_wav_limit{WAV_DATA_MAX};

// Sound the server may hold ahead of what is heard; small, so that a
// stop is heard at once rather than after the buffered speech.
constexpr pa_usec_t TARGET_LATENCY_US = 100'000;

// The sound server's client, loaded with the first player: the simple
// API, and from the full library the two helpers used with it.
// clang-format off
#define PULSE_SIMPLE_FUNCTIONS(F) \
    F(pa_simple_new) \
    F(pa_simple_write) \
    F(pa_simple_drain) \
    F(pa_simple_flush) \
    F(pa_simple_free)
// clang-format on
QRN_LAZY_TABLE(PulseSimple, PULSE_SIMPLE_FUNCTIONS);
// clang-format off
#define PULSE_FUNCTIONS(F) \
    F(pa_strerror) \
    F(pa_usec_to_bytes)
// clang-format on
QRN_LAZY_TABLE(Pulse, PULSE_FUNCTIONS);

// Both tables; SpeechError when either library cannot be loaded.
struct PulseLibs {
    const PulseSimple& simple;
    const Pulse& pulse;
};
PulseLibs pulse_libs() {
    static lazy_lib::Lazy<PulseSimple> simple("libpulse-simple.so.0");
    static lazy_lib::Lazy<Pulse> pulse("libpulse.so.0");
    try {
        return {simple.get(), pulse.get()};
    } catch (const lazy_lib::LoadError& e) {
        throw SpeechError(std::string("sound server client unavailable: ") + e.what(),
                          Problem::no_sound_server);
    }
}

class Player final : public Output {
  public:
    explicit Player(int sample_rate) : lib_(pulse_libs()) {
        pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(sample_rate), 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(lib_.pulse.pa_usec_to_bytes(TARGET_LATENCY_US, &spec));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int err = 0;
        s_ = lib_.simple.pa_simple_new(nullptr, "speech", PA_STREAM_PLAYBACK, nullptr, "speech",
                                       &spec, nullptr, &attr, &err);
        if (!s_)
            throw SpeechError(std::string("no sound server: ") + lib_.pulse.pa_strerror(err),
                              Problem::no_sound_server);
    }
    ~Player() override {
        // Closing without draining drops whatever is still buffered.
        lib_.simple.pa_simple_free(s_);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void write(const short* samples, std::size_t count) override {
        int err = 0;
        if (lib_.simple.pa_simple_write(s_, samples, count * sizeof(short), &err) < 0)
            throw SpeechError(std::string("sound playback failed: ") + lib_.pulse.pa_strerror(err));
    }

    void finish(bool stopped) override {
        int err = 0;
        int rc =
            stopped ? lib_.simple.pa_simple_flush(s_, &err) : lib_.simple.pa_simple_drain(s_, &err);
        if (rc < 0 && !stopped)
            throw SpeechError(std::string("sound playback failed: ") + lib_.pulse.pa_strerror(err));
    }

  private:
    PulseLibs lib_;
    pa_simple* s_ = nullptr;
};

void put_u32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put_u16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// The 44-byte header of a PCM WAVE file with `data_bytes` of samples.
void wav_header(unsigned char (&h)[44], uint32_t sample_rate, uint32_t data_bytes) {
    std::memcpy(h, "RIFF", 4);
    put_u32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1);  // PCM
    put_u16(h + 22, 1);  // mono
    put_u32(h + 24, sample_rate);
    put_u32(h + 28, sample_rate * 2);
    put_u16(h + 32, 2);
    put_u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, data_bytes);
}

class WavFile final : public Output {
  public:
    WavFile(const std::string& path, int sample_rate)
        : path_(path), rate_(static_cast<uint32_t>(sample_rate)) {
        if (!f_) fail();
        unsigned char h[44];
        wav_header(h, rate_, 0);
        if (std::fwrite(h, 1, sizeof h, f_.get()) != sizeof h) fail();
    }

    void write(const short* samples, std::size_t count) override {
        // Past the limit the header's sizes would wrap and the file would
        // claim a fraction of its length: stop before that.
        if (bytes_ + count * sizeof(short) > g_wav_limit.load())
            throw WavTooLong("WAV file too long: " + path_);
        // WAV data is little-endian, as is every machine this runs on.
        if (std::fwrite(samples, sizeof(short), count, f_.get()) != count) fail();
        bytes_ += count * sizeof(short);
    }

    void finish(bool) override {
        // `write` kept the size within what the header's fields hold.
        unsigned char h[44];
        wav_header(h, rate_, static_cast<uint32_t>(bytes_));
        if (std::fseek(f_.get(), 0, SEEK_SET) != 0 ||
            std::fwrite(h, 1, sizeof h, f_.get()) != sizeof h)
            fail();
        if (std::fclose(f_.release()) != 0) fail();
    }

  private:
    [[noreturn]] void fail() const {
        int err = errno ? errno : EIO;
        throw WavWriteError("cannot write " + path_, std::error_code(err, std::generic_category()));
    }

    std::string path_;
    uint32_t rate_;
    std::unique_ptr<FILE, int (*)(FILE*)> f_{std::fopen(path_.c_str(), "wb"), &std::fclose};
    std::size_t bytes_ = 0;
};

}  // namespace

std::unique_ptr<Output> open_player(int sample_rate) {
    return std::make_unique<Player>(sample_rate);
}

std::unique_ptr<Output> open_wav(const std::string& path, int sample_rate) {
    return std::make_unique<WavFile>(path, sample_rate);
}

}  // namespace platform::speech_output

namespace platform {

void set_wav_data_limit(std::uint64_t bytes) {
    speech_output::g_wav_limit = std::min(bytes, WAV_DATA_MAX);
}

}  // namespace platform
