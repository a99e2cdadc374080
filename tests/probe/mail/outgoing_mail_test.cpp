// outgoing_mail_test.cpp - mailbox formatting, the header block and the dot-stuffing of a mail.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "probe/mail/outgoing_mail.h"

using sondel::CMailAttachment;
using sondel::CMailbox;
using sondel::COutgoingMail;

namespace {

// The header with its Date value replaced by "<date>", after checking the value's form.
std::string headerWithoutDate(COutgoingMail& mail) {
    // Also checks the Date value's form: weekday, day, month, year, time with seconds up to 60 and
    // a zone.
    const std::string header = mail.BuildHeader();
    static const std::regex date("Date: [A-Z][a-z]{2}, [0-3][0-9] [A-Z][a-z]{2} [0-9]{4} "
                                 "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [A-Za-z0-9+-]+\r\n");
    EXPECT_TRUE(std::regex_search(header, date)) << header;
    return std::regex_replace(header, date, "Date: <date>\r\n");
}

// An empty name gives the bare address; a name gives "name <address>", even with an empty address.
TEST(Mailbox, FormatsNameAndAddressOrTheBareAddress) {
    EXPECT_EQ(CMailbox("", "a@example.org").FormatForHeader(), "a@example.org");
    EXPECT_EQ(CMailbox("Ann Admin", "a@example.org").FormatForHeader(), "Ann Admin <a@example.org>");
    EXPECT_EQ(CMailbox("Ann", "").FormatForHeader(), "Ann <>");
}

// AddRecipient returns the new recipient's index; the To line joins recipients with ',' and no
// space.
TEST(OutgoingMail, HeaderHasExactlyTheFiveLinesAndTheEmptyLine) {
    COutgoingMail mail;
    mail.m_From = CMailbox("pop3 vigrel administrator", "probe@example.org");
    EXPECT_EQ(mail.AddRecipient(CMailbox("", "one@example.org")), 0);
    EXPECT_EQ(mail.AddRecipient(CMailbox("Two", "two@example.org")), 1);
    mail.m_strSubject = "box1 error detect time: now";
    EXPECT_EQ(headerWithoutDate(mail), "From: pop3 vigrel administrator <probe@example.org>\r\n"
                                       "To: one@example.org,Two <two@example.org>\r\n"
                                       "Subject: box1 error detect time: now\r\n"
                                       "Date: <date>\r\n"
                                       "X-Mailer: CSMTPConnection v1.21\r\n"
                                       "\r\n");
    EXPECT_EQ(mail.GetRecipientCount(), 2);
    EXPECT_EQ(mail.GetRecipient(1).m_strAddress, "two@example.org");
}

// Reply-To appears only when its address is set, and the MIME lines only when there is an
// attachment; both follow X-Mailer.
TEST(OutgoingMail, ReplyToAndMimeLinesOnlyWhenSet) {
    COutgoingMail mail;
    mail.m_ReplyTo = CMailbox("Only a name", "");
    EXPECT_EQ(headerWithoutDate(mail), "From: \r\nTo: \r\nSubject: \r\nDate: <date>\r\n"
                                       "X-Mailer: CSMTPConnection v1.21\r\n\r\n");
    mail.m_ReplyTo = CMailbox("Desk", "desk@example.org");
    CMailAttachment part;
    mail.m_Attachments.push_back(&part);
    EXPECT_EQ(headerWithoutDate(mail), "From: \r\nTo: \r\nSubject: \r\nDate: <date>\r\n"
                                       "X-Mailer: CSMTPConnection v1.21\r\n"
                                       "Reply-To: Desk <desk@example.org>\r\n"
                                       "MIME-Version: 1.0\r\n"
                                       "Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n"
                                       "\r\n");
}

// A dot at the start of the text or right after '\n' gets a second dot, one per line start, e.g.
// "..." becomes "...."; a dot after a lone '\r' stays single.
TEST(OutgoingMail, SetTextDoublesEveryLineInitialDot) {
    const struct {
        const char* in;
        const char* stored;
    } cases[] = {
        {"no dots at line starts. a.b\r\n", "no dots at line starts. a.b\r\n"},
        {".first", "..first"},
        {"a\n.b", "a\n..b"},
        {"a\r\n.b\r\n", "a\r\n..b\r\n"},
        {"a\n...\nb", "a\n....\nb"},
        {"\n.\n.", "\n..\n.."},
        {"a\r.b", "a\r.b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        COutgoingMail mail;
        mail.SetText(c.in);
        EXPECT_EQ(mail.m_strText, c.stored) << c.in;
    }
}

} // namespace
