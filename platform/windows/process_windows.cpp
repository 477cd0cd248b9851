// Child processes through CreateProcessW. Every child is created without a
// console window (CREATE_NO_WINDOW) and inside a job object of its own, so
// a time limit or an early end kills it together with whatever it started.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <thread>

#include "platform/line_buffer.h"
#include "platform/process.h"
#include "platform/windows/win_util.h"

namespace platform {

namespace {

using win::Handle;

struct Pipe {
    Handle read, write;
};

// The child's end is inheritable, ours is not.
Pipe make_pipe() {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, &sa, 0))
        throw ProcessError("pipe: " + win::last_error("").code().message());
    Pipe p{Handle(r), Handle(w)};
    SetHandleInformation(p.read.get(), HANDLE_FLAG_INHERIT, 0);
    return p;
}

Handle null_device(bool write) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return Handle(CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

// A temporary file that goes away with its last handle, however the run ends.
Handle make_temp_file() {
    wchar_t dir[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH, dir) || !GetTempFileNameW(dir, L"qrn", 0, name))
        throw ProcessError("temporary file: " + win::last_error("").code().message());
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    Handle h(CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!h) throw ProcessError("temporary file: " + win::last_error("").code().message());
    return h;
}

// A job for one child and all it starts. With `kill_on_close`, the system
// kills them all when the job's last handle closes, which is at the latest
// when this process ends, however it ends.
Handle make_job(bool kill_on_close) {
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job || !kill_on_close) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &info, sizeof info);
    return job;
}

struct Started {
    Handle process;
    DWORD pid = 0;
};

// Starts argv suspended, puts it into `job` (when there is one) and lets it
// run: nothing it starts can escape the job.
Started create(const std::vector<std::string>& argv, HANDLE in, HANDLE out, HANDLE err, DWORD flags,
               HANDLE job) {
    if (argv.empty() || argv[0].empty()) throw ProcessError("no program to start");
    std::wstring line = win::command_line(argv);
    std::wstring program;
    if (auto found = find_program(argv[0])) program = found->wstring();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    const BOOL ok = CreateProcessW(
        program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr, TRUE,
        flags | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &si, &pi);
    if (!ok)
        throw ProcessError("مقدرتش أشغّل " + argv[0] + ": " + win::last_error("").code().message());
    Handle thread(pi.hThread);
    if (job) AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(thread.get());
    return {Handle(pi.hProcess), pi.dwProcessId};
}

// Everything a pipe holds until its writer closes.
void drain(HANDLE h, std::string& sink) {
    char chunk[8192];
    DWORD got = 0;
    while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) sink.append(chunk, got);
}

}  // namespace

struct Child::State {
    Handle process, job;
    DWORD pid = 0;
    bool exited = false;
    int status = 0;
    Handle out, err, err_file;
    LineBuffer lines;  // standard output read but not yet returned as a line
    bool out_eof = false;

    bool try_wait(DWORD ms) {
        if (exited) return true;
        if (WaitForSingleObject(process.get(), ms) != WAIT_OBJECT_0) return false;
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        exited = true;
        status = static_cast<int>(code);
        return true;
    }
};

