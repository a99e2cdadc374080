// url_split.cpp - web address splitting over libcurl's URL parser.
#include "platform/url_split.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct TextDeleter {
    void operator()(char* p) const { curl_free(p); }
};

using CurlText = std::unique_ptr<char, TextDeleter>;

// Part of u, or empty when the URL has none.
bool getPart(CURLU* u, CURLUPart part, CurlText* out) {
    char* text = nullptr;
    CURLUcode rc = curl_url_get(u, part, &text, 0);
    out->reset(rc == CURLUE_OK ? text : nullptr);
    return rc == CURLUE_OK;
}


// Whether text begins with "scheme://".
bool hasScheme(const char* text) {
    const char* p = text;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(*p)) return false;
    while (alpha(*p) || (*p >= '0' && *p <= '9') || *p == '+' || *p == '-' || *p == '.') ++p;
    return std::strncmp(p, "://", 3) == 0;
}

} // namespace

std::string percentEncodeUnsafe(const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p <= 0x20 || *p >= 0x7f) {
            out += '%';
            out += kHex[*p >> 4];
            out += kHex[*p & 15];
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out;
}

UrlSplit splitUrl(const char* url, UrlParts* out) {
    if (!url || !out) return UrlSplit::Invalid;
    while (*url == ' ' || *url == '\t') ++url;
    std::string text = hasScheme(url) ? std::string() : std::string("http://");
    text += percentEncodeUnsafe(url);
    // libcurl would take "http:///x" as the host "x"; a URL names its host right after "//".
    size_t authority = text.find("://") + 3;
    if (text[authority] == '/') return UrlSplit::Invalid;
    // A host given %-encoded would be decoded here and once more when the request is made,
    // so that the check reached another host than the one the URL shows.
    std::string hostPart = text.substr(authority, text.find_first_of("/?#", authority) - authority);
    size_t at = hostPart.rfind('@');
    if (hostPart.find('%', at == std::string::npos ? 0 : at + 1) != std::string::npos) return UrlSplit::Invalid;
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u) return UrlSplit::Invalid;
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return UrlSplit::Invalid;

    CurlText scheme, host, port, path, query;
    if (!getPart(u.get(), CURLUPART_SCHEME, &scheme)) return UrlSplit::Invalid;
    bool https;
    if (curl_strequal(scheme.get(), "http"))
        https = false;
    else if (curl_strequal(scheme.get(), "https"))
        https = true;
    else
        return UrlSplit::UnsupportedScheme;
    if (!getPart(u.get(), CURLUPART_HOST, &host) || !*host) return UrlSplit::Invalid;

    UrlParts parts;
    parts.https = https;
    parts.server = host.get();
    if (parts.server.size() > 2 && parts.server.front() == '[' && parts.server.back() == ']')
        parts.server = parts.server.substr(1, parts.server.size() - 2);
    if (getPart(u.get(), CURLUPART_PORT, &port)) {
        char* end = nullptr;
        long value = std::strtol(port.get(), &end, 10);
        if (*end || value <= 0 || value > 65535) return UrlSplit::Invalid;
        parts.port = static_cast<uint16_t>(value);
    } else {
        parts.port = https ? 443 : 80;
    }
    parts.object = getPart(u.get(), CURLUPART_PATH, &path) && *path ? path.get() : "/";
    if (parts.object.front() != '/') parts.object.insert(0, "/");
    if (getPart(u.get(), CURLUPART_QUERY, &query)) {
        parts.object += '?';
        parts.object += query.get();
    }
    *out = parts;
    return UrlSplit::Ok;
}

} // namespace platform
