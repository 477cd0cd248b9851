// A private folder for one test, with the per-user folders (config, runtime,
// app data) pointed into it, so tests that run side by side never share a
// data file, a lock or a sign-in entry. Child processes inherit it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

class ScratchEnv {
  public:
    ScratchEnv() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qrn-scratch.XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        dir_ = tmpl;
        std::filesystem::create_directories(config());
        std::filesystem::create_directories(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", config().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
        ::unsetenv("APPDATA");
    }
    ScratchEnv(const ScratchEnv&) = delete;
    ScratchEnv& operator=(const ScratchEnv&) = delete;
    ~ScratchEnv() {
        std::error_code ec;
        // Tests may leave folders without write access behind.
        for (auto it = std::filesystem::recursive_directory_iterator(dir_, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path config() const { return dir_ / "config"; }
    std::filesystem::path runtime() const { return dir_ / "run"; }
    // Where the app keeps its data with APPDATA unset.
    std::filesystem::path app_dir() const { return config() / "Brixmont"; }
    std::filesystem::path data_dir() const { return app_dir() / "data"; }

  private:
    std::filesystem::path dir_;
};

inline std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The files a damaged data file `stem`.json was set aside as, in `dir`.
inline std::vector<std::filesystem::path> set_aside_files(const std::filesystem::path& dir,
                                                          const std::string& stem) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(stem + ".damaged-", 0) == 0) out.push_back(e.path());
    return out;
}

}  // namespace testing_support