Child::Child(std::unique_ptr<State> s) : s_(std::move(s)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;

Child::~Child() {
    if (!s_ || !s_->process) return;
    if (!s_->try_wait(0)) {
        kill_group();
        s_->try_wait(INFINITE);
    }
}

Child Child::start(const std::vector<std::string>& argv, ErrorSink err, Orphan orphan) {
    auto s = std::make_unique<State>();
    Pipe out = make_pipe();
    Pipe err_pipe;
    HANDLE err_target = nullptr;
    if (err == ErrorSink::pipe) {
        err_pipe = make_pipe();
        err_target = err_pipe.write.get();
    } else {
        s->err_file = make_temp_file();
        err_target = s->err_file.get();
    }
    Handle in = null_device(false);
    s->job = make_job(orphan == Orphan::killed);
    Started st =
        create(argv, in.get(), out.write.get(), err_target, CREATE_NO_WINDOW, s->job.get());
    s->process = std::move(st.process);
    s->pid = st.pid;
    s->out = std::move(out.read);
    s->err = std::move(err_pipe.read);
    // Our copies of the child's ends close here, so the pipes end with it.
    return Child(std::move(s));
}

int Child::pid() const { return static_cast<int>(s_->pid); }

bool Child::read_line(std::string& line) {
    auto& s = *s_;
    for (;;) {
        if (s.lines.next(line)) return true;
        if (s.out_eof || !s.out) {
            if (s.lines.empty()) return false;
            line = s.lines.take_rest();
            return true;
        }
        char chunk[4096];
        DWORD n = 0;
        if (ReadFile(s.out.get(), chunk, sizeof chunk, &n, nullptr) && n > 0) {
            s.lines.append(chunk, n);
        } else {
            s.out_eof = true;
            s.out.reset();
        }
    }
}

Output Child::collect(std::optional<double> timeout_s) {
    auto& s = *s_;
    Output o;
    o.out = s.lines.take_rest();
    // Both pipes are read by threads of their own, so a child that fills
    // one while we wait on the other never stalls; a kill ends both reads.
    std::string more_out, more_err;
    std::thread out_reader, err_reader;
    if (s.out && !s.out_eof) out_reader = std::thread(drain, s.out.get(), std::ref(more_out));
    if (s.err) err_reader = std::thread(drain, s.err.get(), std::ref(o.err));
    DWORD limit = INFINITE;
    if (timeout_s && *timeout_s >= 0 && *timeout_s < 1e6)
        limit = static_cast<DWORD>(*timeout_s * 1000);
    const bool in_time = s.try_wait(limit);
    if (!in_time) kill_group();
    s.try_wait(INFINITE);
    // Grandchildren may still hold the pipes: the job is gone once they die.
    if (!in_time && s.job) TerminateJobObject(s.job.get(), 1);
    if (out_reader.joinable()) out_reader.join();
    if (err_reader.joinable()) err_reader.join();
    s.out.reset();
    s.err.reset();
    s.out_eof = true;
    if (!in_time)
        throw TimeoutError("البرنامج طوّل أكتر من " +
                           std::to_string(static_cast<long long>(*timeout_s)) + " ثانية ووقفناه");
    o.out += more_out;
    o.status = s.status;
    return o;
}

int Child::wait() {
    s_->try_wait(INFINITE);
    return s_->status;
}

std::string Child::error_file_text() {
    std::string text;
    if (!s_->err_file) return text;
    LARGE_INTEGER zero{};
    SetFilePointerEx(s_->err_file.get(), zero, nullptr, FILE_BEGIN);
    drain(s_->err_file.get(), text);
    return text;
}

void Child::kill_group() {
    if (!s_ || s_->exited) return;
    // The whole job: the child and everything it started.
    if (s_->job)
        TerminateJobObject(s_->job.get(), 1);
    else
        TerminateProcess(s_->process.get(), 1);
}

Output run(const std::vector<std::string>& argv, std::optional<double> timeout_s) {
    return Child::start(argv).collect(timeout_s);
}

void spawn_detached(const std::vector<std::string>& argv) {
    Handle in = null_device(false), out = null_device(true), err = null_device(true);
    // Out of any job we are in, so it lives on when we end.
    create(argv, in.get(), out.get(), err.get(),
           CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_BREAKAWAY_FROM_JOB, nullptr);
}

namespace {

bool has_runnable_suffix(const std::filesystem::path& p) {
    std::wstring ext = p.extension().wstring();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return ext == L".exe" || ext == L".com";
}

}  // namespace

bool is_executable(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec) && has_runnable_suffix(p);
}

std::optional<std::filesystem::path> find_program_in(const std::filesystem::path& dir,
                                                     std::string_view name) {
    std::filesystem::path p = dir / win::path(name);
    if (!has_runnable_suffix(p)) p += L".exe";
    if (is_executable(p)) return std::filesystem::absolute(p);
    return std::nullopt;
}

std::optional<std::filesystem::path> find_program(std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::filesystem::path given = win::path(name);
    if (given.has_parent_path()) {
        if (is_executable(given)) return std::filesystem::absolute(given);
        given += L".exe";
        if (is_executable(given)) return std::filesystem::absolute(given);
        return std::nullopt;
    }
    // The program's own folder first, then PATH, as the system itself looks.
    wchar_t buf[MAX_PATH * 4];
    DWORD n = SearchPathW(nullptr, given.c_str(), L".exe", static_cast<DWORD>(std::size(buf)), buf,
                          nullptr);
    if (n == 0 || n >= std::size(buf)) return std::nullopt;
    std::filesystem::path found(buf);
    if (!is_executable(found)) return std::nullopt;
    return found;
}

}  // namespace platform
