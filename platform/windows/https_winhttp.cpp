// HTTPS through WinHTTP: the system's certificate store and its checks,
// redirects followed only to https, time-outs on connecting and on each
// read, and the size cap counted while the body arrives.
// clang-format off
#include <windows.h>  // first: the other Windows headers need it
#include <wincrypt.h>
#include <winhttp.h>
// clang-format on

#include <fstream>
#include <iterator>
#include <memory>

#include "platform/https.h"
#include "platform/windows/win_util.h"
#include "text/json_text.h"

namespace platform {

namespace {

struct InternetCloser {
    void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

struct StoreCloser {
    void operator()(HCERTSTORE s) const { CertCloseStore(s, 0); }
};
struct CertFree {
    void operator()(PCCERT_CONTEXT c) const { CertFreeCertificateContext(c); }
};
struct ChainFree {
    void operator()(PCCERT_CHAIN_CONTEXT c) const { CertFreeCertificateChain(c); }
};
struct EngineFree {
    void operator()(HCERTCHAINENGINE e) const { CertFreeCertificateChainEngine(e); }
};

// Certificate bundles are a few hundred kilobytes; a file named in the
// settings that is far larger is not one, and is not read.
std::string read_file(const std::filesystem::path& p) {
    return text::read_bounded(p, 16u << 20).bytes;
}

// The PEM certificates of `file` in a store of their own.
std::unique_ptr<void, StoreCloser> load_pem(const std::filesystem::path& file) {
    std::unique_ptr<void, StoreCloser> store(
        CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
    if (!store) return store;
    const std::string pem = read_file(file);
    size_t at = 0;
    const std::string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    while ((at = pem.find(begin, at)) != std::string::npos) {
        size_t stop = pem.find(end, at);
        if (stop == std::string::npos) break;
        stop += end.size();
        const std::string one = pem.substr(at, stop - at);
        DWORD size = 0;
        if (CryptStringToBinaryA(one.c_str(), static_cast<DWORD>(one.size()),
                                 CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
            std::string der(size, '\0');
            if (CryptStringToBinaryA(one.c_str(), static_cast<DWORD>(one.size()),
                                     CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                                     &size, nullptr, nullptr))
                CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING,
                                                 reinterpret_cast<const BYTE*>(der.data()), size,
                                                 CERT_STORE_ADD_ALWAYS, nullptr);
        }
        at = stop;
    }
    return store;
}

// The server's certificate checked against the extra certificates alone:
// a chain up to one of them, valid now, for `host`.
bool trusted_by_extra(HINTERNET request, const std::filesystem::path& extra,
                      const std::wstring& host) {
    PCCERT_CONTEXT raw = nullptr;
    DWORD len = sizeof raw;
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &raw, &len) || !raw)
        return false;
    std::unique_ptr<const CERT_CONTEXT, CertFree> cert(raw);
    auto roots = load_pem(extra);
    if (!roots) return false;
    CERT_CHAIN_ENGINE_CONFIG config{};
    config.cbSize = sizeof config;
    config.hExclusiveRoot = roots.get();
    HCERTCHAINENGINE engine_raw = nullptr;
    if (!CertCreateCertificateChainEngine(&config, &engine_raw)) return false;
    std::unique_ptr<void, EngineFree> engine(engine_raw);
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    PCCERT_CHAIN_CONTEXT chain_raw = nullptr;
    if (!CertGetCertificateChain(engine.get(), cert.get(), nullptr, cert->hCertStore, &para, 0,
                                 nullptr, &chain_raw))
        return false;
    std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(chain_raw);
    HTTPSPolicyCallbackData ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status) &&
           status.dwError == 0;
}

int clamp_ms(long ms) {
    return ms <= 0 ? 1 : (ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms));
}

}  // namespace

std::optional<HttpsAnswer> https_get(const HttpsRequest& req) {
    if (req.url.rfind("https://", 0) != 0) return std::nullopt;
    std::wstring url = win::wide(req.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS)
        return std::nullopt;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    Internet session(WinHttpOpen(win::wide(req.user_agent).c_str(),
                                 WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)  // systems before Windows 8.1 know only the default proxy
        session.reset(WinHttpOpen(win::wide(req.user_agent).c_str(),
                                  WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return std::nullopt;
    const int connect_ms = clamp_ms(req.connect_timeout_ms);
    const int read_ms = clamp_ms(req.read_timeout_ms);
    WinHttpSetTimeouts(session.get(), connect_ms, connect_ms, read_ms, read_ms);
    // Redirects are followed, but never from https to http.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
#ifdef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
    protocols |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
#endif
    if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                          sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                         sizeof protocols);
    }

    Internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return std::nullopt;
    Internet request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        WINHTTP_FLAG_SECURE));
    if (!request) return std::nullopt;

    bool sent = WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                   WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
                WinHttpReceiveResponse(request.get(), nullptr);
    if (!sent && !req.extra_ca_file.empty() && GetLastError() == ERROR_WINHTTP_SECURE_FAILURE) {
        // A certificate the system does not know: allowed only when the
        // extra certificates vouch for it, checked by hand below. Only the
        // unknown-authority check is lifted; dates and names still count.
        DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
        // No redirects on this path: each hop would need the same check.
        DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
        sent = WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                  WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
               WinHttpReceiveResponse(request.get(), nullptr) &&
               trusted_by_extra(request.get(), req.extra_ca_file, host);
    }
    if (!sent) return std::nullopt;

    HttpsAnswer answer;
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    answer.status = static_cast<long>(status);
    for (;;) {
        char chunk[16384];
        DWORD got = 0;
        if (!WinHttpReadData(request.get(), chunk, sizeof chunk, &got)) return std::nullopt;
        if (got == 0) break;
        // A larger answer is a failure, not a cut one.
        if (answer.body.size() + got > req.max_bytes) return std::nullopt;
        answer.body.append(chunk, got);
    }
    return answer;
}

}  // namespace platform
