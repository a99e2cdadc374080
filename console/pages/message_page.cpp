// message_page.cpp - the Message page: show a warning, beep.
#include "console/pages/item_pages.h"

namespace pellimor {

namespace {

using kit::ControlKind;

constexpr kit::DialogItem kItems[] = {
    {1011, ControlKind::CheckBox, "Send warning message when failed", 7, 7, 127, 11, kit::kStyleNone},
    {1014, ControlKind::CheckBox, "Beep when failed", 7, 24, 94, 11, kit::kStyleNone},
};
constexpr kit::DialogTemplate kTemplate = kit::makeTemplate(147, nullptr, 188, 146, "Arial", 9, kItems);

// Beep is row 0 although its box sits second on the page, so readControls reads it first.
enum class Row { Beep, WarnMessage, Count };
constexpr std::array<Binding, static_cast<size_t>(Row::Count)> kRows{{
    {1014, BindKind::Check, PELLIMOR_FIELD(bBeep), 0, 0, 0},
    {1011, BindKind::Check, PELLIMOR_FIELD(bWarnMessage), 0, 0, 0},
}};
static_assert(kRows.size() == static_cast<size_t>(Row::Count));

} // namespace

// No handlers of its own: a click goes to the base, which reads both switches and stores only the
// clicked one.
CMessageView::CMessageView(QWidget* parent) : PageBase(kTemplate, kRows, parent) {}

} // namespace pellimor
