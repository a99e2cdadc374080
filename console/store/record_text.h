// record_text.h - the text fields of an item record: their table, and Latin-1 conversion to and from Qt.
#ifndef PELLIMOR_RECORD_TEXT_H
#define PELLIMOR_RECORD_TEXT_H

#include <QString>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "console/store/config_record.h"

namespace pellimor {

// Every zero-terminated text field of VigrelRecord, in record order.
enum class TextField {
    Name,
    Host,
    User,
    Password,
    FindText,
    SmtpServer,
    MailTo,
    Sender,
    MailAccount,
    MailPassword,
    RunTarget,
    LogFile,
    Count
};

struct TextFieldSpec {
    size_t offset; // from the start of the record
    size_t width;  // bytes, terminator included
};

// clang-format off
#define PELLIMOR_TEXT_FIELD(f) TextFieldSpec{offsetof(VigrelRecord, f), sizeof(VigrelRecord::f)}
// clang-format on
constexpr std::array<TextFieldSpec, static_cast<size_t>(TextField::Count)> kTextFields = {
    PELLIMOR_TEXT_FIELD(szName),         PELLIMOR_TEXT_FIELD(szHost),      PELLIMOR_TEXT_FIELD(szUser),
    PELLIMOR_TEXT_FIELD(szPassword),     PELLIMOR_TEXT_FIELD(szFindText),  PELLIMOR_TEXT_FIELD(szSmtpServer),
    PELLIMOR_TEXT_FIELD(szMailTo),       PELLIMOR_TEXT_FIELD(szSender),    PELLIMOR_TEXT_FIELD(szMailAccount),
    PELLIMOR_TEXT_FIELD(szMailPassword), PELLIMOR_TEXT_FIELD(szRunTarget), PELLIMOR_TEXT_FIELD(szLogFile),
};
#undef PELLIMOR_TEXT_FIELD
static_assert(kTextFields.size() == static_cast<size_t>(TextField::Count));

// The fields lie inside the record, in record order, without overlap.
constexpr bool textFieldsInOrder() {
    size_t end = 0;
    for (const TextFieldSpec& f : kTextFields) {
        if (f.offset < end || f.width == 0) return false;
        end = f.offset + f.width;
    }
    return end <= sizeof(VigrelRecord);
}
static_assert(textFieldsInOrder());

constexpr const TextFieldSpec& textFieldSpec(TextField f) {
    return kTextFields[static_cast<size_t>(f)];
}
inline char* textField(VigrelRecord& r, TextField f) {
    return reinterpret_cast<char*>(&r) + textFieldSpec(f).offset;
}
inline const char* textField(const VigrelRecord& r, TextField f) {
    return reinterpret_cast<const char*>(&r) + textFieldSpec(f).offset;
}

// Gives every text field of r without a zero within its width one in its last byte.
// Returns the number of fields changed; a record whose fields are all terminated stays as it is.
int terminateTextFields(VigrelRecord& r);

// Length of the text in a field of n bytes: up to its zero, at most n.
inline size_t fieldLength(const char* f, size_t n) {
    return ::strnlen(f, n);
}

// The text of a field of width bytes, byte for byte as Latin-1, up to its zero or its width.
inline QString fieldText(const char* f, size_t width) {
    return QString::fromLatin1(f, static_cast<qsizetype>(fieldLength(f, width)));
}
template <size_t N> QString fieldText(const char (&f)[N]) {
    return fieldText(f, N);
}

// Copies into a field of width bytes at most width - 1 bytes of the zero-terminated src (null reads
// as empty), and the terminator.
inline void copyField(char* f, size_t width, const char* src) {
    if (width == 0) return;
    const size_t n = src ? fieldLength(src, width - 1) : 0;
    std::memmove(f, src ? src : "", n);
    f[n] = '\0';
}
template <size_t N> void copyField(char (&f)[N], const char* src) {
    copyField(f, N, src);
}

// The bytes that a field of width bytes keeps of text: Latin-1 (characters outside it become '?'),
// cut to width - 1 bytes, up to a zero.
inline std::string fieldBytes(const QString& text, size_t width) {
    if (width == 0) return {};
    const QByteArray bytes = text.left(static_cast<qsizetype>(width - 1)).toLatin1();
    return std::string(bytes.constData(), fieldLength(bytes.constData(), width - 1));
}

// Stores text into a field of width bytes as fieldBytes keeps it, with the terminator.
inline void storeFieldText(char* f, size_t width, const QString& text) {
    if (width == 0) return;
    copyField(f, width, fieldBytes(text, width).c_str());
}
template <size_t N> void storeFieldText(char (&f)[N], const QString& text) {
    storeFieldText(f, N, text);
}

} // namespace pellimor

#endif
