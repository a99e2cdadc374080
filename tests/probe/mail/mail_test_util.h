// mail_test_util.h - points and names shared by the mail tests.
#ifndef TESTS_PROBE_MAIL_MAIL_TEST_UTIL_H
#define TESTS_PROBE_MAIL_MAIL_TEST_UTIL_H

#include <unistd.h>

#include <random>
#include <regex>
#include <string>

#include "probe/point_args.h"
#include "sondel/points.h"

namespace testsupport {

// A host name that does not resolve and that the resolver rejects before asking any server
// (its first label is longer than 63 characters).
inline std::string unresolvableHost() { return std::string(70, 'x') + ".invalid"; }

inline std::string localHostName() {
    char name[100] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// A loopback address 127.0.0.x with x from 2 to 254, for a server on a fixed port.
inline std::string randomLoopback() {
    std::random_device rd;
    return "127.0.0." + std::to_string(2 + rd() % 253);
}

// Point arguments for a check against host:port; the log goes nowhere.
inline sondel::PointArgs checkArgs(const char* host, uint16_t port, uint16_t defaultPort) {
    sondel::PointArgs a;
    a.name = "mailtest";
    a.host = host;
    a.port = port;
    a.checkSeconds = 60;
    a.defaultPort = defaultPort;
    a.logFile = "/dev/null";
    return a;
}

// text with the value of its Date header line replaced by "<date>".
inline std::string maskDate(const std::string& text) {
    static const std::regex date("\r\nDate: [^\r\n]*\r\n");
    return std::regex_replace(text, date, "\r\nDate: <date>\r\n", std::regex_constants::format_first_only);
}

} // namespace testsupport

#endif
