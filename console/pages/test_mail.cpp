// test_mail.cpp - the test mail: the alert mail's dialogue, with each failing step told.
#include "console/pages/test_mail.h"

#include "console/store/config_record.h"
#include "probe/checks.h"
#include "probe/mail/outgoing_mail.h"
#include "probe/mail/smtp_connection.h"
#include "probe/module_row.h"

#include <QMetaType>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace pellimor {

namespace {

// The SMTP port used whenever no test port is set; deliver() falls back to it when g_portForTests
// holds 0.
constexpr int kMailPort = 25;
// Set by setTestMailPortForTests() and read by deliver() on the job's thread, so it is atomic. 0
// means port 25.
std::atomic<int> g_portForTests{0};
// Counts TestMailJob objects that have been constructed but not yet destroyed. The constructor
// increments it and the destructor decrements it; liveJobs() reads it.
std::atomic<int> g_liveJobs{0};

// Item kinds stand in the engine modules' order, so a kind indexes the module rows.
static_assert(sondel::kModuleRows.size() == static_cast<size_t>(kKindCount));
// deliver() uses s.kind directly as an index into kModuleRows, so each item kind must equal its
// module's number.
static_assert(int(sondel::Module::Web) == KIND_WEBSITE && int(sondel::Module::Ftp) == KIND_FTP &&
              int(sondel::Module::Pop3) == KIND_POP3 && int(sondel::Module::Smtp) == KIND_SMTP &&
              int(sondel::Module::Port) == KIND_PORT);

// Only the text is looked up. describeTestMailOutcome() indexes kStepTexts by the step's integer
// value, so the entries must stay in TestMailStep order.
struct StepText {
    TestMailStep step;
    const char* text;
};
// The first three texts stay empty because describeTestMailOutcome() returns its own sentence for
// those steps before indexing the table. When logon is on, "HELO" in the two HELO texts is
// replaced by "EHLO".
constexpr std::array<StepText, static_cast<size_t>(TestMailStep::Count)> kStepTexts{{
    {TestMailStep::Delivered, ""},
    {TestMailStep::NoRecipient, ""},
    {TestMailStep::NoServer, ""},
    {TestMailStep::Socket, "opening a socket"},
    {TestMailStep::Connect, "connecting to the smtp server"},
    {TestMailStep::Greeting, "the server's greeting"},
    {TestMailStep::HeloSend, "sending HELO"},
    {TestMailStep::HeloReply, "HELO"},
    {TestMailStep::AuthStart, "AUTH LOGIN"},
    {TestMailStep::AuthAccount, "the mail account of AUTH LOGIN"},
    {TestMailStep::AuthPassword, "the account password of AUTH LOGIN"},
    {TestMailStep::Delivery, "sending the mail (MAIL FROM, RCPT TO, DATA)"},
}};
static_assert(kStepTexts.size() == static_cast<size_t>(TestMailStep::Count));

// Any code not listed, including an unknown one, is reported as a failed connect.
TestMailStep stepOfConnectCode(int code) {
    switch (code) {
    case sondel::kSmtpNoSocket: return TestMailStep::Socket;
    case sondel::kSmtpNoConnect: return TestMailStep::Connect;
    case sondel::kSmtpGreeting: return TestMailStep::Greeting;
    case sondel::kSmtpHeloSend: return TestMailStep::HeloSend;
    case sondel::kSmtpHeloReply: return TestMailStep::HeloReply;
    case sondel::kSmtpAuthStart: return TestMailStep::AuthStart;
    case sondel::kSmtpAuthAccount: return TestMailStep::AuthAccount;
    case sondel::kSmtpAuthPassword: return TestMailStep::AuthPassword;
    default: return TestMailStep::Connect;
    }
}

// The lines are separated with CRLF, and the settings' texts are inserted as given.
std::string testMailBody(const TestMailSettings& s) {
    return "This is a test mail from Pellimor.\r\n\r\nItem: " + s.itemName + "\r\nMail server: " + s.server +
           "\r\nSender: " + s.sender + "\r\nRecipients: " + s.recipients +
           "\r\n\r\nAlert mails of this item go out the same way.\r\n";
}

// sendTestMail() has already checked that recipients is non-empty and the server text is given.
// out.recipients is set before connecting, so it holds the count even when a step fails. With
// s.logon the connection performs AUTH LOGIN; without it, a plain connect.
TestMailOutcome deliver(const TestMailSettings& s, const std::vector<std::string>& recipients) {
    TestMailOutcome out;
    out.recipients = recipients.size();
    const int port = g_portForTests.load() ? g_portForTests.load() : kMailPort;
    sondel::CSMTPConnection connection;
    const int code = s.logon ? connection.ConnectWithLogin(s.server.c_str(), port, s.account, s.password)
                             : connection.Connect(s.server.c_str(), port);
    // Any code other than kSmtpOpen stops here with the mapped step and the server's last reply.
    if (code != sondel::kSmtpOpen) {
        out.step = stepOfConnectCode(code);
        out.lastReply = connection.GetLastReply();
        return out;
    }
    sondel::COutgoingMail mail;
    // The From display name of the item's alert mails.
    const bool knownKind = s.kind >= 0 && size_t(s.kind) < sondel::kModuleRows.size();
    mail.m_From =
        sondel::CMailbox(knownKind ? sondel::kModuleRows[size_t(s.kind)].senderName : "Pellimor", s.sender);
    // Each address serves as both its own display name and its address.
    for (const std::string& address : recipients) mail.AddRecipient(sondel::CMailbox(address, address));
    mail.m_strSubject = "Pellimor test mail: " + s.itemName;
    mail.SetText(testMailBody(s));
    // Deliver() can succeed while the server refuses some addresses. Their number lands in
    // out.refused and is reported with the Delivered outcome.
    if (!connection.Deliver(mail, &out.refused)) { // the connection's end sends QUIT
        out.step = TestMailStep::Delivery;
        out.lastReply = connection.GetLastReply();
        return out;
    }
    connection.Disconnect();
    return out;
}

// The reply is decoded as Latin-1, trimmed, and CRLF is turned into LF. A reply longer than 400
// characters is cut to 400 and "..." is added, so 500 characters come out as 403.
QString replyText(const std::string& reply) {
    constexpr qsizetype kShown = 400;
    QString text = QString::fromLatin1(reply.data(), qsizetype(reply.size())).trimmed();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.size() > kShown ? text.left(kShown) + QLatin1String("...") : text;
}

} // namespace

