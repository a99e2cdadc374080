// alert_mail.cpp - the alert mail of every point class: port 25 of the point's mail server.
#include "probe/checks.h"
#include "probe/mail/outgoing_mail.h"
#include "probe/mail/smtp_connection.h"

namespace sondel {

namespace {
constexpr int kAlertMailPort = 25;
constexpr int32_t kAlertSent = 0;
constexpr int32_t kAlertNoDialogue = -1;
constexpr int32_t kAlertRefused = -2;
} // namespace

int32_t sendAlertMail(const PointCore& point, const char* senderName, const char* to, const char* subject,
                      const char* body) {
    CSMTPConnection connection;
    const char* server = point.m_strSmtpServer.c_str();
    const int code = point.m_nSmtpLogon
                         ? connection.ConnectWithLogin(server, kAlertMailPort, point.m_strMailAccount,
                                                       point.m_strMailPassword)
                         : connection.Connect(server, kAlertMailPort);
    if (code != kSmtpOpen) return kAlertNoDialogue;

    COutgoingMail mail;
    mail.m_From = CMailbox(senderName ? senderName : "", point.m_strSender);
    const std::string recipients = to ? to : "";
    mail.AddRecipient(CMailbox(recipients, recipients));
    mail.m_strSubject = subject ? subject : "";
    mail.SetText(body ? body : "");
    if (!connection.Deliver(mail)) return kAlertRefused; // the connection's end still sends QUIT
    connection.Disconnect();
    return kAlertSent;
}

} // namespace sondel
