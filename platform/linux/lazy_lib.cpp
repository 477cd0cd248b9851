#include "platform/linux/lazy_lib.h"

#include <dlfcn.h>

#include <map>

namespace platform::lazy_lib {
namespace {

std::mutex g_replacements_mutex;
std::map<std::string, std::string>& replacements() {
    static std::map<std::string, std::string> m;
    return m;
}

std::string replacement_of(const std::string& soname) {
    std::lock_guard lock(g_replacements_mutex);
    auto it = replacements().find(soname);
    return it == replacements().end() ? soname : it->second;
}

}  // namespace

Library::Library(const std::string& soname) : name_(replacement_of(soname)) {
    // RTLD_LOCAL: the library's symbols stay out of the global scope, where
    // they could satisfy some later library's look-ups by accident.
    handle_ = dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) {
        const char* why = dlerror();
        throw LoadError(why ? why : name_ + ": cannot be loaded");
    }
}

Library::~Library() { dlclose(handle_); }

void* Library::symbol(const char* name) const {
    // A symbol's address can be null only for exotic ones (IFUNC results,
    // absolute symbols); none of the functions we call is one, so null is
    // always "not there".
    void* p = dlsym(handle_, name);
    if (!p) throw LoadError(name_ + " has no function " + name);
    return p;
}

void Once::load(const char* soname, const std::function<void(const Library&)>& fill) {
    std::call_once(once_, [&] {
        try {
            library_.emplace(soname);
            fill(*library_);
        } catch (const LoadError& e) {
            library_.reset();
            error_ = e.what();
        }
    });
    if (!error_.empty()) throw LoadError(error_);
}

void set_library_for_test(const std::string& soname, const std::string& replacement) {
    std::lock_guard lock(g_replacements_mutex);
    if (replacement.empty())
        replacements().erase(soname);
    else
        replacements()[soname] = replacement;
}

}  // namespace platform::lazy_lib
