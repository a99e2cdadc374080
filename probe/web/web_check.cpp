// web_check.cpp - the web check: one GET of the point's object, its headers, and a streamed text search.
#include "probe/checks.h"

#include "platform/inet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sondel {

namespace {

constexpr uint32_t kHeaderBufferBytes = 1000;
constexpr uint32_t kWindowBytes = 8192;            // at most 8191 body bytes and a zero byte
constexpr uint32_t kSearchLimitBytes = 16u << 20;  // no body is searched beyond this
constexpr uint32_t kFirstFailingStatus = 400;
constexpr uint8_t kResultHttpStatus = 4;
constexpr uint8_t kResultTextNotFound = 25;

void closeAll(CWebPoint& point) { closeInetHandles({&point.m_hRequest, &point.m_hConnect, &point.m_hSession}); }

void recordError(CWebPoint& point) {
    point.m_dwLastError = platform::lastInetError();
    point.m_nResult = MapInternetError(point.m_dwLastError);
}

// A failure before the request is sent: the console hears of it at once, while the check runs.
void failEarly(CWebPoint& point, int32_t slot) {
    recordError(point);
    NotifyEndWeb(point, slot);
    closeAll(point);
}

// The leading decimal number of text, as the standard conversion reads it, within 32 bits.
int32_t leadingNumber(const char* text) {
    long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

void upperCase(char* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 'a' + 'A');
}

// Reads the body in windows and looks for the point's text; a match across two reads is
// found because the last L bytes of one window begin the next. Sets 25 when the body ends,
// reaches its own Content-Length (when it has one) or the search limit without a match.
void searchBody(CWebPoint& point, bool haveLength, uint32_t length) {
    const char* text = point.m_pszFindText;
    const uint32_t carryMax = static_cast<uint32_t>(std::min<size_t>(std::strlen(text), kWindowBytes - 2));
    const bool ignoreCase = point.ignoresCase();
    char window[kWindowBytes];
    uint32_t carried = 0;
    uint32_t total = 0;
    for (;;) {
        uint32_t got = 0;
        if (!platform::internetReadFile(point.m_hRequest, window + carried, kWindowBytes - 1 - carried, &got)) {
            recordError(point);
            return;
        }
        if (got == 0) {
            point.m_nResult = kResultTextNotFound;
            return;
        }
        window[carried + got] = '\0';
        if (ignoreCase) upperCase(window + carried, got);
        if (std::strstr(window, text)) return;
        total += got;
        if ((haveLength && total >= length) || total >= kSearchLimitBytes) {
            point.m_nResult = kResultTextNotFound;
            return;
        }
        uint32_t inWindow = carried + got;
        uint32_t keep = std::min(carryMax, inWindow);
        std::memmove(window, window + inWindow - keep, keep);
        carried = keep;
    }
}

} // namespace

void releaseCheck(CWebPoint& point) { closeAll(point); }

void CheckHttp(CWebPoint& point, int32_t slot) {
    point.m_hSession = platform::internetOpen(kInetAgent, platform::kInetOpenTypePreconfig, point.m_pszProxy,
                                              point.m_pszProxyBypass, 0);
    if (!point.m_hSession) return failEarly(point, slot);

    point.m_hConnect = platform::internetConnect(point.m_hSession, point.m_pszHost, point.m_wPort,
                                                 point.m_pszUser, point.m_pszPassword,
                                                 platform::kInetServiceHttp, 0, 0);
    if (!point.m_hConnect) return failEarly(point, slot);

    point.m_hRequest = platform::httpOpenRequest(point.m_hConnect, nullptr, point.m_pszPath, nullptr, "",
                                                 nullptr, point.m_dwRequestFlags, 0);
    if (!point.m_hRequest) return failEarly(point, slot);

    if (!platform::httpSendRequest(point.m_hRequest, nullptr, 0, nullptr, 0)) {
        recordError(point);
        closeAll(point);
        return;
    }

    char header[kHeaderBufferBytes];
    uint32_t size = sizeof header;
    if (platform::httpQueryInfo(point.m_hRequest, platform::kHttpQueryLastModified, header, &size, nullptr))
        point.m_strLastModified = header;

    // A response without Content-Length is read to its end; only its own length bounds it.
    bool haveLength = false;
    uint32_t length = 0;
    size = sizeof header;
    if (platform::httpQueryInfo(point.m_hRequest, platform::kHttpQueryContentLength, header, &size, nullptr)) {
        point.m_nContentLength = leadingNumber(header);
        haveLength = true;
        length = static_cast<uint32_t>(point.m_nContentLength);
    } else {
        point.m_dwLastError = platform::lastInetError();
    }

    uint32_t status = 0;
    size = sizeof status;
    if (platform::httpQueryInfo(point.m_hRequest, platform::kHttpQueryStatusCode | platform::kHttpQueryFlagNumber,
                                &status, &size, nullptr) &&
        status >= kFirstFailingStatus) {
        point.m_nResult = kResultHttpStatus;
    } else if (point.m_pszFindText && *point.m_pszFindText) {
        searchBody(point, haveLength, length);
    }
    closeAll(point);
}

} // namespace sondel
