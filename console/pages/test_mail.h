// test_mail.h - a test mail with an item's alert-mail settings, sent by the engine's SMTP client.
#ifndef PELLIMOR_PAGES_TEST_MAIL_H
#define PELLIMOR_PAGES_TEST_MAIL_H

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pellimor {

// The settings as the record's bytes hold them.
struct TestMailSettings {
    int32_t kind = 0;           // the item kind: it names the sender as the item's alerts do
    std::string itemName;
    std::string server;         // host name or dotted address; port 25
    std::string sender;
    std::string recipients;     // addresses separated by ';'
    bool logon = false;         // EHLO and AUTH LOGIN with account and password
    std::string account;
    std::string password;
};

// Where a test mail stopped; Delivered when the server took it.
enum class TestMailStep {
    Delivered,
    NoRecipient,  // the recipients text holds no address
    NoServer,     // the server text is empty
    Socket,
    Connect,
    Greeting,
    HeloSend,
    HeloReply,
    AuthStart,
    AuthAccount,
    AuthPassword,
    Delivery,     // MAIL FROM, RCPT TO, DATA or the end of the data
    Count
};

struct TestMailOutcome {
    TestMailStep step = TestMailStep::Delivered;
    std::string lastReply;  // the server's last reply when a step failed, as received
    size_t recipients = 0;  // addresses the mail was sent to
    size_t refused = 0;     // of them, refused by the server while it took the mail for others
};

// The SMTP port of test mails: 25, as alert mails use (tests: another port; 0 restores 25).
void setTestMailPortForTests(int port);

// Sends the test mail on the calling thread, blocking until the dialogue ends. Throws nothing.
TestMailOutcome sendTestMail(const TestMailSettings& settings);

// The message-box text of an outcome.
QString describeTestMailOutcome(const TestMailSettings& settings, const TestMailOutcome& outcome);

// One test mail on a thread of its own. Connect to finished, then run(): finished is emitted
// from that thread and so reaches receivers on the user-interface thread queued; the job then
// deletes itself. A receiver destroyed meanwhile gets nothing. Create it with new, on the
// user-interface thread; after run() only the job's thread touches it.
class TestMailJob : public QObject {
    Q_OBJECT
public:
    explicit TestMailJob(TestMailSettings settings);
    ~TestMailJob() override;
    void run();

    // Jobs that have not been deleted yet.
    static int liveJobs();

signals:
    void finished(const pellimor::TestMailOutcome& outcome);

private:
    TestMailSettings m_settings;
};

} // namespace pellimor

#endif
