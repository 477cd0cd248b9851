// A real HTTPS stand-in for the maker's web site on 127.0.0.1, with its own
// test certificate authority, plus scratch settings pointing the program at
// it. Header-only: every test file of this folder includes it.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/common.h"
#include "tests/support/tied_spawn.h"

namespace chrome_test {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Binary mode keeps the bytes as they are, so tests can compare whole files exactly. A file that
// cannot be opened gives an empty string, not an error.
inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "qrn-chrome.XXXXXX").string();
        // mkdtemp writes the chosen letters over the six X in place, so it needs the writable
        // buffer, and the path is taken from `tmpl` afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline void run_or_throw(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// A certificate authority and a site certificate it signed for `san`.
struct Certs {
    fs::path ca, cert, key;
};

// Makes a self-signed authority, then a key and signing request for the site, then the site
// certificate, which needs the files of both earlier steps. The default `san` matches the address
// that Site::root() gives; another value makes a certificate whose name does not fit.
inline Certs make_certs(const fs::path& dir, const std::string& san = "IP:127.0.0.1") {
    const std::string d = dir.string();
    spit(dir / "ext.cnf", "subjectAltName=" + san +
                              "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                              "extendedKeyUsage=serverAuth\n");
    run_or_throw(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2"
        " -subj /CN=QrnTestCA -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign,cRLSign"
        " -keyout " +
        d + "/ca.key -out " + d + "/ca.pem");
    run_or_throw(
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=site"
        " -keyout " +
        d + "/site.key -out " + d + "/site.csr");
    run_or_throw("openssl x509 -req -days 2 -in " + d + "/site.csr -CA " + d + "/ca.pem -CAkey " +
                 d + "/ca.key -CAcreateserial -extfile " + d + "/ext.cnf -out " + d + "/site.pem");
    return {dir / "ca.pem", dir / "site.pem", dir / "site.key"};
}

// The python3 HTTPS server of https_site.py, stopped when this goes.
class Site {
  public:
    // Returns once the server has printed its port on standard output, so root() is usable
    // straight after construction.
    Site(const fs::path& dir, const Certs& certs)
        : routes_(dir / "routes.json"), log_(dir / "requests.log") {
        // The file must hold an object from the start, because route() parses it before adding to
        // it.
        spit(routes_, "{}");
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        const std::string script = std::string(QRN_TEST_DATA) + "/https_site.py";
        pid_ = testing_support::spawn_tied({"python3", script, certs.cert.string(),
                                            certs.key.string(), routes_.string(), log_.string()},
                                           &fa);
        posix_spawn_file_actions_destroy(&fa);
        // The parent has to give up its copy of the writing end: otherwise the read below would
        // not see the end of the pipe if the server died early.
        close(out[1]);
        if (pid_ <= 0) {
            close(out[0]);
            throw std::runtime_error("cannot start python3");
        }
        std::string line;
        // Reads byte by byte up to the line end and waits up to 10 s for each byte. A time-out or
        // a closed pipe ends the loop too, and an empty line then means that no port came.
        pollfd p{out[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        if (line.empty()) throw std::runtime_error("the test site did not start");
        port_ = std::stoi(line);
    }
    ~Site() {
        // Waiting after the signal collects the child, so it no longer uses its files when their
        // folder is deleted.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    std::string root() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // Sets how `path` answers (see https_site.py); later requests see it.
    void route(const std::string& path, json how) {
        // Changes one entry and writes the whole set back, so answers set for other paths stay.
        // The rename swaps the finished file in at one stroke, and the server cannot read half of
        // it.
        json all = json::parse(slurp(routes_));
        all[path] = std::move(how);
        fs::path tmp = routes_;
        tmp += ".new";
        spit(tmp, all.dump());
        fs::rename(tmp, routes_);
    }
    // Every request so far: {"path": ..., "ua": ...}.
    std::vector<json> requests() const {
        // Reads the log from its start on each call. With no log yet, the stream does not open and
        // the result is empty.
        std::vector<json> out;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }

  private:
    fs::path routes_, log_;
    pid_t pid_ = 0;
    int port_ = 0;
};

// A port on 127.0.0.1 that accepts connections and never says a word.
class SilentPort {
  public:
    SilentPort() {
        // Port 0 in the zeroed address lets the system choose a free port, and getsockname() tells
        // which. The kernel completes connections to a listening socket without accept(), so
        // clients connect and then wait.
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(fd_, 64) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("silent port");
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { close(fd_); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens: connections are refused.
inline int closed_port() {
    int port = 0;
    {
        // The inner block closes the socket before the number is returned, so the port has just
        // been free and has no listener.
        SilentPort p;
        port = p.port();
    }
    return port;
}

// Built-in settings in `dir`, loaded as the program's own; the app data
// folder moves into `dir` as well.
inline void use_settings(const fs::path& dir, json settings) {
    // Settings are replaced as a whole: a key left out of `settings` is not kept from the call
    // before.
    const fs::path file = dir / "links.json";
    spit(file, settings.dump());
    common::load_settings_from(file);
    setenv("APPDATA", (dir / "appdata").c_str(), 1);
}

inline fs::path cache_path() { return common::app_dir() / "links_cache.json"; }

// The WordPress REST answer for a page whose rendered HTML is `html`.
inline std::string pages_answer(const std::string& html) {
    return json::array({{{"content", {{"rendered", html}, {"protected", false}}}}}).dump();
}

inline const char* const kPagesPath = "/wp-json/wp/v2/pages";
inline const char* const kVersionPath = "/wp-json/zorvane/v1/version";

}  // namespace chrome_test
