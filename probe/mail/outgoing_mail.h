// outgoing_mail.h - one outgoing mail in memory and the header block it is sent with.
#ifndef SONDEL_OUTGOING_MAIL_H
#define SONDEL_OUTGOING_MAIL_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sondel {

// The boundary of a multipart mail.
constexpr const char* MIME_BOUNDARY = "#BOUNDARY#";

class CMailbox {
public:
    CMailbox() = default;
    CMailbox(const std::string& name, const std::string& address) : m_strName(name), m_strAddress(address) {}

    // "name <address>", or the bare address when the display name is empty.
    std::string FormatForHeader() const;

    std::string m_strName;
    std::string m_strAddress;
};

// One part of a multipart mail; its bytes are already encoded for the wire.
class CMailAttachment {
public:
    std::string m_strTitle;
    std::unique_ptr<char[]> m_pData;
    int32_t m_nLength = 0;
};

class COutgoingMail {
public:
    COutgoingMail();
    virtual ~COutgoingMail() = default;

    // Appends a copy; returns its index.
    int AddRecipient(const CMailbox& mailbox);
    int GetRecipientCount() const { return static_cast<int>(m_Recipients.size()); }
    // A copy of recipient index (an empty mailbox for an index out of range).
    CMailbox GetRecipient(int index) const;
    // Stores text with a second "." put before every "." that begins a line.
    void SetText(const std::string& text);
    // From, To, Subject, Date (local time now), X-Mailer, an optional Reply-To and MIME lines,
    // then the empty line.
    virtual std::string BuildHeader();

    CMailbox m_From;
    std::string m_strSubject;
    std::string m_strMailer;
    CMailbox m_ReplyTo;
    std::string m_strText;
    std::vector<CMailbox> m_Recipients;
    std::vector<CMailAttachment*> m_Attachments; // not owned
};

} // namespace sondel

#endif
