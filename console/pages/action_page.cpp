// action_page.cpp - the Action page: a program or URL opened on failure, at most every n minutes.
#include "console/pages/item_pages.h"

#include "console/kit/file_dialog.h"

#include <QPushButton>

namespace pellimor {

namespace {

using kit::ControlKind;
using kit::kStaticId;

// These ids tie the template items to the bindings, to the Browse connection and to the set of
// controls that are enabled together.
constexpr int kIdRunTarget = 1013;
constexpr int kIdBrowse = 1022;
constexpr int kIdInterval = 1007;
constexpr int kIdSpin = 1008;

// The page's controls, built from template 144. kStaticId marks labels that no binding or code
// looks up.
constexpr kit::DialogItem kItems[] = {
    {1009, ControlKind::CheckBox, "run the  application or url when website failed", 7, 14, 188, 12, kit::kStyleNone},
    {kIdRunTarget, ControlKind::Edit, "", 7, 31, 172, 13, kit::kStyleNone},
    {kIdBrowse, ControlKind::PushButton, "Browse", 185, 31, 37, 12, kit::kStyleNone},
    {kIdInterval, ControlKind::Edit, "", 128, 54, 16, 13, kit::kStyleNone},
    {kIdSpin, ControlKind::UpDown, "", 146, 53, 11, 14, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Minutes", 161, 57, 32, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Internal time when run application", 7, 56, 112, 9, kit::kStyleNone},
};
constexpr kit::DialogTemplate kTemplate = kit::makeTemplate(144, nullptr, 231, 153, "Arial", 8, kItems);

// A Row value is used directly as an index into kRows, so the enum order must match the entry
// order. The static_assert checks only the count, not the order.
enum class Row { RunTarget, RunOnFailure, RunInterval, Count };
// The fourth field names the UpDown control paired with a number's edit box (1008 for the
// interval). Rows without a spin carry zeros there.
constexpr std::array<Binding, static_cast<size_t>(Row::Count)> kRows{{
    {kIdRunTarget, BindKind::Text, PELLIMOR_FIELD(szRunTarget), 0, 0, 0},
    {1009, BindKind::Check, PELLIMOR_FIELD(bRunOnFailure), 0, 0, 0},
    {kIdInterval, BindKind::Number, PELLIMOR_FIELD(nRunInterval), kIdSpin, 1, 99},
}};
static_assert(kRows.size() == static_cast<size_t>(Row::Count));

constexpr size_t row(Row r) { return static_cast<size_t>(r); }

} // namespace

// Browse is connected only when the template built it; controlAs yields null otherwise.
CActionDlg::CActionDlg(QWidget* parent) : PageBase(kTemplate, kRows, parent) {
    if (auto* browse = controlAs<QPushButton>(kIdBrowse))
        connect(browse, &QPushButton::clicked, this, &CActionDlg::OnBrowseProgram);
}

// Spin setup and enabling run after the base update, so the enable state follows the flag the base
// has just put in place.
void CActionDlg::OnInitialUpdate() {
    PageBase::OnInitialUpdate();
    setUpSpins();
    enableRunControls();
}

// The target, Browse, the interval and its spin are enabled only while the run-on-failure value is
// non-zero.
void CActionDlg::enableRunControls() {
    enableControls({kIdRunTarget, kIdBrowse, kIdInterval, kIdSpin}, valueMember(row(Row::RunOnFailure)) != 0);
}

// Only the check box row is handled here; every other row goes to the base handling.
void CActionDlg::onControlChanged(size_t r) {
    if (r == row(Row::RunOnFailure))
        OnRunOnFailure();
    else
        PageBase::onControlChanged(r);
}

// The new check state is stored first, so enableRunControls reads it rather than the previous
// value.
void CActionDlg::OnRunOnFailure() {
    readAndStore(row(Row::RunOnFailure));
    enableRunControls();
}

// The dialog starts at *.BAT and offers EXE and BAT filters. A cancelled dialog returns an empty
// name and leaves the target as it was. A chosen path goes through pathAsRecordText before it is
// stored.
void CActionDlg::OnBrowseProgram() {
    kit::FileDialogRequest request;
    request.parent = this;
    request.initialName = QStringLiteral("*.BAT");
    request.defaultSuffix = QStringLiteral("BAT");
    request.filters = {{QStringLiteral("EXE File (*.EXE)"), QStringLiteral("*.EXE")},
                       {QStringLiteral("BAT File (*.BAT)"), QStringLiteral("*.BAT")}};
    const QString chosen = kit::getFileName(request);
    if (chosen.isEmpty()) return;
    putText(row(Row::RunTarget), pathAsRecordText(chosen));
}

} // namespace pellimor
