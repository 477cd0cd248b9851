// The speech engine on SAPI 5, the system's speech service, through COM.
//
// Every COM object lives on the thread that made it and goes away before
// that thread's call returns: voices are listed on the caller's thread, and
// `run` makes its own SpVoice. `stop` only sets a flag and empties the
// queue; the running thread sees the flag within one wait and purges its
// voice itself, so no COM object is ever called from a second thread.
// clang-format off
#include <windows.h>  // first: the other Windows headers need it
#include <sapi.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/speech.h"
#include "platform/windows/sapi_rate.h"
#include "platform/windows/win_util.h"

namespace platform {
namespace {

constexpr const wchar_t* VOICES_CATEGORY =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Voices";
// SPDFID_WaveFormatEx: the stream format is given by a WAVEFORMATEX.
constexpr GUID WAVE_FORMAT_EX_ID = {
    0xc31adbae, 0x527f, 0x4ff5, {0xa2, 0x30, 0xf6, 0x2b, 0xb6, 0x1f, 0xf7, 0x0c}};
// How long `run` waits between looks at the stop flag.
constexpr DWORD POLL_MS = 50;
// The sound files' format: 16-bit mono PCM at 22.05 kHz, what the voices
// speak natively.
constexpr DWORD FILE_RATE = 22050;
constexpr WORD FILE_BLOCK = 2;  // bytes a sample

// The interest mask of one event: SAPI wants its two reserved bits set in
// every mask it is given (the SDK's SPFEI macro).
constexpr ULONGLONG interest_in(SPEVENTENUM e) {
    return (1ull << e) | (1ull << SPEI_RESERVED1) | (1ull << SPEI_RESERVED2);
}

// COM on the calling thread for the life of the scope. A thread that is
// already in a single-threaded apartment (Tk's dialogs make one) keeps it.
class ComScope {
  public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    HRESULT hr_;
};

template <class T>
class Com {
  public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p_) p_->Release();
    }
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) {
        char code[16];
        wsprintfA(code, "0x%08lX", static_cast<unsigned long>(hr));
        throw SpeechError(std::string(what) + " (" + code + ")");
    }
}

// A setting the service does not implement (E_NOTIMPL: Wine's SAPI) leaves
// the voice's own; any other refusal is an error.
void check_setting(HRESULT hr, const char* what) {
    if (hr != E_NOTIMPL) check(hr, what);
}

// A string SAPI allocated, as UTF-8, freed.
std::string take(wchar_t* s) {
    std::string out = s ? win::utf8(std::wstring_view(s)) : std::string();
    CoTaskMemFree(s);
    return out;
}

// "409;c01" (hexadecimal language ids) to {"en-US", "ar-EG"}.
std::vector<std::string> languages_of(const std::string& attr) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= attr.size()) {
        size_t end = attr.find(';', at);
        if (end == std::string::npos) end = attr.size();
        const std::string part = attr.substr(at, end - at);
        char* stop = nullptr;
        const unsigned long lcid = std::strtoul(part.c_str(), &stop, 16);
        wchar_t name[LOCALE_NAME_MAX_LENGTH];
        if (!part.empty() && stop && *stop == '\0' &&
            LCIDToLocaleName(static_cast<LCID>(lcid), name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
            out.push_back(win::utf8(std::wstring_view(name)));
        at = end + 1;
    }
    return out;
}

// Calls `each` with every voice token of the system, in SAPI's order,
// until it returns false.
template <class F>
void for_each_voice_token(F each) {
    Com<ISpObjectTokenCategory> category;
    check(CoCreateInstance(CLSID_SpObjectTokenCategory, nullptr, CLSCTX_ALL,
                           IID_ISpObjectTokenCategory, reinterpret_cast<void**>(category.out())),
          "no speech service");
    check(category->SetId(VOICES_CATEGORY, FALSE), "no voices");
    Com<IEnumSpObjectTokens> tokens;
    check(category->EnumTokens(nullptr, nullptr, tokens.out()), "no voices");
    for (;;) {
        Com<ISpObjectToken> token;
        if (tokens->Next(1, token.out(), nullptr) != S_OK) return;
        wchar_t* s = nullptr;
        if (FAILED(token->GetId(&s))) continue;
        if (!each(token.get(), take(s))) return;
    }
}

// Frees what an event's lParam owns (the SDK's SpClearEvent).
void clear_event(SPEVENT& e) {
    switch (e.elParamType) {
        case SPET_LPARAM_IS_OBJECT:
        case SPET_LPARAM_IS_TOKEN:
            if (e.lParam) reinterpret_cast<IUnknown*>(e.lParam)->Release();
            break;
        case SPET_LPARAM_IS_POINTER:
        case SPET_LPARAM_IS_STRING:
            CoTaskMemFree(reinterpret_cast<void*>(e.lParam));
            break;
        default:
            break;
    }
    e.lParam = 0;
}

// SAPI counts a word's place in UTF-16 units of the text it was given;
// the engine's listeners count code points. at[i]: the code points before
// unit i.
std::vector<std::size_t> code_points_before(const std::wstring& w) {
    std::vector<std::size_t> at(w.size() + 1);
    std::size_t n = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        at[i] = n;
        // The second half of a surrogate pair is no code point of its own.
        if (!(w[i] >= 0xDC00 && w[i] <= 0xDFFF && i > 0 && w[i - 1] >= 0xD800 &&
              w[i - 1] <= 0xDBFF))
            ++n;
    }
    at[w.size()] = n;
    return at;
}

