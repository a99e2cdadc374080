// frame_resources.cpp - look-ups in the resource tables.
#include "console/frame/frame_resources.h"

namespace pellimor {

namespace {

// Searches kPrompts in order, and the first row with the id wins. An id without a row gives
// nullptr.
const char* promptText(int id) {
    for (const PromptRow& row : kPrompts)
        if (row.id == id) return row.text;
    return nullptr;
}

// Part 0 is the text before the newline and part 1 the text after it. A missing row or part gives
// an empty string.
QString promptPart(int id, int part) {
    const char* text = promptText(id);
    return text ? QString::fromLatin1(text).section(QLatin1Char('\n'), part, part) : QString();
}

} // namespace

QString statusPromptOf(int id) {
    return promptPart(id, 0);
}

QString toolTipOf(int id) {
    return promptPart(id, 1);
}

} // namespace pellimor
