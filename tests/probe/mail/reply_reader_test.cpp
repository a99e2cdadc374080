// reply_reader_test.cpp - the reply classifiers: when a reply is complete and which code it has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe/line_reader.h"

namespace {

// Feeds the pieces to the SMTP classifier; the state after the last one.
sondel::ReplyScan scanSmtp(const std::vector<std::string>& pieces) {
    // A default ReplyScan is the start state; each call takes the previous state and the next
    // piece, so a line split across pieces is still recognised.
    sondel::ReplyScan s;
    for (const std::string& p : pieces) s = sondel::classifySmtpReply(s, p.data(), p.size());
    return s;
}

// end counts the bytes up to the final CRLF; for the three-piece case that is 7 ("hello\r\n") + 8
// ("2x0 no\r\n") + 9 ("220 yes\r\n") = 24. Lines without a three-digit code are skipped, a "-"
// after the code marks a continuation that leaves code at -1, a bare "\n" does not end a line, and
// bytes after the final line ("leftover") are not counted.
TEST(SmtpReplyClassifier, CompletesOnTheFinalLine) {
    const struct {
        std::vector<std::string> pieces;
        bool complete;
        int code;
        size_t end;
    } cases[] = {
        {{"220 ready\r\n"}, true, 220, 11},
        {{"22", "0 ready\r\n"}, true, 220, 11},
        {{"220 ready\r", "\n"}, true, 220, 11},
        {{"220\r\n"}, true, 220, 5},
        {{"250-a\r\n250-b\r\n"}, false, -1, 14},
        {{"250-a\r\n", "250 b\r\nleftover"}, true, 250, 14},
        {{"250-a\r\n554 b\r\n"}, true, 554, 14},
        {{"hello\r\n", "2x0 no\r\n", "220 yes\r\n"}, true, 220, 24},
        {{"220 no line end\n"}, false, -1, 16},
        {{"220-"}, false, -1, 4},
        {{"22\r\n"}, false, -1, 4},
        {{std::string(5000, 'x') + "\r\n221 bye\r\n"}, true, 221, 5011},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pieces.front());
        const sondel::ReplyScan s = scanSmtp(c.pieces);
        EXPECT_EQ(s.complete, c.complete);
        EXPECT_EQ(s.code, c.code);
        EXPECT_EQ(s.end, c.end);
    }
}

// POP3 replies are not parsed: any non-empty piece completes the reply, with end at the bytes
// received, while an empty piece does not.
TEST(Pop3ReplyClassifier, AnyReceivedPieceIsTheReply) {
    sondel::ReplyScan s;
    s = sondel::classifyPop3Reply(s, "-E", 2);
    EXPECT_TRUE(s.complete);
    EXPECT_EQ(s.end, 2u);
    EXPECT_FALSE(sondel::classifyPop3Reply(sondel::ReplyScan{}, "", 0).complete);
}

} // namespace
