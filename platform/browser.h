// The user's default web browser.
#pragma once

#include <string>

namespace platform {

// Hands `url` to the desktop's opener as one argument of a child process
// (no shell); false when it could not be started. Does not wait for it.
bool open_in_browser(const std::string& url);

}  // namespace platform
