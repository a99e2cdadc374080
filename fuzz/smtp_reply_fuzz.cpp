// smtp_reply_fuzz.cpp - the SMTP client's reply wait against a loopback peer that sends fuzz bytes.
//
// Control byte (see loopback_peer.h for bits 0..3): bits 4..5 choose the client's run,
// 0 Connect, 1 and 3 ConnectWithLogin, each followed by the delivery of a small mail when the
// dialogue opened, 2 a row of raw reply waits into a small buffer whose size bits 6..7 choose.
// The SMTP classifier is also checked alone: fed the same bytes whole or in the peer's pieces,
// it must reach the same end.
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_require.h"
#include "fuzz/loopback_peer.h"
#include "probe/line_reader.h"
#include "probe/mail/mail_socket.h"
#include "probe/mail/outgoing_mail.h"
#include "probe/mail/smtp_connection.h"

namespace {

constexpr size_t kRawSizes[] = {1, 3, 6, 64};
constexpr int kRawWaits = 16;

// The classifier's verdict does not depend on where the pieces were cut.
void checkClassifier(const fuzzpeer::Script& script) {
    std::string whole;
    sondel::ReplyScan pieces;
    for (const std::string& p : script.pieces) {
        whole += p;
        if (!pieces.complete) {
            const size_t before = pieces.end;
            pieces = sondel::classifySmtpReply(pieces, p.data(), p.size());
            FUZZ_REQUIRE(pieces.end - before <= p.size());
        }
    }
    const sondel::ReplyScan once = sondel::classifySmtpReply(sondel::ReplyScan{}, whole.data(), whole.size());
    FUZZ_REQUIRE(once.complete == pieces.complete);
    FUZZ_REQUIRE(once.end == pieces.end);
    FUZZ_REQUIRE(once.code == pieces.code);
    if (once.complete) {
        FUZZ_REQUIRE(once.code >= 0 && once.code <= 999);
        FUZZ_REQUIRE(once.end >= 5 && whole.compare(once.end - 2, 2, "\r\n") == 0);
    }
}

void rawWaits(uint16_t port, size_t size) {
    sondel::CSMTPConnection c;
    if (!c.m_Socket.Create() || !c.m_Socket.Connect("127.0.0.1", port)) return;
    std::vector<char> buf(size, 'x');
    for (int i = 0; i < kRawWaits; ++i) {
        const bool ok = c.AwaitReply(buf.data(), buf.size(), "\r\n", 250);
        const int err = errno;
        FUZZ_REQUIRE(std::memchr(buf.data(), 0, buf.size()) != nullptr); // always terminated
        FUZZ_REQUIRE(c.GetLastReply().size() < size);
        if (ok) FUZZ_REQUIRE(c.m_nLastCode == 250);
        if (!ok && err != sondel::kMailErrWrongCode) break; // closed, timed out or failed
        (void)c.m_Socket.Send("NOOP\r\n", 6);
    }
}

// MAIL FROM, two RCPT TO, DATA and the content: each reply is read, whatever the peer says.
void deliver(sondel::CSMTPConnection& c) {
    sondel::COutgoingMail mail;
    mail.m_From = sondel::CMailbox("Probe", "probe@localhost");
    mail.AddRecipient(sondel::CMailbox("Ann", "ann@localhost"));
    mail.AddRecipient(sondel::CMailbox("", "bob@localhost"));
    mail.m_strSubject = "check";
    mail.SetText("The check failed.\r\n.\r\n");
    (void)c.Deliver(mail);
    FUZZ_REQUIRE(c.GetLastReply().size() < 1000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t control = data[0];
    fuzzpeer::Script script = fuzzpeer::makeScript(control, data + 1, size - 1);
    checkClassifier(script);

    fuzzpeer::LoopbackPeer& peer = fuzzpeer::peer();
    peer.start(std::move(script));
    const auto start = std::chrono::steady_clock::now();
    const int mode = (control >> 4) & 3;
    long timeoutMs = 0;
    if (mode == 2) {
        rawWaits(peer.port(), kRawSizes[control >> 6]);
        timeoutMs = sondel::CSMTPConnection().m_nTimeout;
    } else {
        sondel::CSMTPConnection c;
        timeoutMs = c.m_nTimeout;
        const int code = mode == 0 ? c.Connect("127.0.0.1", peer.port())
                                   : c.ConnectWithLogin("127.0.0.1", peer.port(), "ann", "pw");
        FUZZ_REQUIRE(code == sondel::kSmtpOpen ||
                     (code >= sondel::kSmtpGreeting && code <= (mode == 0 ? sondel::kSmtpHeloReply
                                                                          : sondel::kSmtpAuthPassword)));
        FUZZ_REQUIRE(c.GetLastReply().size() < 1000);
        if (code != sondel::kSmtpOpen) FUZZ_REQUIRE(!c.m_bConnected && c.m_Socket.Handle() < 0);
        if (code == sondel::kSmtpOpen) deliver(c);
    } // an open dialogue is closed with QUIT here
    fuzzpeer::checkNoTimeoutWaited(start, timeoutMs, "an SMTP reply wait");
    peer.finish();
    return 0;
}