struct Item {
    std::string text;
    std::string voice;  // empty: the voice SAPI starts with
    int rate = 0;
    std::optional<std::string> wav;
    SpeechEngine::WrittenWordCallback on_written;  // file output only
};

class SapiEngine : public SpeechEngine {
  public:
    std::vector<Voice> voices() override {
        ComScope com;
        std::vector<Voice> out;
        for_each_voice_token([&](ISpObjectToken* token, std::string id) {
            Voice v;
            v.id = std::move(id);
            wchar_t* s = nullptr;
            v.name = SUCCEEDED(token->GetStringValue(nullptr, &s)) ? take(s) : v.id;
            Com<ISpDataKey> attrs;
            if (SUCCEEDED(token->OpenKey(L"Attributes", attrs.out()))) {
                s = nullptr;
                if (SUCCEEDED(attrs->GetStringValue(L"Language", &s)))
                    v.languages = languages_of(take(s));
            }
            out.push_back(std::move(v));
            return true;
        });
        return out;
    }

    void select_voice(const std::string& id) override {
        std::lock_guard<std::mutex> lock(m_);
        voice_ = id;
    }
    void set_rate(int words_per_minute) override {
        std::lock_guard<std::mutex> lock(m_);
        rate_ = words_per_minute;
    }
    void queue_speech(const std::string& text) override { push(text, std::nullopt); }
    void queue_file(const std::string& text, const std::string& wav_path) override {
        push(text, wav_path);
    }
    bool reports_written_words() const override { return true; }
    void queue_file_with_words(const std::string& text, const std::string& wav_path,
                               WrittenWordCallback on_word) override {
        push(text, wav_path, std::move(on_word));
    }

