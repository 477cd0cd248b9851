// Shared libraries opened on first use instead of by the dynamic linker at
// program start. libcurl, espeak-ng and the sound server's client each pull
// in dozens of libraries of their own, and none of them is needed before
// the first window is up; loading them all at start-up costs every program
// milliseconds it never gets back.
//
// A backend lists the functions it calls once, and gets a table of them
// typed from the library's own header, filled from the symbols of the same
// names, so name, type and symbol cannot drift apart and no listed
// function is left unfilled:
//
//     #define CURL_FUNCTIONS(F) F(curl_easy_init) F(curl_easy_cleanup)
//     QRN_LAZY_TABLE(Curl, CURL_FUNCTIONS);
//     lazy_lib::Lazy<Curl> libcurl("libcurl.so.4");  // function-local static
//     libcurl.get().curl_easy_init();
//
// A missing library or function is a LoadError, which each backend turns
// into its own way to fail.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#define QRN_LAZY_MEMBER(name) decltype(&::name) name = nullptr;
#define QRN_LAZY_BIND(name) library.bind(name, #name);
#define QRN_LAZY_TABLE(Table, FUNCTIONS)                                                     \
    struct Table {                                                                           \
        FUNCTIONS(QRN_LAZY_MEMBER)                                                           \
        void bind(const ::platform::lazy_lib::Library& library) { FUNCTIONS(QRN_LAZY_BIND) } \
    }

namespace platform::lazy_lib {

// A library, or a function it should have, could not be loaded.
class LoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One library opened with dlopen. It stays mapped even once closed
// (RTLD_NODELETE): a worker thread may still be inside one of its
// functions while the program exits and static objects go.
class Library {
  public:
    // LoadError when `soname` (or what a test put in its place) cannot be
    // loaded.
    explicit Library(const std::string& soname);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Points `fn` at the library's function `name`; LoadError when the
    // library has none.
    template <class F>
    void bind(F*& fn, const char* name) const {
        fn = reinterpret_cast<F*>(symbol(name));
    }

  private:
    void* symbol(const char* name) const;

    std::string name_;  // what was opened, for messages
    void* handle_;
};

// Opens a library and runs `fill` with it on the first call from any
// thread; later calls only repeat the first outcome.
class Once {
  public:
    Once() = default;
    Once(const Once&) = delete;
    Once& operator=(const Once&) = delete;

    // LoadError, the same each time, when the library or a function
    // `fill` binds is missing.
    void load(const char* soname, const std::function<void(const Library&)>& fill);

  private:
    std::once_flag once_;
    std::optional<Library> library_;
    std::string error_;  // empty: loaded
};

// The function table `Table` (a QRN_LAZY_TABLE) of one library, filled on
// first use.
template <class Table>
class Lazy {
  public:
    // `ready`, when given, runs once with the filled table: the library's
    // own set-up, before anyone else calls it.
    using Ready = void (*)(const Table&);
    explicit Lazy(const char* soname, Ready ready = nullptr) : soname_(soname), ready_(ready) {}

    // The filled table; LoadError when the library or one of its functions
    // is missing.
    const Table& get() {
        once_.load(soname_, [this](const Library& l) {
            table_.bind(l);
            if (ready_) ready_(table_);
        });
        return table_;
    }

  private:
    const char* soname_;
    Ready ready_;
    Table table_{};
    Once once_;
};

// Test seam: from now on `soname` is opened as `replacement` (a missing
// file, or a library without the functions wanted); an empty replacement
// restores the real one. Only libraries not yet loaded are affected.
void set_library_for_test(const std::string& soname, const std::string& replacement);

}  // namespace platform::lazy_lib
