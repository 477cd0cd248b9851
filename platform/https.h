// A small HTTPS GET client: https only, the peer's certificate and host name
// always verified, time-outs on connecting and on each read, and a cap on
// the size of the answer. Safe to call from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct HttpsRequest {
    std::string url;  // must begin with "https://"; anything else fails
    std::string user_agent;
    long connect_timeout_ms = 10000;
    // The transfer fails when no byte arrives for this long.
    long read_timeout_ms = 10000;
    // A certificate file (PEM) trusted besides the system's certificates;
    // empty for the system's alone.
    std::filesystem::path extra_ca_file;
    // A larger answer is a failure, not a truncated body.
    std::size_t max_bytes = std::size_t{1} << 20;
};

struct HttpsAnswer {
    long status = 0;   // the HTTP status code
    std::string body;  // the raw bytes of the body
};

// Fails (no value) on a bad address, no connection, a time-out, a failed
// certificate or host check, or an answer over the size cap. An HTTP error
// status is an answer, not a failure.
std::optional<HttpsAnswer> https_get(const HttpsRequest& req);

}  // namespace platform
