// The link refresh's steps, for callers that run them on their own thread.
#pragma once

#include <filesystem>

#include "platform/https.h"

namespace common {

// The request for the links page: the site's address, User-Agent
// "Zorvane/1.1", 3 s to connect and for each read.
platform::HttpsRequest links_request();
// links_cache.json in the app data folder.
std::filesystem::path links_cache_file();
// Reads the links page and replaces `cache` when the page holds a link or a
// donation link; true when it did. Blocks for the whole exchange.
bool refresh_links_now(const platform::HttpsRequest& req, const std::filesystem::path& cache);

}  // namespace common
