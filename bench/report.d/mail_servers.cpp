// mail_servers.cpp - holds dovecot (POP3) and two aiosmtpd servers (without and with AUTH LOGIN) for bench/report.
//
// Usage: report_mail_servers PORTS_FILE. Needs root (dovecot). Writes key=value lines (pop3,
// smtp, smtp_auth and the accounts) to PORTS_FILE and stops the servers on SIGTERM or when
// its parent ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures/dovecot_server.h"
#include "fixtures/smtpd_server.h"
#include "server_hold.h"

namespace {

constexpr const char* kPopUser = "alice";
constexpr const char* kPopPassword = "s3cret";
constexpr const char* kSmtpUser = "mailer";
constexpr const char* kSmtpPassword = "s3cret";

} // namespace

int main(int argc, char** argv) {
    report::bindToParent();
    if (argc < 2) {
        std::fprintf(stderr, "usage: report_mail_servers PORTS_FILE\n");
        return 2;
    }
    setenv("PELLIMOR_SOURCE_DIR", PELLIMOR_SOURCE_DIR, 0);
    testsupport::DovecotServer dovecot;
    testsupport::SmtpdServer smtpd;
    testsupport::SmtpdServer smtpdAuth;
    if (!dovecot.start(kPopUser, kPopPassword)) {
        std::fprintf(stderr, "dovecot did not start (run as root):\n%s\n", dovecot.log().c_str());
        return 1;
    }
    if (!smtpd.start("127.0.0.1", 0) || !smtpdAuth.start("127.0.0.1", 0, kSmtpUser, kSmtpPassword)) {
        std::fprintf(stderr, "aiosmtpd did not start\n");
        return 1;
    }
    std::string ports = "pop3=" + std::to_string(dovecot.port()) + "\nsmtp=" + std::to_string(smtpd.port()) +
                        "\nsmtp_auth=" + std::to_string(smtpdAuth.port()) + "\npop3_user=" + kPopUser +
                        "\npop3_password=" + kPopPassword + "\nsmtp_user=" + kSmtpUser +
                        "\nsmtp_password=" + kSmtpPassword + "\n";
    if (!report::writeAtomically(argv[1], ports)) return 1;
    report::waitForStop();
    return 0;
}