    void run() override {
        std::lock_guard<std::mutex> turn(run_m_);
        const unsigned stops_at_start = stops_;
        ComScope com;
        Com<ISpVoice> voice;
        check(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                               reinterpret_cast<void**>(voice.out())),
              "no speech service");
        for (;;) {
            Item item;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (queue_.empty() || stops_ != stops_at_start) return;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            say(voice.get(), item, stops_at_start);
        }
    }

    void stop() override {
        std::lock_guard<std::mutex> lock(m_);
        queue_.clear();
        ++stops_;
    }

  private:
    void push(const std::string& text, std::optional<std::string> wav,
              WrittenWordCallback on_written = {}) {
        std::lock_guard<std::mutex> lock(m_);
        queue_.push_back(Item{text, voice_, rate_, std::move(wav), std::move(on_written)});
    }

    // Hands the word boundaries SAPI has queued to the item's listener: the
    // stream offset of a word is the byte of the file's samples where its
    // sound begins.
    static void report_words(ISpVoice* voice, const Item& item,
                             const std::vector<std::size_t>& code_points) {
        SPEVENT e{};
        ULONG fetched = 0;
        while (voice->GetEvents(1, &e, &fetched) == S_OK && fetched == 1) {
            if (e.eEventId == SPEI_WORD_BOUNDARY && item.on_written) {
                const std::size_t last = code_points.size() - 1;
                const std::size_t from = std::min<std::size_t>(e.lParam, last);
                const std::size_t to = std::min<std::size_t>(from + e.wParam, last);
                if (code_points[to] > code_points[from])
                    item.on_written({code_points[from], code_points[to] - code_points[from],
                                     e.ullAudioStreamOffset / FILE_BLOCK,
                                     static_cast<int>(FILE_RATE)});
            }
            clear_event(e);
        }
    }

    void say(ISpVoice* voice, const Item& item, unsigned stops_at_start) {
        if (!item.voice.empty()) {
            // The token found again among the listed ones, as it was listed.
            bool found = false;
            for_each_voice_token([&](ISpObjectToken* token, const std::string& id) {
                if (id != item.voice) return true;
                check_setting(voice->SetVoice(token), "the voice cannot speak");
                found = true;
                return false;
            });
            if (!found) throw SpeechError("مفيش صوت اسمه " + item.voice, Problem::no_voice);
        }
        check_setting(voice->SetRate(win::sapi_rate(item.rate)), "the speed was refused");
        Com<ISpStream> stream;
        if (item.wav) {
            WAVEFORMATEX fmt{};
            fmt.wFormatTag = WAVE_FORMAT_PCM;
            fmt.nChannels = 1;
            fmt.nSamplesPerSec = FILE_RATE;
            fmt.wBitsPerSample = 16;
            fmt.nBlockAlign = FILE_BLOCK;
            fmt.nAvgBytesPerSec = FILE_RATE * FILE_BLOCK;
            check(CoCreateInstance(CLSID_SpStream, nullptr, CLSCTX_ALL, IID_ISpStream,
                                   reinterpret_cast<void**>(stream.out())),
                  "no speech service");
            check(stream->BindToFile(win::wide(*item.wav).c_str(), SPFM_CREATE_ALWAYS,
                                     &WAVE_FORMAT_EX_ID, &fmt, 0),
                  "cannot write the sound file");
            check(voice->SetOutput(stream.get(), TRUE), "cannot write the sound file");
        } else {
            check(voice->SetOutput(nullptr, TRUE), "no sound output");
        }
        const std::wstring text = win::wide(item.text);
        const auto code_points = code_points_before(text);
        if (item.on_written) {
            // Events the voice queues until `report_words` takes them; a
            // service without them (E_NOTIMPL) writes the file untimed.
            const ULONGLONG interest =
                interest_in(SPEI_WORD_BOUNDARY) | interest_in(SPEI_END_INPUT_STREAM);
            check_setting(voice->SetInterest(interest, interest), "the word events were refused");
        }
        check(voice->Speak(text.c_str(), SPF_ASYNC | SPF_IS_NOT_XML, nullptr), "speech failed");
        while (voice->WaitUntilDone(POLL_MS) == S_FALSE) {
            report_words(voice, item, code_points);
            bool stopped;
            {
                std::lock_guard<std::mutex> lock(m_);
                stopped = stops_ != stops_at_start;
            }
            if (stopped) {
                voice->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr);
                break;
            }
        }
        report_words(voice, item, code_points);
        if (stream) {
            voice->SetOutput(nullptr, TRUE);
            stream->Close();
        }
    }

    std::mutex m_;      // the queue, the settings and the stop count
    std::mutex run_m_;  // runs take turns
    std::deque<Item> queue_;
    std::string voice_;
    int rate_ = win::SAPI_NORMAL_WPM;
    unsigned stops_ = 0;
};

}  // namespace

std::shared_ptr<SpeechEngine> make_speech_engine() {
    ComScope com;
    Com<ISpVoice> probe;
    if (FAILED(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                                reinterpret_cast<void**>(probe.out()))))
        throw SpeechError("مفيش خدمة كلام على الجهاز", Problem::no_speech_engine);
    return std::make_shared<SapiEngine>();
}

}  // namespace platform
