// line_reader.h - the one reply reader of the POP3 and SMTP clients.
//
// readReply() receives from a blocking socket into the caller's buffer, waiting on the socket
// (poll) for at most the rest of the idle time before each receive, and hands every piece that
// arrived to the protocol's classifier, which says whether the reply is complete and its code.
// The classifier is pure: it takes its state from the last piece and returns the new one.
#ifndef SONDEL_LINE_READER_H
#define SONDEL_LINE_READER_H

#include <cstddef>
#include <cstdint>

namespace sondel {

enum class ReadResult {
    Ok,      // the classifier found the reply complete
    Timeout, // the idle time passed without a byte, or the reply time limit ran out
    Closed,  // the peer closed the connection before the reply was complete
    Error    // no socket, or poll or recv failed (errno tells why)
};

// What a classifier knows after the bytes seen so far of one reply.
struct ReplyScan {
    bool complete = false;
    int code = -1;          // the reply code, once the classifier has read one; -1 before
    size_t end = 0;         // bytes of the reply seen so far; once complete, its full length
    char head[4] = {};      // first bytes of the line being read (line-based classifiers)
    size_t headLen = 0;     // bytes of the current line seen (may exceed sizeof head)
    bool afterCr = false;   // the last byte seen was CR
};

// Looks at the next piece of a reply; returns the state after it. When the reply completes
// inside the piece, 'end' counts only the bytes up to its end.
using ReplyClassifier = ReplyScan (*)(ReplyScan state, const char* piece, size_t length);

// POP3: a reply is what one receive returns.
ReplyScan classifyPop3Reply(ReplyScan state, const char* piece, size_t length);

// SMTP: a reply ends with the CRLF of the line whose three digits are followed by a blank, or
// of a line that is just the three digits; its code is that line's.
ReplyScan classifySmtpReply(ReplyScan state, const char* piece, size_t length);

// The longest one reply may take in all, however the peer paces its bytes: a peer that
// trickles a byte now and then restarts the idle time with each one and would else hold the
// reader for as long as it likes.
constexpr uint32_t kReplyTimeLimitMs = 60000;

// Test seam: the limit of one reply in milliseconds; 0 restores kReplyTimeLimitMs.
void setReplyTimeLimitForTest(uint32_t ms);

// Reads one reply from fd into buf (capacity cap bytes; no terminating zero is written).
// The first cap bytes of the reply are kept, the rest is read and classified but dropped.
// idleMs bounds the silence before each receive; every received byte starts it anew. The
// whole reply is bounded by the reply time limit; both expiries give Timeout.
// kept: bytes stored in buf (also on failure: what arrived so far); scan: the final state.
ReadResult readReply(int fd, uint32_t idleMs, char* buf, size_t cap, size_t& kept, ReplyClassifier classify,
                     ReplyScan& scan);

} // namespace sondel

#endif
