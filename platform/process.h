// Child processes started from an argument list, never through a shell
// unless the caller runs /bin/sh itself. Every child gets the null device as
// standard input and its own process group, so a time limit or an early
// end kills it together with whatever it started.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program could not be started (not found, not executable, no pipes).
class ProcessError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The time limit passed; the child and its process group were killed.
class TimeoutError : public ProcessError {
  public:
    using ProcessError::ProcessError;
};

// Where the child's standard error goes.
enum class ErrorSink {
    pipe,       // read back by `collect`
    temp_file,  // an unnamed temporary file, read once by `error_file_text`
};

// What becomes of a child when the thread that started it ends before it
// (the program closed, or killed, midway).
enum class Orphan {
    lives_on,  // it runs on to its own end
    killed,    // it is killed then: work whose result no one can collect
};

struct Output {
    int status = 0;   // exit code; 128 + signal number when a signal ended it
    std::string out;  // standard output, raw bytes
    std::string err;  // standard error, raw bytes
};

// A running child. Destroying it kills its process group if it still runs
// and reaps it, so no zombie and no stray child is left behind.
class Child {
  public:
    // argv[0] is looked up in PATH when it holds no "/". Throws ProcessError.
    static Child start(const std::vector<std::string>& argv, ErrorSink err = ErrorSink::pipe,
                       Orphan orphan = Orphan::lives_on);

    Child(Child&&) noexcept;
    Child& operator=(Child&&) noexcept;
    ~Child();

    int pid() const;
    // The next line of standard output without its ending ("\n", "\r\n" or
    // "\r"); false at the end of the output. Blocks.
    bool read_line(std::string& line);
    // Reads standard output (and a piped standard error) to the end, then
    // waits for the exit. With a limit in seconds, kills the group and
    // throws TimeoutError when it passes.
    Output collect(std::optional<double> timeout_s = std::nullopt);
    // Waits for the exit and returns the status (see Output::status).
    int wait();
    // The temporary error file's whole text (ErrorSink::temp_file only).
    std::string error_file_text();
    // SIGKILL to the child's process group.
    void kill_group();

    struct State;

  private:
    explicit Child(std::unique_ptr<State> s);
    std::unique_ptr<State> s_;
};

// Starts, collects both outputs and waits; see Child::collect.
Output run(const std::vector<std::string>& argv, std::optional<double> timeout_s = std::nullopt);

// Starts a program that may outlive us: its own session, standard streams
// on the null device, not waited for. Throws ProcessError when it cannot
// be started.
void spawn_detached(const std::vector<std::string>& argv);

// The full path of a program found in PATH, if any.
std::optional<std::filesystem::path> find_program(std::string_view name);

// The program `name` in folder `dir` (with the system's program suffix),
// if it is there and executable.
std::optional<std::filesystem::path> find_program_in(const std::filesystem::path& dir,
                                                     std::string_view name);

// True when `p` is a regular file we may execute.
bool is_executable(const std::filesystem::path& p);

}  // namespace platform
