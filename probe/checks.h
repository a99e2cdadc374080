// checks.h - the five protocol checks and the alert mail, as the module frame calls them.
//
// Every check runs on the point's worker thread between NOTIFY_BEGIN and NOTIFY_END, after
// the worker set m_nResult to 0; it reports only through m_nResult (0 passed, else a
// CheckResult code), opens and closes its own sockets or internet handles on every path,
// and throws nothing.
#ifndef SONDEL_CHECKS_H
#define SONDEL_CHECKS_H

#include <initializer_list>

#include "sondel/points.h"

namespace sondel {

void CheckPort(CAllPoint& point);
void CheckFtp(CFtpPoint& point, int32_t slot);   // posts an early NOTIFY_END on failure
void CheckHttp(CWebPoint& point, int32_t slot);  // likewise on its first three failures
void CheckPop3(CPop3Point& point);
int CheckSmtp(CSmtpPoint& point);

// The early end notification of the FTP and web checks: posts the module's message with
// NOTIFY_END and slot, unless the point's worker has been given up.
void NotifyEndFtp(CFtpPoint& point, int32_t slot);
void NotifyEndWeb(CWebPoint& point, int32_t slot);

// Sends one alert mail from point's mail settings (server, port 25, sender, login) with the
// From display name senderName. 0 accepted, -1 no dialogue, -2 refused or failed.
int32_t sendAlertMail(const PointCore& point, const char* senderName, const char* to, const char* subject,
                      const char* body);

// Maps an internet-layer (WinINet) error number to a CheckResult; unknown numbers give 1.
uint8_t MapInternetError(uint32_t error);

// User-agent text of every internet session that the engine opens.
constexpr const char* kInetAgent = "Halvenor";

// Closes each open handle, in the order given, and sets it to none.
void closeInetHandles(std::initializer_list<platform::InetHandle**> handles);

} // namespace sondel

#endif
