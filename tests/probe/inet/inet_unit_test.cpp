// inet_unit_test.cpp - the error map and the URL splitter, as tables.
#include <gtest/gtest.h>

#include <map>

#include "platform/inet.h"
#include "platform/url_split.h"
#include "probe/checks.h"

namespace {

// Every code from 11900 to 12300 that is not in the table must map to 1, and each listed code must
// map to its value. The second loop checks that values outside that range, including 0 and the
// largest uint32_t, also give 1.
TEST(MapInternetError, WalksTheWholeRange) {
    const std::map<uint32_t, uint8_t> listed = {
        {12002, 9},  {12003, 10}, {12004, 11}, {12005, 12}, {12006, 13}, {12007, 14}, {12008, 15},
        {12009, 16}, {12013, 17}, {12014, 18}, {12015, 19}, {12029, 20}, {12030, 21}, {12031, 22},
        {12045, 23}, {12150, 5},  {12151, 6},  {12152, 7},  {12153, 8},
    };
    for (uint32_t e = 11900; e <= 12300; ++e) {
        auto it = listed.find(e);
        EXPECT_EQ(sondel::MapInternetError(e), it == listed.end() ? 1 : it->second) << e;
    }
    for (uint32_t e : {0u, 1u, 6u, 87u, 122u, 12037u, 12038u, 12157u, 0xffffffffu})
        EXPECT_EQ(sondel::MapInternetError(e), 1) << e;
}

// server, object, port and https are compared only when result is Ok.
struct UrlCase {
    const char* url;
    platform::UrlSplit result;
    const char* server;
    const char* object;
    uint16_t port;
    bool https;
};

using platform::UrlSplit;

// The rows show these rules. A missing object becomes "/". The scheme, matched without regard to
// case, sets the default port of 80 or 443. A fragment is dropped, and dot segments resolve, so
// "/a/../b/./c" gives "/b/c". A space becomes %20. User info is removed and IPv6 brackets are
// stripped. Text with no scheme counts as http, leading blanks are skipped, and a bare query gets
// "/" put before it. Only http and https are accepted, and a missing host or a port that is past
// 65535 or not a number is invalid.
const UrlCase kUrlCases[] = {
    {"http://www.example.com/", UrlSplit::Ok, "www.example.com", "/", 80, false},
    {"http://www.example.com", UrlSplit::Ok, "www.example.com", "/", 80, false},
    {"https://www.example.com", UrlSplit::Ok, "www.example.com", "/", 443, true},
    {"HTTPS://Secure.Example.com/a", UrlSplit::Ok, "Secure.Example.com", "/a", 443, true},
    {"http://host:8080/status/page.html?full=1&x=2", UrlSplit::Ok, "host", "/status/page.html?full=1&x=2", 8080,
     false},
    {"https://host:8443", UrlSplit::Ok, "host", "/", 8443, true},
    {"http://host/index.html#top", UrlSplit::Ok, "host", "/index.html", 80, false},
    {"http://host/a/../b/./c", UrlSplit::Ok, "host", "/b/c", 80, false},
    {"http://host/with space", UrlSplit::Ok, "host", "/with%20space", 80, false},
    {"http://user:pw@host/x", UrlSplit::Ok, "host", "/x", 80, false},
    {"http://192.168.1.10/", UrlSplit::Ok, "192.168.1.10", "/", 80, false},
    {"http://[::1]:8000/v6", UrlSplit::Ok, "::1", "/v6", 8000, false},
    {"www.example.com/path?q=1", UrlSplit::Ok, "www.example.com", "/path?q=1", 80, false},
    {"  http://host/lead", UrlSplit::Ok, "host", "/lead", 80, false},
    {"http://host?only=query", UrlSplit::Ok, "host", "/?only=query", 80, false},
    {"ftp://files.example.com/", UrlSplit::UnsupportedScheme, nullptr, nullptr, 0, false},
    {"gopher://old.example.com/", UrlSplit::UnsupportedScheme, nullptr, nullptr, 0, false},
    {"http://", UrlSplit::Invalid, nullptr, nullptr, 0, false},
    {"http:///path", UrlSplit::Invalid, nullptr, nullptr, 0, false},
    {"http://host:99999/", UrlSplit::Invalid, nullptr, nullptr, 0, false},
    {"http://host:abc/", UrlSplit::Invalid, nullptr, nullptr, 0, false},
    {"http://%2541/", UrlSplit::Invalid, nullptr, nullptr, 0, false},
    {"http://h:13@%347/", UrlSplit::Invalid, nullptr, nullptr, 0, false},
    {"", UrlSplit::Invalid, nullptr, nullptr, 0, false},
};

TEST(SplitUrl, CasesSplitAsTabled) {
    for (const UrlCase& c : kUrlCases) {
        platform::UrlParts parts;
        // The sentinel shows that splitUrl leaves parts untouched on any result other than Ok.
        parts.server = "untouched";
        ASSERT_EQ(platform::splitUrl(c.url, &parts), c.result) << c.url;
        if (c.result != UrlSplit::Ok) {
            EXPECT_EQ(parts.server, "untouched") << c.url;
            continue;
        }
        EXPECT_EQ(parts.server, c.server) << c.url;
        EXPECT_EQ(parts.object, c.object) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.https, c.https) << c.url;
    }
    platform::UrlParts parts;
    // A null URL yields Invalid.
    EXPECT_EQ(platform::splitUrl(nullptr, &parts), UrlSplit::Invalid);
}

TEST(InetLayer, MisusedHandlesFailWithTheirNumbers) {
    EXPECT_FALSE(platform::internetCloseHandle(nullptr));
    EXPECT_EQ(platform::lastInetError(), platform::kErrorInvalidHandle);
    platform::InetHandle* s = platform::internetOpen("Halvenor", platform::kInetOpenTypePreconfig, "", "", 0);
    ASSERT_NE(s, nullptr);
    // Opening a request on a session handle, rather than a connection handle, is refused with the
    // wrong handle type error.
    EXPECT_EQ(platform::httpOpenRequest(s, nullptr, "/", nullptr, "", nullptr, 0, 0), nullptr);
    EXPECT_EQ(platform::lastInetError(), platform::kInetIncorrectHandleType);
    platform::InetHandle* c = platform::internetConnect(s, "127.0.0.1", 1, nullptr, nullptr,
                                                        platform::kInetServiceHttp, 0, 0);
    ASSERT_NE(c, nullptr);
    platform::InetHandle* r = platform::httpOpenRequest(c, nullptr, "/", nullptr, "", nullptr, 0, 0);
    // Both handles must open here, so the query below fails for the request's state and not for a
    // bad handle.
    ASSERT_NE(r, nullptr);
    char buf[16];
    uint32_t size = sizeof buf;
    // Querying a request that was never sent fails with the incorrect handle state error.
    EXPECT_FALSE(platform::httpQueryInfo(r, platform::kHttpQueryContentLength, buf, &size, nullptr));
    EXPECT_EQ(platform::lastInetError(), platform::kInetIncorrectHandleState);
    // Closing the session closes the connection and the request under it.
    EXPECT_TRUE(platform::internetCloseHandle(s));
}

} // namespace
