// The speech engine on espeak-ng, played through the sound server or
// written to WAV files.
//
// espeak-ng keeps one synthesizer for the whole process, so every engine
// shares it under one lock and sets its own voice and rate before each
// piece of text. Synthesis runs in espeak-ng's synchronous mode on the
// thread that calls `run`; its callback hands the samples to the output
// and ends the synthesis early once the engine has been stopped.
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/lazy_lib.h"
#include "platform/linux/speech_output.h"
#include "platform/process.h"
#include "platform/speech.h"

namespace platform {
namespace {

// Milliseconds of sound espeak-ng hands over per callback: how long a stop
// may wait before synthesis sees it.
constexpr int CHUNK_MS = 50;

// The functions of espeak-ng we call, loaded with the first engine.
// clang-format off
#define ESPEAK_NG_FUNCTIONS(F) \
    F(espeak_ng_InitializePath) \
    F(espeak_ng_Initialize) \
    F(espeak_ng_ClearErrorContext) \
    F(espeak_ng_InitializeOutput) \
    F(espeak_ng_GetSampleRate) \
    F(espeak_ng_GetStatusCodeMessage) \
    F(espeak_ng_SetVoiceByName) \
    F(espeak_ng_SetParameter) \
    F(espeak_ng_Synthesize) \
    F(espeak_SetSynthCallback) \
    F(espeak_Info) \
    F(espeak_ListVoices)
// clang-format on
QRN_LAZY_TABLE(EspeakNg, ESPEAK_NG_FUNCTIONS);

// SpeechError when espeak-ng cannot be loaded.
const EspeakNg& espeak_ng() {
    static lazy_lib::Lazy<EspeakNg> lib("libespeak-ng.so.1");
    try {
        return lib.get();
    } catch (const lazy_lib::LoadError& e) {
        throw SpeechError(std::string("speech engine unavailable: ") + e.what(),
                          Problem::no_speech_engine);
    }
}

std::string status_text(espeak_ng_STATUS st) {
    char buf[256] = {};
    espeak_ng().espeak_ng_GetStatusCodeMessage(st, buf, sizeof buf);
    return buf;
}

// The last part of espeak-ng's voice file path ("sem/ar" -> "ar"). The
// path's family folder ("art/", "map/") is left out, so an identifier
// names only the voice itself.
std::string short_id(const std::string& file) {
    auto slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// espeak-ng lists languages as a priority byte followed by a tag, ended by
// a zero priority. Only the language part of each tag is kept ("hy" of
// "hy-arevela"): the dialect and region parts are espeak-ng's own names
// and say nothing about which language is spoken.
std::vector<std::string> languages_of(const char* p) {
    std::vector<std::string> out;
    while (p && *p) {
        std::string tag(p + 1);
        p += 1 + tag.size() + 1;
        std::string lang = tag.substr(0, tag.find('-'));
        bool seen = false;
        for (const auto& l : out) seen = seen || l == lang;
        if (!lang.empty() && !seen) out.push_back(lang);
    }
    return out;
}

bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

// An MBROLA voice speaks only with the mbrola program (checked once by the
// caller) and its voice database installed; espeak-ng lists such voices
// either way.
bool mbrola_ready(const std::string& data_dir, const std::string& file) {
    std::ifstream voice_file(data_dir + "/voices/" + file);
    std::string line;
    std::string db;
    while (std::getline(voice_file, line)) {
        std::istringstream words(line);
        std::string key;
        if (words >> key && key == "mbrola" && words >> db) break;
    }
    if (db.empty()) return false;
    for (const auto& place : {"/usr/share/mbrola/" + db, "/usr/share/mbrola/" + db + "/" + db,
                              "/usr/share/mbrola/voices/" + db})
        if (file_exists(place)) return true;
    return false;
}

struct Listed {
    Voice voice;
    std::string file;  // what espeak-ng selects it by
};

// One synthesis in progress on this thread.
struct Synthesis {
    speech_output::Output* out = nullptr;
    const std::atomic<unsigned long long>* generation = nullptr;
    unsigned long long mine = 0;
    bool stopped = false;
    std::exception_ptr error;
    const SpeechEngine::WordCallback* on_word = nullptr;  // null: none wanted
    // File output's listener (null: none), the samples written so far and
    // how many make a second.
    const SpeechEngine::WrittenWordCallback* on_written = nullptr;
    std::uint64_t written = 0;
    int sample_rate = 0;
    // Progress of a run: told the place in code points synthesis has got to.
    const std::function<void(long)>* at = nullptr;
};

// espeak-ng counts a word's place from 1, in code points of the text.
void report_words(const Synthesis& s, const espeak_EVENT* events) {
    if (!s.on_word || !*s.on_word) return;
    for (const espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e)
        if (e->type == espeakEVENT_WORD && e->text_position > 0 && e->length > 0)
            (*s.on_word)(static_cast<std::size_t>(e->text_position - 1),
                         static_cast<std::size_t>(e->length));
}

// The words of a chunk of `count` samples just written after `before`
// others. espeak-ng times each word in milliseconds from the start of the
// synthesis; the word's sound begins within its chunk, so the sample is
// held to it against rounding.
void report_written(const Synthesis& s, const espeak_EVENT* events, std::uint64_t before,
                    std::size_t count) {
    if (!s.on_written || !*s.on_written) return;
    for (const espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        if (e->type != espeakEVENT_WORD || e->text_position <= 0 || e->length <= 0) continue;
        const auto ms = static_cast<std::uint64_t>(std::max(e->audio_position, 0));
        const std::uint64_t sample =
            std::clamp<std::uint64_t>(ms * s.sample_rate / 1000, before, before + count);
        (*s.on_written)({static_cast<std::size_t>(e->text_position - 1),
                         static_cast<std::size_t>(e->length), sample, s.sample_rate});
    }
}

thread_local Synthesis* t_synthesis = nullptr;

int on_samples(short* wav, int count, espeak_EVENT* events) {
    Synthesis* s = t_synthesis;
    if (!s) return 1;
    if (s->generation->load() != s->mine) {
        s->stopped = true;
        return 1;
    }
    if (s->at && *s->at) {
        long pos = 0;
        for (const espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e)
            pos = std::max(pos, static_cast<long>(e->text_position));
        if (pos > 0) (*s->at)(pos);
    }
    try {
        const std::uint64_t before = s->written;
        const std::size_t n = wav && count > 0 ? static_cast<std::size_t>(count) : 0;
        if (n > 0) s->out->write(wav, n);
        s->written += n;
        // The words of these samples: once the sound server holds them,
        // they are about to be heard.
        report_words(*s, events);
        report_written(*s, events, before, n);
    } catch (...) {
        s->error = std::current_exception();
        return 1;
    }
    return 0;
}

// The process's one espeak-ng.
class Espeak {
  public:
    // Starts espeak-ng on first use; a failure is raised and the next call
    // tries again. Never destroyed: a reading worker may still be inside
    // it while the program exits.
    static Espeak& get() {
        static std::mutex m;
        static Espeak* instance = nullptr;
        std::lock_guard lock(m);
        if (!instance) instance = new Espeak();
        return *instance;
    }

    const EspeakNg& ng;
    std::mutex lock;  // held while espeak-ng is in use
    int sample_rate = 0;
    std::vector<Listed> voices;

  private:
    Espeak() : ng(espeak_ng()) {
        ng.espeak_ng_InitializePath(nullptr);
        espeak_ng_ERROR_CONTEXT ctx = nullptr;
        espeak_ng_STATUS st = ng.espeak_ng_Initialize(&ctx);
        ng.espeak_ng_ClearErrorContext(&ctx);
        if (st != ENS_OK)
            throw SpeechError("speech engine unavailable: " + status_text(st),
                              Problem::no_speech_engine);
        st = ng.espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, CHUNK_MS, nullptr);
        if (st != ENS_OK)
            throw SpeechError("speech engine unavailable: " + status_text(st),
                              Problem::no_speech_engine);
        sample_rate = ng.espeak_ng_GetSampleRate();
        ng.espeak_SetSynthCallback(on_samples);

        const char* data = nullptr;
        ng.espeak_Info(&data);
        const std::string data_dir = data ? data : "";
        for (const espeak_VOICE** v = ng.espeak_ListVoices(nullptr); v && *v; ++v)
            add((*v)->name, (*v)->languages, (*v)->identifier);
        // The plain list leaves MBROLA voices out; they come from a
        // search for them, and count only when they can speak here. Without
        // the mbrola program none can, and the search (which reads every
        // voice file again) is skipped.
        if (!find_program("mbrola")) return;
        espeak_VOICE spec{};
        spec.languages = "mb";
        for (const espeak_VOICE** v = ng.espeak_ListVoices(&spec); v && *v; ++v) {
            std::string file = (*v)->identifier ? (*v)->identifier : "";
            if (file.rfind("mb/", 0) == 0 && mbrola_ready(data_dir, file))
                add((*v)->name, (*v)->languages, file);
        }
    }

    void add(const char* name, const char* languages, const std::string& file) {
        if (file.empty()) return;
        for (const auto& l : voices)
            if (l.file == file) return;
        voices.push_back({{short_id(file), name ? name : "", languages_of(languages)}, file});
    }
};

struct Job {
    std::string text;
    std::optional<std::string> wav_path;  // none: speak aloud
    std::string voice;                    // espeak-ng's voice file
    int rate;
    SpeechEngine::WordCallback on_word;            // speech only
    SpeechEngine::WrittenWordCallback on_written;  // file output only
};

class EspeakEngine final : public SpeechEngine {
  public:
    EspeakEngine() : espeak_(Espeak::get()) {}
    ~EspeakEngine() override { stop(); }

