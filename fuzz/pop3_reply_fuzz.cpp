// pop3_reply_fuzz.cpp - the POP3 log-in and log-out against a loopback peer that sends fuzz bytes.
//
// Control byte (see loopback_peer.h for bits 0..3): bit 4 clear runs the module's check on a
// point, set runs a session's Login and Quit and checks what the session holds after each.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_require.h"
#include "fuzz/loopback_peer.h"
#include "probe/checks.h"
#include "probe/point_args.h"
#include "probe/pop3/pop3_session.h"
#include "sondel/points.h"

namespace {

// Bits 0..3 of the same control byte shape the peer's script, so this bit chooses the mode on its
// own.
constexpr uint8_t kSessionBit = 16;

// Every text that m_strError can hold.
constexpr std::array<const char*, 7> kErrorTexts = {
    "OK", "Unable to create the socket.", "Socket Error", "Server didn't connect", "Bad user name",
    "Invalid username/password combination", "Error while QUITting",
};

// Needs an exact match with one of the seven texts.
bool knownError(const std::string& text) {
    for (const char* t : kErrorTexts)
        if (text == t) return true;
    return false;
}

void runCheck(uint16_t port) {
    sondel::PointArgs a;
    a.name = "fuzz";
    a.host = "127.0.0.1";
    a.port = port;
    a.defaultPort = 110;
    a.checkSeconds = 60;
    a.user = "ann";
    a.password = "pw";
    a.logFile = "/dev/null";
    CPop3Point point(a);
    // errno is cleared so that any errno printed afterwards comes from this run.
    errno = 0;
    sondel::CheckPop3(point);
    const int result = point.m_nResult;
    // Only 0 or 64..66 pass. For 61..63, errno is printed before the require aborts, to show why
    // the check failed.
    if (result >= 61 && result <= 63)
        std::fprintf(stderr, "check gave %d before any reply was read (%s)\n", result, std::strerror(errno));
    FUZZ_REQUIRE(result == 0 || (result >= 64 && result <= 66));
}

void runSession(uint16_t port) {
    sondel::CPop3Session s("127.0.0.1", port, "ann", "pw");
    errno = 0;
    const int code = s.Login();
    // Codes in this range are logged with errno before the require below rejects them.
    if (code >= sondel::kPop3NoSocket && code <= sondel::kPop3NoConnect)
        std::fprintf(stderr, "Login gave %d before any reply was read (%s)\n", code, std::strerror(errno));
    FUZZ_REQUIRE(code == sondel::kPop3LoggedIn ||
                 (code >= sondel::kPop3GreetingFailed && code <= sondel::kPop3PassFailed));
    // The kept reply may not be longer than the fixed reply buffer.
    FUZZ_REQUIRE(s.m_strReply.size() <= sizeof s.m_szReplyBuf);
    FUZZ_REQUIRE(knownError(s.m_strError));
    FUZZ_REQUIRE(s.m_bLoggedIn == (code == sondel::kPop3LoggedIn));
    // A failed login must leave the socket closed.
    if (code != sondel::kPop3LoggedIn) FUZZ_REQUIRE(s.m_hSocket < 0);
    // Quit runs even after a failed login; either way it must leave the session closed and logged
    // out.
    const int quit = s.Quit();
    FUZZ_REQUIRE(quit == 0 || quit == 1);
    FUZZ_REQUIRE(s.m_hSocket < 0 && !s.m_bLoggedIn);
    FUZZ_REQUIRE(knownError(s.m_strError));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An input with no bytes has no control byte, so it is skipped.
    if (size == 0) return 0;
    const uint8_t control = data[0];
    fuzzpeer::LoopbackPeer& peer = fuzzpeer::peer();
    // The peer thread starts before the client connects and plays the script to the first client
    // that connects.
    peer.start(fuzzpeer::makeScript(control, data + 1, size - 1));
    const auto start = std::chrono::steady_clock::now();
    if (control & kSessionBit)
        runSession(peer.port());
    else
        runCheck(peer.port());
    // The time counted covers the whole run. A run that lasts kPop3ReplyTimeoutMs or longer
    // aborts, because the peer closed after its last piece.
    fuzzpeer::checkNoTimeoutWaited(start, sondel::kPop3ReplyTimeoutMs, "a POP3 reply wait");
    // Waits for the peer to close its connection before the next input runs.
    peer.finish();
    return 0;
}
