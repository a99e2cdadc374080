// text_buffer.h - appending formatted text to a fixed buffer that is never overrun.
#ifndef SONDEL_TEXT_BUFFER_H
#define SONDEL_TEXT_BUFFER_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace sondel {

// A view of a zero-terminated text in a buffer of cap bytes. Appends go after the text
// already there and are cut at the bound; the text always stays zero-terminated.
class TextBuffer {
public:
    TextBuffer(char* buf, size_t cap) : m_buf(buf), m_cap(cap), m_len(cap ? ::strnlen(buf, cap - 1) : 0) {
        if (cap) m_buf[m_len] = '\0';
    }

    void clear() {
        m_len = 0;
        if (m_cap) m_buf[0] = '\0';
    }

    __attribute__((format(printf, 2, 3))) void appendf(const char* format, ...) {
        if (m_len + 1 >= m_cap) return;
        va_list ap;
        va_start(ap, format);
        int n = std::vsnprintf(m_buf + m_len, m_cap - m_len, format, ap);
        va_end(ap);
        if (n < 0) {
            m_buf[m_len] = '\0';
            return;
        }
        m_len += static_cast<size_t>(n) < m_cap - m_len ? static_cast<size_t>(n) : m_cap - m_len - 1;
    }

    void append(const char* text) { appendf("%s", text ? text : ""); }

    size_t size() const { return m_len; }
    const char* c_str() const { return m_buf; }

private:
    char* m_buf;
    size_t m_cap;
    size_t m_len;
};

} // namespace sondel

#endif
