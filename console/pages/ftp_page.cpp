// ftp_page.cpp - the FTP page: name, host, port, logon, interval.
#include "console/pages/kind_pages.h"

namespace pellimor {

namespace {

using kit::ControlKind;
using kit::kStaticId;

// Controls of template 159. 1016 is the port, 1007 the logon check box, 1008 and 1009 the user and
// password (1009 masked by kStylePassword), and 1010 with spin 1011 the interval. Group boxes and
// labels use kStaticId.
constexpr kit::DialogItem kItems[] = {
    {1005, ControlKind::Edit, "", 48, 9, 76, 12, kit::kStyleNone},
    {1006, ControlKind::Edit, "", 48, 29, 199, 12, kit::kStyleNone},
    {1016, ControlKind::Edit, "", 47, 48, 28, 12, kit::kStyleNone},
    {1007, ControlKind::CheckBox, "FTP Host need logon", 13, 90, 97, 11, kit::kStyleNone},
    {1008, ControlKind::Edit, "", 59, 106, 59, 12, kit::kStyleNone},
    {1009, ControlKind::Edit, "", 175, 106, 72, 12, kit::kStylePassword},
    {1010, ControlKind::Edit, "", 95, 134, 20, 12, kit::kStyleNone},
    {1011, ControlKind::UpDown, "", 118, 134, 11, 11, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Name", 12, 11, 29, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Host", 12, 31, 29, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "User Name", 13, 109, 36, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Password", 129, 109, 36, 8, kit::kStyleNone},
    {kStaticId, ControlKind::GroupBox, "", 7, 0, 262, 125, kit::kStyleNone},
    {kStaticId, ControlKind::GroupBox, "", 7, 0, 262, 153, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Check Website Every", 14, 134, 78, 9, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Minutes", 134, 134, 31, 11, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Port", 13, 50, 30, 12, kit::kStyleNone},
};
constexpr kit::DialogTemplate kTemplate = kit::makeTemplate(159, nullptr, 276, 160, "Arial", 8, kItems);

// A Row value is the index into kRows, so the enum order must match the entry order. Only the
// count is checked at compile time.
enum class Row { Port, Logon, Name, Host, Password, User, Interval, Count };
// The port is bound as a number into wPort with no spin. The interval pairs edit 1010 with UpDown
// 1011 and carries 1 and 999 as its last two fields.
constexpr std::array<Binding, static_cast<size_t>(Row::Count)> kRows{{
    {1016, BindKind::Number, PELLIMOR_FIELD(wPort), 0, 0, 0},
    {1007, BindKind::Check, PELLIMOR_FIELD(bLogon), 0, 0, 0},
    {1005, BindKind::Text, PELLIMOR_FIELD(szName), 0, 0, 0},
    {1006, BindKind::Text, PELLIMOR_FIELD(szHost), 0, 0, 0},
    {1009, BindKind::Text, PELLIMOR_FIELD(szPassword), 0, 0, 0},
    {1008, BindKind::Text, PELLIMOR_FIELD(szUser), 0, 0, 0},
    {1010, BindKind::Number, PELLIMOR_FIELD(nInterval), 1011, 1, 999},
}};
static_assert(kRows.size() == static_cast<size_t>(Row::Count));

} // namespace

// Row::Logon, index 1, points LogonPage at the bLogon check box row among the bindings it is
// given.
CCheckDlgFTP::CCheckDlgFTP(QWidget* parent) : LogonPage(kTemplate, kRows, static_cast<size_t>(Row::Logon), parent) {}

} // namespace pellimor
