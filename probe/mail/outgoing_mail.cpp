// outgoing_mail.cpp - mailbox formatting, dot-stuffing and the header block.
#include "probe/mail/outgoing_mail.h"

#include <ctime>

#include "platform/local_time.h"

namespace sondel {

namespace {
constexpr const char* kMailer = "CSMTPConnection v1.21";
constexpr const char* kDateFormat = "%a, %d %b %Y %H:%M:%S %Z";
constexpr size_t kDateBytes = 128;
} // namespace

// For example, name "Probe" with address "a@x" gives "Probe <a@x>", and an empty name gives just
// "a@x".
std::string CMailbox::FormatForHeader() const {
    if (m_strName.empty()) return m_strAddress;
    return m_strName + " <" + m_strAddress + ">";
}

COutgoingMail::COutgoingMail() : m_strMailer(kMailer) {}

int COutgoingMail::AddRecipient(const CMailbox& mailbox) {
    m_Recipients.push_back(mailbox);
    // The index of the mailbox just appended: 0 for the first.
    return static_cast<int>(m_Recipients.size()) - 1;
}

CMailbox COutgoingMail::GetRecipient(int index) const {
    if (index < 0 || index >= GetRecipientCount()) return CMailbox();
    return m_Recipients[static_cast<size_t>(index)];
}

void COutgoingMail::SetText(const std::string& text) {
    m_strText.clear();
    m_strText.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A dot is doubled only at the text's start or right after an LF. For example, ".a\n.b"
        // becomes "..a\n..b", while "a.b" is unchanged.
        if (text[i] == '.' && (i == 0 || text[i - 1] == '\n')) m_strText += '.';
        m_strText += text[i];
    }
}

std::string COutgoingMail::BuildHeader() {
    char date[kDateBytes];
    // When the time cannot be formatted, the Date line is sent with an empty value.
    if (platform::formatNow(std::time(nullptr), kDateFormat, date, sizeof date) == 0) date[0] = '\0';

    std::string to;
    for (size_t i = 0; i < m_Recipients.size(); ++i) {
        // Recipients are joined by a bare comma with no space.
        if (i) to += ',';
        to += m_Recipients[i].FormatForHeader();
    }

    std::string header;
    header += "From: " + m_From.FormatForHeader() + "\r\n";
    header += "To: " + to + "\r\n";
    header += "Subject: " + m_strSubject + "\r\n";
    header += std::string("Date: ") + date + "\r\n";
    header += "X-Mailer: " + m_strMailer + "\r\n";
    // Reply-To is written only when its address is set; the MIME lines only when attachments
    // exist.
    if (!m_ReplyTo.m_strAddress.empty()) header += "Reply-To: " + m_ReplyTo.FormatForHeader() + "\r\n";
    if (!m_Attachments.empty())
        header += std::string("MIME-Version: 1.0\r\nContent-type: multipart/mixed; boundary=\"") + MIME_BOUNDARY +
                  "\"\r\n";
    // The empty line ends the header block; the body follows it.
    header += "\r\n";
    return header;
}

} // namespace sondel
