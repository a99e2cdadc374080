// inet_points.h - web and FTP points built directly for the check tests, and one check run on them.
#ifndef TESTS_INET_INET_POINTS_H
#define TESTS_INET_INET_POINTS_H

#include <cstdint>
#include <memory>

#include "platform/inet.h"
#include "probe/checks.h"
#include "probe/point_args.h"

namespace testsupport {

struct WebSpec {
    const char* host = "127.0.0.1";
    uint16_t port = 0;
    const char* path = "/index.html";
    const char* findText = nullptr;
    uint32_t ignoreCase = 0;
    bool https = false;
    const char* user = nullptr;
    const char* password = nullptr;
};

inline std::unique_ptr<CWebPoint> makeWebPoint(const WebSpec& s) {
    sondel::PointArgs a;
    a.name = "web test";
    a.host = s.host;
    a.path = s.path;
    a.port = s.port;
    a.findText = s.findText;
    a.proxy = "";
    a.proxyBypass = "";
    a.user = s.user;
    a.password = s.password;
    a.ignoreCase = s.ignoreCase;
    a.https = s.https ? 1 : 0;
    a.checkSeconds = 60;
    a.logFile = "/dev/null";
    a.defaultPort = 80;
    auto p = std::make_unique<CWebPoint>(a);
    // What the worker does once before the first check.
    p->m_dwRequestFlags = p->usesHttps() ? platform::kInetFlagSecure : 0;
    return p;
}

// One check as the worker runs it: result cleared first. Returns the result.
inline uint8_t runCheck(CWebPoint& p, int32_t slot = 0) {
    p.m_nResult = 0;
    sondel::CheckHttp(p, slot);
    return p.m_nResult.load();
}

struct FtpSpec {
    const char* host = "127.0.0.1";
    uint16_t port = 0;
    const char* path = nullptr;
    const char* user = nullptr;
    const char* password = nullptr;
};

inline std::unique_ptr<CFtpPoint> makeFtpPoint(const FtpSpec& s) {
    sondel::PointArgs a;
    a.name = "ftp test";
    a.host = s.host;
    a.path = s.path;
    a.port = s.port;
    a.user = s.user;
    a.password = s.password;
    a.checkSeconds = 60;
    a.logFile = "/dev/null";
    a.defaultPort = 21;
    return std::make_unique<CFtpPoint>(a);
}

inline uint8_t runCheck(CFtpPoint& p, int32_t slot = 0) {
    p.m_nResult = 0;
    sondel::CheckFtp(p, slot);
    return p.m_nResult.load();
}

} // namespace testsupport

#endif
