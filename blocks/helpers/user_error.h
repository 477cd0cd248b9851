// An error as the user reads it: one sentence in Egyptian Arabic, in the
// page's own way (its failure mark first), never an English line alone.
//
//   status.configure({{"-text", helpers::user_error("✖ ", outcome.error())}});
//
// No Tk: callable from any thread.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/problem.h"

namespace helpers {

// `prefix` (the page's failure mark: "✖ ", "حصل خطأ: ", or empty), then:
// for a problem the user can act on, its own sentence; for anything else a
// short Arabic text with the error's technical line after it (an error
// whose message is already Arabic keeps it alone).
std::string user_error(std::string_view prefix, const std::exception& error);
std::string user_error(std::string_view prefix, const std::exception_ptr& error);

// What the error is, from its kind: the problem a platform or FFmpeg
// error carries, or the one its system error code stands for.
platform::Problem problem_of(const std::exception& error);

// The table: the sentence of a problem the user can act on; empty for
// Problem::other.
std::string_view problem_sentence(platform::Problem problem);
// The text for anything else, before the technical line.
inline constexpr std::string_view UNEXPECTED = "مقدرتش أكمّل";

}  // namespace helpers