void setTestMailPortForTests(int port) { g_portForTests.store(port); }

// Recipients are checked before the server, so settings with neither report NoRecipient. Any
// exception from splitting or delivering is reported as a failed Delivery with an empty last
// reply.
TestMailOutcome sendTestMail(const TestMailSettings& settings) {
    TestMailOutcome out;
    try {
        const std::vector<std::string> recipients = sondel::splitRecipients(settings.recipients.c_str());
        if (recipients.empty()) {
            out.step = TestMailStep::NoRecipient;
            return out;
        }
        if (settings.server.empty()) {
            out.step = TestMailStep::NoServer;
            return out;
        }
        return deliver(settings, recipients);
    } catch (...) {
        out.step = TestMailStep::Delivery;
        return out;
    }
}

// A delivered mail names the recipients text as typed. The refused note appears only when refused
// is non-zero, e.g. "The server refused 1 of the 3 addresses."
QString describeTestMailOutcome(const TestMailSettings& settings, const TestMailOutcome& outcome) {
    const QString server = QString::fromLatin1(settings.server.c_str());
    switch (outcome.step) {
    case TestMailStep::Delivered: {
        QString text = QStringLiteral("The test mail was delivered to %1 through %2.")
                           .arg(QString::fromLatin1(settings.recipients.c_str()), server);
        if (outcome.refused)
            text += QStringLiteral("\n\nThe server refused %1 of the %2 addresses.")
                        .arg(outcome.refused)
                        .arg(outcome.recipients);
        return text;
    }
    case TestMailStep::NoRecipient:
        return QStringLiteral("The test mail was not sent: \"Send Mail To\" holds no address.");
    case TestMailStep::NoServer:
        return QStringLiteral("The test mail was not sent: no smtp server is given.");
    default: break;
    }
    QString step = QString::fromLatin1(kStepTexts[static_cast<size_t>(outcome.step)].text);
    if (settings.logon) step.replace(QLatin1String("HELO"), QLatin1String("EHLO"));
    const QString reply = replyText(outcome.lastReply);
    // An empty reply, such as the one from run()'s fallback outcome, reads "The server sent no
    // reply."
    return QStringLiteral("The test mail was not delivered through %1: %2 failed.\n\n%3")
        .arg(server, step,
             reply.isEmpty() ? QStringLiteral("The server sent no reply.")
                             : QStringLiteral("The server's last reply: %1").arg(reply));
}

TestMailJob::TestMailJob(TestMailSettings settings) : m_settings(std::move(settings)) {
    // Registering the type lets a TestMailOutcome travel through queued signal connections.
    qRegisterMetaType<pellimor::TestMailOutcome>();
    ++g_liveJobs;
}

TestMailJob::~TestMailJob() { --g_liveJobs; }

int TestMailJob::liveJobs() { return g_liveJobs.load(); }

// The detached thread captures this and uses the object until deleteLater(). If std::thread cannot
// be created, the exception is caught and a Socket failure is emitted on the calling thread
// instead, followed by the same deleteLater().
void TestMailJob::run() {
    try {
        std::thread([this] {
            const TestMailOutcome outcome = sendTestMail(m_settings);
            emit finished(outcome);
            deleteLater();
        }).detach();
    } catch (...) { // no thread could be had
        TestMailOutcome outcome;
        outcome.step = TestMailStep::Socket;
        emit finished(outcome);
        deleteLater();
    }
}

} // namespace pellimor
