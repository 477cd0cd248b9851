// libcurl serves every platform we build for, so this client is shared.
#include <curl/curl.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "platform/https.h"

namespace platform {

namespace {

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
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

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The system's certificates followed by the extra ones, as one PEM blob:
// setting a CA file alone would replace the system's certificates.
std::string ca_bundle(CURL* curl, const std::filesystem::path& extra) {
    std::string pem;
    char* system_file = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &system_file) == CURLE_OK && system_file)
        pem = read_file(system_file);
    if (!pem.empty() && pem.back() != '\n') pem += '\n';
    pem += read_file(extra);
    return pem;
}

}  // namespace

std::optional<HttpsAnswer> https_get(const HttpsRequest& req) {
    if (req.url.rfind("https://", 0) != 0) return std::nullopt;
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return std::nullopt;
    CURL* c = curl.get();
    Sink sink{{}, req.max_bytes};
    // Seconds of the read time-out, at least one: libcurl counts whole seconds.
    const long read_s = req.read_timeout_ms <= 1000 ? 1 : (req.read_timeout_ms + 999) / 1000;

    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, req.connect_timeout_ms);
    // No byte for read_s seconds ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, read_s);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_bytes));
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // whatever this libcurl can decode
    curl_easy_setopt(c, CURLOPT_USERAGENT, req.user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    std::string bundle;
    if (!req.extra_ca_file.empty()) {
        bundle = ca_bundle(c, req.extra_ca_file);
        curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }

    if (curl_easy_perform(c) != CURLE_OK || sink.over) return std::nullopt;
    HttpsAnswer answer;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(sink.body);
    return answer;
}

}  // namespace platform
