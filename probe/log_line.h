// log_line.h - the item log line: result texts, time text, check part, action parts, append.
#ifndef SONDEL_LOG_LINE_H
#define SONDEL_LOG_LINE_H

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/local_time.h"
#include "probe/module_row.h"
#include "sondel/points.h"

namespace sondel {

constexpr size_t LOG_LINE_BYTES = 888;
constexpr size_t TIME_TEXT_BYTES = 128;

// Kinds of log part; any other value appends nothing.
enum LogPart : int { LOG_CHECK = 0, LOG_MAIL_ERROR = 5, LOG_MAIL_OK = 6, LOG_EXEC_OK = 8, LOG_EXEC_ERROR = 9 };

// The engine's text of a result code: "STATE OK" for 0, "String not found" for 25, else "".
const char* ResultTextTable(unsigned code);

// The time text of a check's end: "%A, %B %d, %Y  %H:%M:%S" in English, as the clock showed
// it. Writes at most TIME_TEXT_BYTES - 1 characters; empty when t cannot be converted.
void formatTimeText(const platform::SystemTime& t, char out[TIME_TEXT_BYTES]);

// The target of a point as its log line and URL-form alert body show it: "host; port" for
// the TCP-port module, else "SCHEME://host[:port][/path]". Appended to out.
struct PointView {
    const char* name;
    const char* host;
    uint16_t port;
    const char* path; // FTP path or web object path; NULL when the module has none
    const char* user; // the check's user; NULL when the module has none
    unsigned code;
};
class TextBuffer;
void appendTarget(TextBuffer& out, const ModuleRow& row, const PointView& v);

// Appends the part of the given kind to the line (a LOG_LINE_BYTES buffer holding a text).
// elapsedMs and endTime are used by LOG_CHECK only. Returns 0.
int FormatLogLine(char* line, int kind, const ModuleRow& row, const PointView& v, uint32_t elapsedMs,
                  const platform::SystemTime& endTime);

// Appends CR LF to the line and writes it whole at the end of the log file fd under lock.
// Writes nothing when fd is invalid; a failed write loses the line silently. Returns 0.
int WriteLogLine(char* line, int fd, std::mutex& lock);

} // namespace sondel

#endif
