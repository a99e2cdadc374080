// url_split.h - splits a web address into the server, object, port and scheme that a web item keeps.
#ifndef PLATFORM_URL_SPLIT_H
#define PLATFORM_URL_SPLIT_H

#include <cstdint>
#include <string>

namespace platform {

enum class UrlSplit {
    Ok,
    Invalid,           // not a URL (no host, bad port, bad characters)
    UnsupportedScheme, // a URL, but neither http nor https
};

struct UrlParts {
    std::string server; // host name or address, without brackets for IPv6
    std::string object; // path beginning with "/", with "?query" when there is one
    uint16_t port = 0;  // the URL's port, else 80 (http) or 443 (https)
    bool https = false;
};

// Splits url. A text without "scheme://" is taken as http. Blanks, controls and 8-bit bytes
// are percent-encoded first; the fragment is dropped; "." and ".." segments are resolved.
// Returns Ok and fills *out, or a failure and leaves *out as it was.
UrlSplit splitUrl(const char* url, UrlParts* out);

// Percent-encodes the bytes that cannot stand in a URL or a request target as they are
// (blanks, controls, 8-bit); every other byte stays.
std::string percentEncodeUnsafe(const char* text);

} // namespace platform

#endif
