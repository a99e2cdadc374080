// ftp_check.cpp - the FTP check: log-in and, when the point names a file, the opening of that file.
#include "probe/checks.h"

#include "platform/inet.h"

namespace sondel {

namespace {

// Closes what the check opened, innermost first.
void closeAll(CFtpPoint& point) { closeInetHandles({&point.m_hFile, &point.m_hConnect, &point.m_hSession}); }

// A failed step: keep its error, map it, tell the console while the check still runs, close.
void failStep(CFtpPoint& point, int32_t slot) {
    point.m_dwLastError = platform::lastInetError();
    point.m_nResult = MapInternetError(point.m_dwLastError);
    NotifyEndFtp(point, slot);
    closeAll(point);
}

} // namespace

void releaseCheck(CFtpPoint& point) { closeAll(point); }

void CheckFtp(CFtpPoint& point, int32_t slot) {
    point.m_hSession = platform::internetOpen(kInetAgent, platform::kInetOpenTypePreconfig, "", "", 0);
    if (!point.m_hSession) return failStep(point, slot);

    // No connection flags: the data connections are active, not passive.
    point.m_hConnect = platform::internetConnect(point.m_hSession, point.m_pszHost, point.m_wPort,
                                                 point.m_pszUser, point.m_pszPassword,
                                                 platform::kInetServiceFtp, 0, 0);
    if (!point.m_hConnect) return failStep(point, slot);

    if (point.m_pszPath) {
        point.m_hFile = platform::ftpOpenFile(point.m_hConnect, point.m_pszPath, platform::kGenericRead,
                                              platform::kFtpTransferTypeBinary, 0);
        if (!point.m_hFile) return failStep(point, slot);
    }
    closeAll(point);
}

} // namespace sondel
