// alert_text.cpp - alert mail texts: a server form (TCP port, POP3, SMTP) and a URL form (FTP, web).
#include "probe/alert_text.h"

#include "probe/text_buffer.h"

namespace sondel {

void formatAlertSubject(char out[ALERT_SUBJECT_BYTES], const char* name, const platform::SystemTime& endTime) {
    char timeText[TIME_TEXT_BYTES];
    formatTimeText(endTime, timeText);
    TextBuffer buf(out, ALERT_SUBJECT_BYTES);
    buf.clear();
    // A null name prints as empty text; the buffer cuts whatever does not fit.
    buf.appendf("%s error detect time: %s", name ? name : "", timeText);
}

void formatAlertBody(char out[ALERT_BODY_BYTES], const ModuleRow& row, const PointView& v) {
    TextBuffer buf(out, ALERT_BODY_BYTES);
    buf.clear();
    const char* name = v.name ? v.name : "";
    const char* text = ResultTextTable(v.code);
    // Rows with no alertQuery text get the URL form, where appendTarget writes the checked
    // address. The rest get the server form with host and port.
    if (!row.alertQuery) {
        buf.appendf(" Query %s\r\n url is : ", name);
        appendTarget(buf, row, v);
        buf.appendf("\r\n error code is : %u\r\n error message is : %s", v.code, text);
        return;
    }
    buf.appendf("%s%s \r\nserver is : %s, port is %u\r\n", row.alertQuery, name, v.host ? v.host : "",
                static_cast<unsigned>(v.port));
    // The user line is added only when the row asks for it and the point has a non-empty user.
    if (row.alertUserLine && v.user && *v.user)
        buf.appendf("user is %s\r\n error code is : %u\r\n error message is : %s", v.user, v.code, text);
    else
        buf.appendf("error code is : %u\r\n error message is : %s", v.code, text);
}

} // namespace sondel
