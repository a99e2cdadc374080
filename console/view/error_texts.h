// error_texts.h - the console's texts of check result codes, shown in the "Message" column.
#ifndef PELLIMOR_ERROR_TEXTS_H
#define PELLIMOR_ERROR_TEXTS_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace pellimor {

struct ErrorText {
    int32_t code;
    char text[260]; // zero-terminated; empty ends the table
};

constexpr size_t kErrorTextRows = 25; // 24 texts and the end row
extern const std::array<ErrorText, kErrorTextRows> g_ErrorTexts;

// The text of the first row with code before the end row, or null when there is none.
const char* LookupErrorText(int32_t code);

} // namespace pellimor

#endif