    std::vector<Voice> voices() override {
        std::vector<Voice> out;
        for (const auto& l : espeak_.voices) out.push_back(l.voice);
        return out;
    }

    void select_voice(const std::string& id) override {
        for (const auto& l : espeak_.voices) {
            if (l.voice.id == id) {
                std::lock_guard lock(mutex_);
                voice_ = l.file;
                return;
            }
        }
        throw SpeechError("no such voice: " + id, Problem::no_voice);
    }

    void set_rate(int words_per_minute) override {
        std::lock_guard lock(mutex_);
        rate_ = words_per_minute;
    }

    void queue_speech(const std::string& text) override { queue(text, std::nullopt); }
    void set_word_callback(WordCallback on_word) override {
        std::lock_guard lock(mutex_);
        on_word_ = std::move(on_word);
    }
    void queue_file(const std::string& text, const std::string& wav_path) override {
        queue(text, wav_path);
    }
    bool reports_written_words() const override { return true; }
    void queue_file_with_words(const std::string& text, const std::string& wav_path,
                               WrittenWordCallback on_word) override {
        queue(text, wav_path, std::move(on_word));
    }

    void run() override { run_with_progress({}); }

    void run_with_progress(const std::function<void(double)>& progress) override {
        // One run at a time: a new reading starts only after the last one
        // returned. `stop` never takes this lock.
        std::lock_guard running(run_mutex_);
        std::vector<Job> jobs;
        unsigned long long mine;
        {
            std::lock_guard lock(mutex_);
            mine = generation_;
            jobs.swap(queue_);
        }
        // espeak-ng tells positions in characters of the text.
        long total = 0;
        for (const auto& job : jobs) total += characters(job.text);
        long before = 0;
        for (const auto& job : jobs) {
            if (generation_ != mine) return;
            std::function<void(long)> at;
            if (progress && total > 0)
                at = [&](long pos) {
                    progress(std::min(1.0, double(before + pos) / double(total)));
                };
            perform(job, mine, at);
            before += characters(job.text);
        }
    }

