// The HTTPS client on libcurl, loaded on the first request.
#include <curl/curl.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "platform/https.h"
#include "platform/linux/lazy_lib.h"
#include "text/json_text.h"

namespace platform {

namespace {

// clang-format off
#define CURL_FUNCTIONS(F) \
    F(curl_global_init) \
    F(curl_easy_init) \
    F(curl_easy_setopt) \
    F(curl_easy_getinfo) \
    F(curl_easy_perform) \
    F(curl_easy_cleanup)
// clang-format on
QRN_LAZY_TABLE(Curl, CURL_FUNCTIONS);

// libcurl wants this once a process, before its first handle.
void init_curl(const Curl& t) { t.curl_global_init(CURL_GLOBAL_DEFAULT); }

// Null when libcurl cannot be loaded: then no request can succeed.
const Curl* curl_lib() {
    static lazy_lib::Lazy<Curl> lib("libcurl.so.4", init_curl);
    try {
        return &lib.get();
    } catch (const lazy_lib::LoadError&) {
        return nullptr;
    }
}

struct CurlDeleter {
    const Curl* lib;
    void operator()(CURL* c) const { lib->curl_easy_cleanup(c); }
};

struct Sink {
    std::string body;
    std::size_t cap;
    bool over = false;
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->body.size() + n > sink->cap) {
        sink->over = true;
        return 0;  // a short count makes libcurl stop with a write error
    }
    sink->body.append(data, n);
    return n;
}

// Certificate bundles are a few hundred kilobytes; a file named in the
// settings that is far larger is not one, and is not read.
std::string read_file(const std::filesystem::path& p) {
    return text::read_bounded(p, 16u << 20).bytes;
}

// The system's certificates followed by the extra ones, as one PEM blob:
// setting a CA file alone would replace the system's certificates.
std::string ca_bundle(const Curl& lib, CURL* curl, const std::filesystem::path& extra) {
    std::string pem;
    char* system_file = nullptr;
    if (lib.curl_easy_getinfo(curl, CURLINFO_CAINFO, &system_file) == CURLE_OK && system_file)
        pem = read_file(system_file);
    if (!pem.empty() && pem.back() != '\n') pem += '\n';
    pem += read_file(extra);
    return pem;
}

}  // namespace

std::optional<HttpsAnswer> https_get(const HttpsRequest& req) {
    if (req.url.rfind("https://", 0) != 0) return std::nullopt;
    const Curl* lib = curl_lib();
    if (!lib) return std::nullopt;

    std::unique_ptr<CURL, CurlDeleter> curl(lib->curl_easy_init(), CurlDeleter{lib});
    if (!curl) return std::nullopt;
    CURL* c = curl.get();
    Sink sink{{}, req.max_bytes};
    // Seconds of the read time-out, at least one: libcurl counts whole seconds.
    const long read_s = req.read_timeout_ms <= 1000 ? 1 : (req.read_timeout_ms + 999) / 1000;

    lib->curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    lib->curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    lib->curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    lib->curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib->curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    lib->curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
    lib->curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, req.connect_timeout_ms);
    // No byte for read_s seconds ends the transfer.
    lib->curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib->curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, read_s);
    lib->curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_bytes));
    lib->curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // whatever this libcurl can decode
    lib->curl_easy_setopt(c, CURLOPT_USERAGENT, req.user_agent.c_str());
    lib->curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
    lib->curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    std::string bundle;
    if (!req.extra_ca_file.empty()) {
        bundle = ca_bundle(*lib, c, req.extra_ca_file);
        curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_NOCOPY};
        lib->curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }

    if (lib->curl_easy_perform(c) != CURLE_OK || sink.over) return std::nullopt;
    HttpsAnswer answer;
    lib->curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(sink.body);
    return answer;
}

}  // namespace platform
