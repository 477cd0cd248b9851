/*
 * Runs child processes and turns their captured output into text or JSON values. ps_json sends a
 * PowerShell pipeline's output through json_values, while both run_out forms end in
 * decode_console, the string form by way of the shell.
 */
#include <stdexcept>

#include "blocks/helpers/shell.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "text/json_text.h"
#include "text/utf8_path.h"

namespace helpers {

using nlohmann::ordered_json;

// A lone value becomes a vector of one, so {"a":1} and [{"a":1}] come back alike; blank or
// unparsable text gives an empty vector.
std::vector<ordered_json> json_values(std::string_view text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    auto v = text::parse_json(text.substr(first));
    if (!v) return {};
    if (v->is_array()) return std::vector<ordered_json>(v->begin(), v->end());
    return {std::move(*v)};
}

std::vector<ordered_json> ps_json(const std::string& cmd, double timeout) {
    std::string prog = platform::powershell_program();
    auto exe = platform::find_program(prog);
    if (!exe) throw platform::ProcessError("PowerShell (" + prog + ") مش متسطّب على الجهاز");
    // The prefix makes PowerShell write UTF-8, which utf8_lossy expects. In "a; b" the pipe takes
    // only b's output.
    std::string script = "[Console]::OutputEncoding=[Text.Encoding]::UTF8; " + cmd +
                         " | ConvertTo-Json -Depth 3 -Compress";
    auto out = platform::run({utext::utf8_of(*exe), "-NoProfile", "-Command", script}, timeout);
    return json_values(utf8_lossy(out.out));
}

std::string run_out(const std::vector<std::string>& args, double timeout) {
    auto out = platform::run(args, timeout);
    return decode_console(out.out + out.err);
}

std::string run_out(std::string_view command_line, double timeout) {
    // Running a command line is this overload's job: the shell reads it.
    return run_out(platform::shell_command(std::string(command_line)), timeout);
}

}  // namespace helpers
