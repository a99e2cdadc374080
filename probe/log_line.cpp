// log_line.cpp - builds and appends the one log line of each check.
#include "probe/log_line.h"

#include <array>

#include "platform/log_file.h"
#include "probe/text_buffer.h"

namespace sondel {

namespace {

// Codes at or above this bound give "" without searching; codes below it with no named row also
// give "".
constexpr unsigned kResultTexts = 220;

struct ResultText {
    unsigned code;
    const char* text;
};
constexpr std::array<ResultText, 2> kNamedResults{{{0, "STATE OK"}, {25, "String not found"}}};

struct ActionPart {
    int kind;
    const char* text;
};
// FormatLogLine appends every row whose kind matches; the four kinds are distinct, so at most one
// part is added.
constexpr std::array<ActionPart, 4> kActionParts{{
    {LOG_MAIL_ERROR, " MAIL SEND ERROR;"},
    {LOG_MAIL_OK, " MAIL SEND OK;"},
    {LOG_EXEC_OK, " EXECUTE OK;"},
    {LOG_EXEC_ERROR, " EXECUTE ERROR;"},
}};

const char* orEmpty(const char* s) { return s ? s : ""; }

// Room the check and action parts may use: CR LF and the terminating zero always fit.
constexpr size_t kLineTextBytes = LOG_LINE_BYTES - 2;

} // namespace

const char* ResultTextTable(unsigned code) {
    if (code >= kResultTexts) return "";
    for (const ResultText& r : kNamedResults)
        if (r.code == code) return r.text;
    return "";
}

void formatTimeText(const platform::SystemTime& t, char out[TIME_TEXT_BYTES]) {
    platform::formatLocalTime(t, "%A, %B %d, %Y  %H:%M:%S", out, TIME_TEXT_BYTES);
}

// Without a scheme the result is "host; port". Otherwise the port is added only when it differs
// from the row's default. For example, host "srv", port 8080, default 80 and web path "/a.htm"
// give scheme + "srv:8080/a.htm". Only web paths lose a leading slash; other path kinds get "/"
// put before them as they are.
void appendTarget(TextBuffer& out, const ModuleRow& row, const PointView& v) {
    if (!row.scheme) {
        out.appendf("%s; %u", orEmpty(v.host), static_cast<unsigned>(v.port));
        return;
    }
    out.appendf("%s%s", row.scheme, orEmpty(v.host));
    if (v.port != row.defaultPort) out.appendf(":%u", static_cast<unsigned>(v.port));
    if (row.path == PathKind::None) return;
    const char* path = orEmpty(v.path);
    if (row.path == PathKind::Web && *path == '/') ++path;
    out.appendf("/%s", path);
}

int FormatLogLine(char* line, int kind, const ModuleRow& row, const PointView& v, uint32_t elapsedMs,
                  const platform::SystemTime& endTime) {
    // The capacity is two bytes short of the buffer so that the CR LF added by WriteLogLine still
    // fits.
    TextBuffer out(line, kLineTextBytes);
    if (kind == LOG_CHECK) {
        char timeText[TIME_TEXT_BYTES];
        formatTimeText(endTime, timeText);
        out.appendf("%s; ", orEmpty(v.name));
        appendTarget(out, row, v);
        // The check part reads "name; target; time; elapsed; code; text;", and the text is empty
        // for codes without a named row.
        out.appendf("; %s; %d; %u; %s;", timeText, static_cast<int>(elapsedMs), v.code, ResultTextTable(v.code));
        return 0;
    }
    // Any kind other than LOG_CHECK and the four action kinds appends nothing, and 0 is returned
    // all the same.
    for (const ActionPart& part : kActionParts)
        if (part.kind == kind) out.append(part.text);
    return 0;
}

int WriteLogLine(char* line, int fd, std::mutex& lock) {
    // With no log file the line is left untouched, without CR LF.
    if (fd < 0) return 0;
    TextBuffer out(line, LOG_LINE_BYTES);
    out.append("\r\n");
    // The lock covers only the write, so concurrent points' lines are formatted in parallel but
    // never interleave in the file.
    std::lock_guard<std::mutex> g(lock);
    platform::appendToLog(fd, out.c_str(), out.size());
    return 0;
}

} // namespace sondel
