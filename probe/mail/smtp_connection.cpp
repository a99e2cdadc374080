// smtp_connection.cpp - the SMTP client: every reply is read whole by the shared reader.
#include "probe/mail/smtp_connection.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "probe/line_reader.h"
#include "probe/mail/outgoing_mail.h"
#include "probe/mail/text_coder.h"

namespace sondel {

namespace {
// The reply buffer holds 1000 bytes, one of them for the terminating zero, so at most 999 bytes of
// a reply are kept.
constexpr size_t kReplyBytes = 1000;
constexpr size_t kLoginBytes = 1000;
constexpr size_t kHostNameBytes = 100;
constexpr const char* kCrLf = "\r\n";
} // namespace

// QUIT is attempted only while the flag is set; the socket is closed either way.
CSMTPConnection::~CSMTPConnection() {
    if (m_bConnected) Disconnect();
    m_Socket.Close();
}

std::string CSMTPConnection::localHostName() const {
    // The buffer is zero-filled and gethostname may write one byte less than its size, so the last
    // byte stays zero and the string ends even when the name is cut.
    char name[kHostNameBytes] = {};
    (void)::gethostname(name, sizeof name - 1);
    return name;
}

// Ends a failed conversation. The reply, code and errno of the step that failed stay, whatever
// the server answers to QUIT, so that the caller can tell what went wrong.
int CSMTPConnection::fail(int code) {
    // Disconnect runs its own QUIT exchange, which can overwrite the code, the stored reply and
    // errno, so all three are saved first and put back afterwards.
    const std::string reply = m_strLastReply;
    const int lastCode = m_nLastCode;
    const int err = errno;
    Disconnect();
    m_strLastReply = reply;
    m_nLastCode = lastCode;
    errno = err;
    return code;
}

bool CSMTPConnection::AwaitReply(char* buffer, size_t size, const char* terminator, int expected) {
    if (!buffer || size == 0) return false;
    size_t kept = 0;
    ReplyScan scan;
    // Passing size - 1 keeps one byte free for the zero written at buffer[kept]. classifySmtpReply
    // fills scan, whose code is read once the reply is complete.
    const ReadResult r = readReply(m_Socket.Handle(), static_cast<uint32_t>(m_nTimeout), buffer, size - 1, kept,
                                   classifySmtpReply, scan);
    buffer[kept] = '\0';
    // An incomplete reply is stored exactly as far as it arrived. A read error keeps the system
    // errno; any other outcome becomes kMailErrTimedOut.
    if (r != ReadResult::Ok) {
        const int err = errno;
        m_strLastReply.assign(buffer, kept);
        errno = r == ReadResult::Error ? err : kMailErrTimedOut;
        return false;
    }
    m_nLastCode = scan.code;
    // On success m_strLastReply is left unchanged.
    if (m_nLastCode == expected) return true;
    const size_t cut = std::strlen(terminator);
    // Only one trailing terminator is dropped, so "550 no such user\r\n" is stored as "550 no such
    // user". kMailErrWrongCode lets Deliver tell a refusal from a reply that never came.
    const bool endsWithTerminator = kept >= cut && std::memcmp(buffer + kept - cut, terminator, cut) == 0;
    m_strLastReply.assign(buffer, endsWithTerminator ? kept - cut : kept);
    errno = kMailErrWrongCode;
    return false;
}

bool CSMTPConnection::ExpectReply(int expected) {
    char reply[kReplyBytes];
    return AwaitReply(reply, sizeof reply, kCrLf, expected);
}

int CSMTPConnection::open(const char* host, int port) {
    if (!m_Socket.Create()) return kSmtpNoSocket;
    if (!m_Socket.Connect(host, port)) return kSmtpNoConnect;
    // The flag is set before the greeting is read, so a failed greeting still sends QUIT through
    // fail.
    m_bConnected = 1;
    if (!ExpectReply(220)) return fail(kSmtpGreeting);
    return kSmtpOpen;
}

int CSMTPConnection::Connect(const char* host, int port) {
    // open returns kSmtpOpen, which is 0, on success, so only a failure code leaves here.
    if (const int code = open(host, port)) return code;
    if (!sendText("HELO " + localHostName() + kCrLf)) return fail(kSmtpHeloSend);
    if (!ExpectReply(250)) return fail(kSmtpHeloReply);
    return kSmtpOpen;
}

int CSMTPConnection::ConnectWithLogin(const char* host, int port, const std::string& account,
                                      const std::string& password) {
    if (const int code = open(host, port)) return code;
    if (!sendText("EHLO " + localHostName() + kCrLf)) return fail(kSmtpHeloSend);
    char login[kLoginBytes];
    // The multi-line EHLO reply is read to its end here, so its lines cannot be taken for the 334
    // that follows.
    if (!AwaitReply(login, sizeof login, kCrLf, 250)) return fail(kSmtpHeloReply);

    // A server without AUTH LOGIN refuses it, and the code says so. The sends are not
    // tested: a send that failed shows as a missing reply.
    (void)sendText("AUTH LOGIN\r\n");
    if (!ExpectReply(334)) return fail(kSmtpAuthStart);
    // A null result from the coder becomes an empty line.
    const CTextCoder user(static_cast<int>(CoderDirection::Encode), static_cast<int>(CoderKind::Base64),
                          account.c_str());
    (void)sendText(std::string(user.GetResult() ? user.GetResult() : "") + kCrLf);
    if (!ExpectReply(334)) return fail(kSmtpAuthAccount);
    const CTextCoder pass(static_cast<int>(CoderDirection::Encode), static_cast<int>(CoderKind::Base64),
                          password.c_str());
    (void)sendText(std::string(pass.GetResult() ? pass.GetResult() : "") + kCrLf);
    if (!ExpectReply(235)) return fail(kSmtpAuthPassword);
    return kSmtpOpen;
}

bool CSMTPConnection::Disconnect() {
    bool ok = false;
    if (m_bConnected) {
        (void)sendText("QUIT\r\n");
        ok = ExpectReply(221);
        if (!ok) errno = kMailErrInvalid;
        // The flag is cleared even when QUIT got no 221, so the destructor does not try again.
        m_bConnected = 0;
    }
    m_Socket.Close();
    return ok;
}

bool CSMTPConnection::Deliver(COutgoingMail& message, size_t* refused) {
    // Each step is a send and, where the server answers, the reply it must give.
    auto step = [this](const std::string& text, int expected) {
        if (!sendText(text)) return false;
        if (expected && !ExpectReply(expected)) {
            errno = kMailErrInvalid;
            return false;
        }
        return true;
    };
    if (!step("MAIL FROM:<" + message.m_From.m_strAddress + ">\r\n", 250)) return false;
    size_t accepted = 0, skipped = 0;
    for (const CMailbox& to : message.m_Recipients) {
        if (!sendText("RCPT TO:<" + to.m_strAddress + ">\r\n")) return false;
        if (ExpectReply(250)) {
            ++accepted;
            continue;
        }
        // Without a count any refusal ends the mail; a reply that never came always does.
        if (!refused || errno != kMailErrWrongCode) {
            errno = kMailErrInvalid;
            return false;
        }
        ++skipped;
    }
    if (refused) *refused = skipped;
    // With refused given and every recipient refused, say 2 of 2, *refused is 2 and the mail ends
    // here before DATA.
    if (accepted == 0) {
        errno = kMailErrInvalid;
        return false;
    }
    if (!step("DATA\r\n", 354)) return false;
    if (!step(message.BuildHeader(), 0)) return false;
    const bool multipart = !message.m_Attachments.empty();
    // The text gets its own part header only when attachments follow.
    if (multipart && !step(std::string("\r\n--") + MIME_BOUNDARY +
                               "\r\nContent-Type: text/plain; charset=us-ascii\r\n"
                               "Content-Transfer-Encoding: quoted-printable\r\n\r\n",
                           0))
        return false;
    if (!step(message.m_strText, 0)) return false;
    for (const CMailAttachment* part : message.m_Attachments) {
        if (!part) continue;
        const std::string head = std::string("\r\n\r\n--") + MIME_BOUNDARY +
                                 "\r\nContent-Type: application/octet-stream; name=" + part->m_strTitle +
                                 "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
                                 "filename=" +
                                 part->m_strTitle + "\r\n\r\n";
        if (!step(head, 0)) return false;
        // A null buffer or a length of 0 or less sends no data. The bytes go out as stored, with
        // no encoding here, under the base64 header.
        const size_t length = part->m_pData && part->m_nLength > 0 ? static_cast<size_t>(part->m_nLength) : 0;
        if (length && !m_Socket.Send(part->m_pData.get(), length)) return false;
    }
    // The boundary followed by "--" closes the multipart body.
    if (multipart && !step(std::string("\r\n--") + MIME_BOUNDARY + "--", 0)) return false;
    // A line holding only a dot ends DATA, and 250 means the server took the mail.
    return step("\r\n.\r\n", 250);
}

} // namespace sondel
