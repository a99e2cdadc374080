// website_page.cpp - the web-site page: name, URL with its rule, logon, interval, text to find.
#include "console/pages/kind_pages.h"
#include "console/pages/url_rule.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace pellimor {

namespace {

using kit::ControlKind;
using kit::kStaticId;

// The ids 1005..1012 tie these controls to the bindings in kRows. Labels and group boxes use
// kStaticId because they hold no data.
constexpr kit::DialogItem kItems[] = {
    {1005, ControlKind::Edit, "", 48, 9, 76, 12, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Name", 12, 11, 29, 8, kit::kStyleNone},
    {1006, ControlKind::Edit, "", 48, 29, 199, 12, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Url", 12, 31, 29, 8, kit::kStyleNone},
    {1007, ControlKind::CheckBox, "Logon to this website", 12, 47, 97, 11, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "User Name", 12, 65, 36, 8, kit::kStyleNone},
    {1008, ControlKind::Edit, "", 57, 63, 59, 12, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Password", 128, 65, 36, 8, kit::kStyleNone},
    {1009, ControlKind::Edit, "", 173, 63, 72, 12, kit::kStylePassword},
    {kStaticId, ControlKind::GroupBox, "", 7, 0, 262, 80, kit::kStyleNone},
    {kStaticId, ControlKind::GroupBox, "", 7, 0, 262, 153, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Check Website Every", 13, 87, 78, 9, kit::kStyleNone},
    {1010, ControlKind::Edit, "", 94, 87, 20, 12, kit::kStyleNone},
    {1011, ControlKind::UpDown, "", 117, 87, 13, 11, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Minutes", 133, 87, 31, 11, kit::kStyleNone},
    {1012, ControlKind::Edit, "", 14, 115, 168, 30, kit::kStyleTopText},
    {kStaticId, ControlKind::Label, "Check follow string in the website", 15, 103, 116, 8, kit::kStyleNone},
};
constexpr kit::DialogTemplate kTemplate = kit::makeTemplate(142, nullptr, 276, 160, "Arial", 8, kItems);

// The order of Row must match the entries of kRows, because row() turns a Row into a kRows index.
// For example, Row::Url is 3, which is the entry for edit 1006 bound to szHost.
enum class Row { Name, Interval, Password, Url, FindText, Logon, User, Count };
// Only the interval row names a second control, 1011, which is the up-down in kItems, together
// with the values 1 and 999.
constexpr std::array<Binding, static_cast<size_t>(Row::Count)> kRows{{
    {1005, BindKind::Text, PELLIMOR_FIELD(szName), 0, 0, 0},
    {1010, BindKind::Number, PELLIMOR_FIELD(nInterval), 1011, 1, 999},
    {1009, BindKind::Text, PELLIMOR_FIELD(szPassword), 0, 0, 0},
    {1006, BindKind::Text, PELLIMOR_FIELD(szHost), 0, 0, 0},
    {1012, BindKind::Text, PELLIMOR_FIELD(szFindText), 0, 0, 0},
    {1007, BindKind::Check, PELLIMOR_FIELD(bLogon), 0, 0, 0},
    {1008, BindKind::Text, PELLIMOR_FIELD(szUser), 0, 0, 0},
}};
static_assert(kRows.size() == static_cast<size_t>(Row::Count));

constexpr size_t row(Row r) { return static_cast<size_t>(r); }

} // namespace

// LogonPage receives the index of the Logon row, which is 5.
CCheckDlg::CCheckDlg(QWidget* parent) : LogonPage(kTemplate, kRows, row(Row::Logon), parent) {}

// URL edits go to OnChangeUrl(); every other row goes to the base handler.
void CCheckDlg::onControlChanged(size_t r) {
    if (r == row(Row::Url))
        OnChangeUrl();
    else
        LogonPage::onControlChanged(r);
}

void CCheckDlg::OnChangeUrl() {
    readControls();
    auto* box = controlAs<QLineEdit>(binding(row(Row::Url)).id);
    const QString typed = box->text();
    const QString url = applyUrlRule(typed);
    if (url != typed) {
        const int cursor = box->cursorPosition() + int(url.size() - typed.size());
        const QSignalBlocker quiet(box);
        box->setText(url);
        box->setCursorPosition(cursor);
    }
    setTextMember(row(Row::Url), url);
    storeMember(row(Row::Url));
}

} // namespace pellimor