    void stop() override {
        std::lock_guard lock(mutex_);
        ++generation_;
        queue_.clear();
    }

  private:
    void queue(const std::string& text, std::optional<std::string> wav_path,
               WrittenWordCallback written = {}) {
        std::lock_guard lock(mutex_);
        WordCallback words = wav_path ? WordCallback() : on_word_;
        queue_.push_back(
            {text, std::move(wav_path), voice_, rate_, std::move(words), std::move(written)});
    }

    static long characters(const std::string& utf8) {
        long n = 0;
        for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
        return n;
    }

    void perform(const Job& job, unsigned long long mine, const std::function<void(long)>& at) {
        auto out = job.wav_path ? speech_output::open_wav(*job.wav_path, espeak_.sample_rate)
                                : speech_output::open_player(espeak_.sample_rate);
        Synthesis s;
        s.out = out.get();
        s.generation = &generation_;
        s.mine = mine;
        s.at = &at;
        s.on_word = &job.on_word;
        s.on_written = &job.on_written;
        s.sample_rate = espeak_.sample_rate;
        // However the speech ends, its listener hears that it did.
        struct Ended {
            const WordCallback& fn;
            ~Ended() {
                if (fn) fn(0, 0);
            }
        } ended{job.on_word};
        {
            std::lock_guard lock(espeak_.lock);
            espeak_ng_STATUS st = espeak_.ng.espeak_ng_SetVoiceByName(job.voice.c_str());
            if (st != ENS_OK)
                throw SpeechError("cannot use voice " + job.voice + ": " + status_text(st),
                                  Problem::no_voice);
            espeak_.ng.espeak_ng_SetParameter(espeakRATE, job.rate, 0);
            t_synthesis = &s;
            st = espeak_.ng.espeak_ng_Synthesize(job.text.c_str(), job.text.size() + 1, 0,
                                                 POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                                                 nullptr);
            t_synthesis = nullptr;
            if (s.error) std::rethrow_exception(s.error);
            if (st != ENS_OK && !s.stopped) throw SpeechError("speech failed: " + status_text(st));
        }
        out->finish(s.stopped);
    }

    Espeak& espeak_;
    std::mutex mutex_;          // voice_, rate_, queue_ and changes of generation_
    std::string voice_ = "en";  // espeak-ng's own default
    int rate_ = espeakRATE_NORMAL;
    WordCallback on_word_;
    std::vector<Job> queue_;
    std::atomic<unsigned long long> generation_{0};
    std::mutex run_mutex_;
};

}  // namespace

std::shared_ptr<SpeechEngine> make_speech_engine() { return std::make_shared<EspeakEngine>(); }

}  // namespace platform
