// checks.h - the five protocol checks and the alert mail, as the module frame calls them.
//
// Every check runs on the point's worker thread between NOTIFY_BEGIN and NOTIFY_END, after
// the worker set m_nResult to 0; it reports only through m_nResult (0 passed, else a
// CheckResult code), opens and closes its own sockets or internet handles on every path,
// and throws nothing.
#ifndef SONDEL_CHECKS_H
#define SONDEL_CHECKS_H

#include <initializer_list>
#include <string>
#include <vector>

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
// From display name senderName to every address of the recipients text to (splitRecipients):
// one RCPT TO each, all of them in the To line. 0 the server took the mail for every address;
// -1 no dialogue; -2 the mail was refused or failed, or it went out with some address refused,
// or the text holds no address (no server is asked then). Throws nothing.
int32_t sendAlertMail(const PointCore& point, const char* senderName, const char* to, const char* subject,
                      const char* body);

// The addresses of a recipients text: the pieces between ';', blanks around each dropped, empty
// pieces skipped. Throws std::bad_alloc.
std::vector<std::string> splitRecipients(const char* text);

// Maps an internet-layer (WinINet) error number to a CheckResult; unknown numbers give 1.
uint8_t MapInternetError(uint32_t error);

// User-agent text of every internet session that the engine opens.
constexpr const char* kInetAgent = "Halvenor";

// Closes each open handle, in the order given, and sets it to none.
void closeInetHandles(std::initializer_list<platform::InetHandle**> handles);

// Releases what a check that ended by an exception left open: the internet handles of FTP and
// web points, nothing of the others (their checks hold only locals).
inline void releaseCheck(PointCore&) {}
void releaseCheck(CFtpPoint& point);
void releaseCheck(CWebPoint& point);

} // namespace sondel

#endif
