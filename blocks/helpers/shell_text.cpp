/*
 * Turns raw bytes into UTF-8 by way of ICU's UTF-16 strings. Both public functions go through
 * convert, which opens a converter per call; they differ in whether unreadable bytes are dropped
 * at once or first lead to a second charset.
 */
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "blocks/helpers/shell.h"

namespace helpers {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter open_converter(const char* name) {
    UErrorCode ec = U_ZERO_ERROR;
    Converter c(ucnv_open(name, &ec));
    if (U_FAILURE(ec)) throw std::runtime_error(std::string("no text converter for ") + name);
    return c;
}

// Bytes to UTF-8 through an ICU converter. With `skip`, bytes the
// converter cannot read are dropped; otherwise they stop the decoding and
// nothing is returned.
std::optional<std::string> convert(const char* charset, std::string_view bytes, bool skip) {
    Converter c = open_converter(charset);
    UErrorCode ec = U_ZERO_ERROR;
    // ICU's default callback would put substitute characters in place of bad bytes, so both modes
    // set their own.
    if (skip)
        ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &ec);
    else
        ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &ec);
    if (U_FAILURE(ec)) return std::nullopt;
    icu::UnicodeString u(bytes.data(), static_cast<int32_t>(bytes.size()), c.get(), ec);
    if (U_FAILURE(ec)) return std::nullopt;
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    return convert("UTF-8", bytes, true).value_or(std::string());
}

// Strict UTF-8 goes first because windows-1256 accepts nearly any bytes and would garble real
// UTF-8. The bytes C7 E1 are invalid UTF-8, so they fall through and read as alef and lam; D8 A7
// is valid and stays a single alef.
std::string decode_console(std::string_view bytes) {
    if (auto s = convert("UTF-8", bytes, false)) return *s;
    return convert("windows-1256", bytes, true).value_or(std::string());
}

}  // namespace helpers
