// Compiles a UTF-8 pattern once and replaces its matches in later calls. Copies of a Regex share
// the compiled code, which substitution only reads, while match data is made afresh per call. The
// width must be defined before pcre2.h, which it points at the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "text/regex.h"

#include <pcre2.h>

#include <new>

namespace text {

struct Regex::Code {
    pcre2_code* p = nullptr;
    ~Code() { pcre2_code_free(p); }
};

Regex::Regex(std::string_view pattern) {
    auto code = std::make_shared<Code>();
    int err = 0;
    PCRE2_SIZE offset = 0;
    code->p = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                            PCRE2_UTF | PCRE2_UCP, &err, &offset, nullptr);
    if (!code->p) throw std::invalid_argument("bad regular expression");
    code_ = std::move(code);
}

std::string Regex::replace_all(std::string_view subject, std::string_view literal) const {
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
        pcre2_match_data_create_from_pattern(code_->p, nullptr), pcre2_match_data_free);
    if (!md) throw std::bad_alloc();
    // LITERAL keeps a "$1" in the replacement as it stands; OVERFLOW_LENGTH makes a short buffer
    // report the size needed through `len`.
    const uint32_t opts =
        PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    std::string out(subject.size() + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE len = out.size();
        const int rc = pcre2_substitute(
            code_->p, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, opts,
            md.get(), nullptr, reinterpret_cast<PCRE2_SPTR>(literal.data()), literal.size(),
            reinterpret_cast<PCRE2_UCHAR*>(out.data()), &len);
        if (rc >= 0) {
            out.resize(len);
            return out;
        }
        if (rc != PCRE2_ERROR_NOMEMORY) break;
        // That size counts a closing zero, which the length on success leaves out: 80 bytes of
        // result ask for 81.
        out.assign(len, '\0');  // the length it needs, then once more
    }
    // Text that is not valid UTF-8 matches nothing.
    return std::string(subject);
}

}  // namespace text
