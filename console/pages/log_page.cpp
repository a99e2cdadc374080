// log_page.cpp - the Log page: the log switch, the path with its default, Browse.
#include "console/pages/item_pages.h"

#include "console/kit/file_dialog.h"
#include "console/store/record_text.h"

#include <QCoreApplication>
#include <QPushButton>

namespace pellimor {

namespace {

using kit::ControlKind;

constexpr int kIdPath = 1012;
constexpr int kIdBrowse = 1022;

constexpr kit::DialogItem kItems[] = {
    {1015, ControlKind::CheckBox, "Enable Log File", 7, 7, 137, 10, kit::kStyleNone},
    {kIdPath, ControlKind::Edit, "", 7, 23, 174, 12, kit::kStyleNone},
    {kIdBrowse, ControlKind::PushButton, "Browse", 185, 23, 42, 14, kit::kStyleNone},
};
constexpr kit::DialogTemplate kTemplate = kit::makeTemplate(146, nullptr, 244, 131, "Arial", 8, kItems);

// Each value is its row's index in kRows, so readControls reads the path box before the log
// switch.
enum class Row { LogFile, LogOn, Count };
constexpr std::array<Binding, static_cast<size_t>(Row::Count)> kRows{{
    {kIdPath, BindKind::Text, PELLIMOR_FIELD(szLogFile), 0, 0, 0},
    {1015, BindKind::Check, PELLIMOR_FIELD(bLogFile), 0, 0, 0},
}};
static_assert(kRows.size() == static_cast<size_t>(Row::Count));

constexpr size_t row(Row r) { return static_cast<size_t>(r); }

} // namespace

// For an item named web1 with the program in /opt/app this gives /opt/app/web1.log; only the
// folder goes through pathAsRecordText, and the name is appended as given.
QString CLogFileView::defaultLogPath(const QString& itemName) {
    return pathAsRecordText(QCoreApplication::applicationDirPath()) + QLatin1Char('/') + itemName +
           QLatin1String(".log");
}

CLogFileView::CLogFileView(QWidget* parent) : PageBase(kTemplate, kRows, parent) {
    if (auto* browse = controlAs<QPushButton>(kIdBrowse))
        connect(browse, &QPushButton::clicked, this, &CLogFileView::OnBrowseLog);
}

void CLogFileView::OnInitialUpdate() {
    PageBase::OnInitialUpdate();
    // Path box and Browse follow the switch as loaded from the record.
    enableControls({kIdPath, kIdBrowse}, valueMember(row(Row::LogOn)) != 0);
}

void CLogFileView::onControlChanged(size_t r) {
    if (r == row(Row::LogOn))
        OnEnableLog();
    else
        PageBase::onControlChanged(r);
}

void CLogFileView::OnEnableLog() {
    readControls();
    // Reads every box, then the switch on its own, as readAndStore does, but stores only the
    // switch and, when it is set, the path.
    readControl(row(Row::LogOn));
    const bool on = valueMember(row(Row::LogOn)) != 0;
    enableControls({kIdPath, kIdBrowse}, on);
    if (on) {
        readControl(row(Row::LogFile));
        // A path already in the box is kept; only an empty one gets the default, which putText
        // stores into szLogFile and shows in the box.
        if (textMember(row(Row::LogFile)).isEmpty())
            putText(row(Row::LogFile), defaultLogPath(fieldText(editRecord().szName)));
    }
    storeMember(row(Row::LogOn));
}

void CLogFileView::OnBrowseLog() {
    kit::FileDialogRequest request;
    request.save = true;
    request.initialName = QStringLiteral("pellimor.Log");
    request.defaultSuffix = QStringLiteral("Log");
    request.filters = {{QStringLiteral("pellimor (*.Log)"), QStringLiteral("*.Log")}};
    request.overwritePrompt = true;
    const QString chosen = kit::getFileName(request);
    // A cancelled dialog gives an empty name and leaves the path as it was.
    if (chosen.isEmpty()) return;
    // The chosen path is kept as its bytes, one character each, and stored at once, whatever the
    // switch holds.
    putText(row(Row::LogFile), pathAsRecordText(chosen));
}

} // namespace pellimor
