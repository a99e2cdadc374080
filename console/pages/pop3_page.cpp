// pop3_page.cpp - the POP3 page: name, server, port, user, password, interval.
#include "console/pages/kind_pages.h"

namespace pellimor {

namespace {

using kit::ControlKind;
using kit::kStaticId;

// Both frames start at the top; only the taller one reaches down to the interval line at y 134.
constexpr kit::DialogItem kItems[] = {
    {1005, ControlKind::Edit, "", 55, 11, 76, 12, kit::kStyleNone},
    {1006, ControlKind::Edit, "", 55, 31, 189, 12, kit::kStyleNone},
    {1016, ControlKind::Edit, "", 54, 50, 28, 12, kit::kStyleNone},
    {1008, ControlKind::Edit, "", 55, 69, 59, 12, kit::kStyleNone},
    {1009, ControlKind::Edit, "", 55, 85, 61, 12, kit::kStylePassword},
    {1010, ControlKind::Edit, "", 95, 134, 20, 12, kit::kStyleNone},
    {1011, ControlKind::UpDown, "", 118, 134, 11, 11, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Name", 13, 13, 29, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Pop3 Server", 13, 33, 41, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "User Name", 13, 70, 36, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Password", 13, 86, 36, 8, kit::kStyleNone},
    {kStaticId, ControlKind::GroupBox, "", 7, 0, 262, 125, kit::kStyleNone},
    {kStaticId, ControlKind::GroupBox, "", 7, 0, 262, 153, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Check POP3  Every", 14, 134, 78, 9, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Minutes", 134, 136, 31, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Port", 13, 51, 30, 9, kit::kStyleNone},
};
constexpr kit::DialogTemplate kTemplate = kit::makeTemplate(161, nullptr, 276, 160, "Arial", 8, kItems);

// The interval is row 0, so readControls checks it first: a non-number there stops before the
// port, user and other boxes are read.
enum class Row { Interval, Password, User, Port, Server, Name, Count };
// Interval spin 1 to 999; the port box has no spin and takes any unsigned number, cut to its
// field's width when stored.
constexpr std::array<Binding, static_cast<size_t>(Row::Count)> kRows{{
    {1010, BindKind::Number, PELLIMOR_FIELD(nInterval), 1011, 1, 999},
    {1009, BindKind::Text, PELLIMOR_FIELD(szPassword), 0, 0, 0},
    {1008, BindKind::Text, PELLIMOR_FIELD(szUser), 0, 0, 0},
    {1016, BindKind::Number, PELLIMOR_FIELD(wPort), 0, 0, 0},
    {1006, BindKind::Text, PELLIMOR_FIELD(szHost), 0, 0, 0},
    {1005, BindKind::Text, PELLIMOR_FIELD(szName), 0, 0, 0},
}};
static_assert(kRows.size() == static_cast<size_t>(Row::Count));

} // namespace

// A plain PageBase, not a LogonPage: user and password have no switch, so they stay enabled and
// bLogon is never written.
CCheckDlgPOP::CCheckDlgPOP(QWidget* parent) : PageBase(kTemplate, kRows, parent) {}

void CCheckDlgPOP::OnInitialUpdate() {
    PageBase::OnInitialUpdate();
    // The spin is set up after the base has written the members into the boxes.
    setUpSpins();
}

} // namespace pellimor
