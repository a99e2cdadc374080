// error_texts.cpp - the table of result texts, in table order.
#include "console/view/error_texts.h"

namespace pellimor {

// The row with empty text must stay last: lookup stops there, so rows placed after it would never
// be found.
const std::array<ErrorText, kErrorTextRows> g_ErrorTexts{{
    {1, "Init error"},
    {2, "Connect error"},
    {3, "Data error"},
    {4, "Can not download the file"},
    {5, "Can not get the specify file"},
    {6, "Server shutdown"},
    {7, "Server message error"},
    {8, "HTTP Head error"},
    {9, "Time out"},
    {10, "Expand error"},
    {11, "Interneal error"},
    {12, "Url error"},
    {13, "Wrong table"},
    {14, "Domain error"},
    {15, "Unsupported services"},
    {16, "Setting error"},
    {17, "user error"},
    {18, "password error"},
    {19, "login error"},
    {20, "Connect error"},
    {21, "Connect canceled"},
    {22, "Connect reseted"},
    {23, "CA certificate error"},
    {80, "Can not found the string"},
    {0, ""}, // end of the table
}};

// Scans rows in table order and returns the first match; the end row is checked for empty text
// before its code, so code 0 yields null. For example, 80 gives "Can not found the string", while
// 24 gives null.
const char* LookupErrorText(int32_t code) {
    for (const ErrorText& row : g_ErrorTexts) {
        if (row.text[0] == '\0') return nullptr;
        if (row.code == code) return row.text;
    }
    return nullptr;
}

} // namespace pellimor
