// alert_mail.cpp - the alert mail of every point class: port 25 of the point's mail server.
#include "probe/checks.h"

#include <string>
#include <vector>

#include "probe/mail/outgoing_mail.h"
#include "probe/mail/smtp_connection.h"

namespace sondel {

namespace {
constexpr int kAlertMailPort = 25;
// Results: 0 sent, -1 when no SMTP dialogue was opened, -2 when the dialogue opened but delivery
// was refused or failed.
constexpr int32_t kAlertSent = 0;
constexpr int32_t kAlertNoDialogue = -1;
constexpr int32_t kAlertRefused = -2;
constexpr char kRecipientSeparator = ';';

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

// Splits on ';', trims spaces and tabs, and drops empty entries. For example, " a@x ; ;b@y;" gives
// "a@x" and "b@y". After the last separator, start equals the size, yielding one empty segment,
// then start = size + 1 ends the loop. NULL gives an empty list.
std::vector<std::string> splitRecipients(const char* text) {
    std::vector<std::string> out;
    const std::string all = text ? text : "";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(kRecipientSeparator, start);
        if (end == std::string::npos) end = all.size();
        size_t b = start, e = end;
        while (b < e && isBlank(all[b])) ++b;
        while (e > b && isBlank(all[e - 1])) --e;
        if (e > b) out.emplace_back(all, b, e - b);
        start = end + 1;
    }
    return out;
}

int32_t sendAlertMail(const PointCore& point, const char* senderName, const char* to, const char* subject,
                      const char* body) {
    bool open = false;
    try {
        const std::vector<std::string> recipients = splitRecipients(to);
        if (recipients.empty()) return kAlertRefused; // nothing to send to; no server is asked
        CSMTPConnection connection;
        const char* server = point.m_strSmtpServer.c_str();
        // Logs in with the point's mail account only when m_nSmtpLogon is non-zero; either way,
        // the connection counts only when it reports kSmtpOpen.
        const int code = point.m_nSmtpLogon
                             ? connection.ConnectWithLogin(server, kAlertMailPort, point.m_strMailAccount,
                                                           point.m_strMailPassword)
                             : connection.Connect(server, kAlertMailPort);
        if (code != kSmtpOpen) return kAlertNoDialogue;
        // From here on, an exception means the dialogue was open, so the catch reports refusal
        // rather than no dialogue.
        open = true;

        COutgoingMail mail;
        mail.m_From = CMailbox(senderName ? senderName : "", point.m_strSender);
        // Each recipient's display name is its own address.
        for (const std::string& address : recipients) mail.AddRecipient(CMailbox(address, address));
        mail.m_strSubject = subject ? subject : "";
        mail.SetText(body ? body : "");
        size_t refused = 0;
        if (!connection.Deliver(mail, &refused)) return kAlertRefused; // the connection's end still sends QUIT
        connection.Disconnect();
        // A delivery that some recipients refused counts as refused as a whole.
        return refused == 0 ? kAlertSent : kAlertRefused;
    } catch (...) {
        return open ? kAlertRefused : kAlertNoDialogue;
    }
}

} // namespace sondel
