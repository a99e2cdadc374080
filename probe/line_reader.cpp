// line_reader.cpp - waits on the socket with poll, receives, and lets the classifier decide.
#include "probe/line_reader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include "platform/tick_clock.h"

namespace sondel {

namespace {
// Each reply loads this value once when it starts, so a new limit affects only replies that begin
// after the store.
std::atomic<uint32_t> g_replyTimeLimitMs{kReplyTimeLimitMs};
}

void setReplyTimeLimitForTest(uint32_t ms) { g_replyTimeLimitMs.store(ms ? ms : kReplyTimeLimitMs); }

// Every non-empty piece completes the reply and counts whole. For example, a 40-byte receive gives
// complete and end 40, so readReply keeps all 40 bytes. A zero length leaves complete false, but
// readReply returns Closed before it would pass one.
ReplyScan classifyPop3Reply(ReplyScan state, const char*, size_t length) {
    state.end += length;
    state.complete = length > 0;
    return state;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A line of headLen bytes (CRLF not counted) whose head is held in head: is it the last line?
bool isFinalLine(const ReplyScan& s) {
    // head holds only the first four bytes, and headLen holds the real length. So "250-ok" (a
    // continuation) and "25x" fail, while "250" alone or "250 ok" pass.
    if (s.headLen < 3 || !isDigit(s.head[0]) || !isDigit(s.head[1]) || !isDigit(s.head[2])) return false;
    return s.headLen == 3 || s.head[3] == ' ';
}

} // namespace

// Walks byte by byte and stops at the LF that ends the final line, so end counts nothing past the
// reply. Tracing "250-a\r\n250 ok\r\n": the first LF sees lineLen 5 and head "250-", which is not
// final. The second sees lineLen 6 and head "250 ", which is final, giving code 250 and end 15.
ReplyScan classifySmtpReply(ReplyScan state, const char* piece, size_t length) {
    for (size_t i = 0; i < length && !state.complete; ++i) {
        const char c = piece[i];
        ++state.end;
        if (c == '\n' && state.afterCr) {
            // The CR was stored and counted before afterCr was set, so headLen is at least 1 here
            // and the subtraction cannot wrap.
            const size_t lineLen = state.headLen - 1; // without the CR
            ReplyScan line = state;
            line.headLen = lineLen;
            if (isFinalLine(line)) {
                state.complete = true;
                state.code = (line.head[0] - '0') * 100 + (line.head[1] - '0') * 10 + (line.head[2] - '0');
            }
            // A bare LF with no CR before it does not end a line; it is stored as an ordinary
            // byte.
            state.headLen = 0;
            state.afterCr = false;
            continue;
        }
        // Only the first four bytes are stored, but headLen keeps counting so isFinalLine sees the
        // true line length.
        if (state.headLen < sizeof state.head) state.head[state.headLen] = c;
        ++state.headLen;
        // afterCr reflects only the last byte, so CR, another byte, then LF does not end the line.
        state.afterCr = c == '\r';
    }
    return state;
}

ReadResult readReply(int fd, uint32_t idleMs, char* buf, size_t cap, size_t& kept, ReplyClassifier classify,
                     ReplyScan& scan) {
    // Both outputs are reset first so that every failure path reports only what arrived in this
    // call.
    kept = 0;
    scan = ReplyScan{};
    if (fd < 0) {
        errno = EBADF;
        return ReadResult::Error;
    }
    char spill[512]; // receives the part of a reply that does not fit the caller's buffer
    // Unsigned subtraction of tick counts stays correct across a wrap of the counter.
    const uint32_t limitMs = g_replyTimeLimitMs.load();
    const uint32_t replyStart = platform::tickCount();
    uint32_t idleStart = replyStart;
    for (;;) {
        const uint32_t now = platform::tickCount();
        const uint32_t spent = now - idleStart;
        const uint32_t elapsed = now - replyStart;
        if (spent > idleMs || elapsed >= limitMs) return ReadResult::Timeout;
        pollfd p{fd, POLLIN, 0};
        // Waits for whichever deadline is nearer. For example, idleMs 10000, spent 2000 and
        // elapsed 55000 of 60000 give a wait of min(8000, 5000) = 5000 ms.
        const uint32_t waitMs = std::min(idleMs - spent, limitMs - elapsed);
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<uint32_t>(waitMs, INT32_MAX)));
        if (ready < 0) {
            // The loop recomputes both remainders, so a retry after an interrupt cannot stretch
            // either deadline.
            if (errno == EINTR) continue;
            return ReadResult::Error;
        }
        if (ready == 0) return ReadResult::Timeout;

        // Once buf is full, later receives go into spill; a receive into buf asks for at most cap
        // - kept bytes, so buf is never overrun.
        const bool intoBuf = kept < cap;
        char* dst = intoBuf ? buf + kept : spill;
        const size_t room = intoBuf ? cap - kept : sizeof spill;
        const ssize_t n = ::recv(fd, dst, room, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return ReadResult::Error;
        }
        if (n == 0) return ReadResult::Closed;
        idleStart = platform::tickCount();

        const size_t before = scan.end;
        scan = classify(scan, dst, static_cast<size_t>(n));
        // When the reply ends inside this receive, only the bytes up to its end are counted. For
        // example, 20 bytes received with the reply ending after 15 add 15 to kept.
        if (intoBuf) kept += scan.complete ? scan.end - before : static_cast<size_t>(n);
        if (scan.complete) return ReadResult::Ok;
    }
}

} // namespace sondel
