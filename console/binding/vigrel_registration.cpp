// vigrel_registration.cpp - the record-to-AddPoint mapping, one row of data per item kind.
#include "console/binding/vigrel_registration.h"

#include "console/store/record_text.h"
#include "platform/url_split.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pellimor {

namespace {

// What the logon switch (bLogon) does to the user name and password of a kind.
enum class LogonRule {
    NotTaken,         // the module has no login
    AsTyped,          // passed as they stand
    EmptyPassedIfOff, // passed empty when the switch is off; the record keeps them
    EmptyRecordIfOff, // emptied in the record itself when the switch is off
};

struct KindMapping {
    bool splitsUrl;  // server, path, port and scheme come from szHost split as a URL
    bool passesPort; // wPort of the record (else the split URL's)
    LogonRule logon;
};

constexpr std::array<KindMapping, kKindCount> kKindMappings{{
    {true, false, LogonRule::EmptyRecordIfOff}, // KIND_WEBSITE
    {false, true, LogonRule::EmptyPassedIfOff}, // KIND_FTP
    {false, true, LogonRule::AsTyped},          // KIND_POP3
    {false, true, LogonRule::AsTyped},          // KIND_SMTP
    {false, true, LogonRule::NotTaken},         // KIND_PORT
}};
static_assert(kKindMappings.size() == static_cast<size_t>(kKindCount));

template <size_t N> std::string bytes(const char (&field)[N]) {
    return std::string(field, fieldLength(field, N));
}

// Server, object path, port and scheme of a web address; all empty when it cannot be split.
void splitWebAddress(const std::string& url, AddPointArgs* out) {
    platform::UrlParts parts;
    if (platform::splitUrl(url.c_str(), &parts) != platform::UrlSplit::Ok) parts = platform::UrlParts{};
    out->host = parts.server;
    out->path = parts.object;
    out->port = parts.port;
    out->https = parts.https ? 1u : 0u;
}

} // namespace

int32_t minutesToSeconds(uint32_t minutes, int32_t maxSeconds) {
    const int64_t seconds = static_cast<int64_t>(minutes) * 60;
    return static_cast<int32_t>(std::min<int64_t>(seconds, maxSeconds));
}

bool mapVigrel(VigrelRecord& rec, AddPointArgs* out) {
    if (rec.nKind < 0 || rec.nKind >= kKindCount) return false;
    const KindMapping& kind = kKindMappings[static_cast<size_t>(rec.nKind)];
    AddPointArgs a;

    a.name = bytes(rec.szName);
    if (kind.splitsUrl)
        splitWebAddress(bytes(rec.szHost), &a);
    else
        a.host = bytes(rec.szHost);
    if (kind.passesPort) a.port = rec.wPort;

    if (kind.logon == LogonRule::EmptyRecordIfOff && !rec.bLogon) {
        std::memset(rec.szUser, 0, sizeof rec.szUser);
        std::memset(rec.szPassword, 0, sizeof rec.szPassword);
    }
    const bool passLogin =
        kind.logon == LogonRule::AsTyped || kind.logon == LogonRule::EmptyRecordIfOff || rec.bLogon != 0;
    if (kind.logon != LogonRule::NotTaken && passLogin) {
        a.user = bytes(rec.szUser);
        a.password = bytes(rec.szPassword);
    }
    a.logon = static_cast<int32_t>(rec.bLogon);
    a.findText = bytes(rec.szFindText);

    if (rec.bRunOnFailure) a.runTarget = bytes(rec.szRunTarget);
    a.runSeconds = minutesToSeconds(rec.nRunInterval, kMaxRepeatSeconds);
    a.smtpServer = bytes(rec.szSmtpServer);
    a.sender = bytes(rec.szSender);
    if (rec.bSendMail) a.mailTo = bytes(rec.szMailTo);
    a.mailAccount = bytes(rec.szMailAccount);
    a.mailPassword = bytes(rec.szMailPassword);
    a.smtpLogon = rec.cSmtpLogon;
    a.mailSeconds = minutesToSeconds(rec.nMailInterval, kMaxRepeatSeconds);
    a.checkSeconds = minutesToSeconds(rec.nInterval, kMaxCheckSeconds);
    a.logFile = bytes(rec.szLogFile);

    *out = std::move(a);
    return true;
}

} // namespace pellimor
