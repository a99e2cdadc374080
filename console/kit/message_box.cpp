// message_box.cpp - modal message boxes through one door, so tests and shutdown can reach them.
#include "console/kit/message_box.h"

#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace pellimor::kit {

namespace {

int g_nextAnswer = -1;
constexpr int kCaptionButtonsWidth = 120; // room for the title bar's icon and buttons
QStringList g_shown;
std::vector<QPointer<QMessageBox>> g_open;

QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
    case kIconWarning: return QMessageBox::Warning;
    case kIconInformation: return QMessageBox::Information;
    case kIconQuestion: return QMessageBox::Question;
    case kIconError: return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
}

} // namespace

int messageBox(QWidget* parent, const QString& text, MessageIcon icon, MessageButtons buttons) {
    g_shown.append(text);
    if (g_shown.size() > kShownKept) g_shown.removeFirst();
    if (g_nextAnswer >= 0) return g_nextAnswer;

    QMessageBox box(toQt(icon), QApplication::applicationName(), text, QMessageBox::NoButton, parent);
    box.setObjectName("messageBox");
    box.setTextFormat(Qt::PlainText); // texts come from records: markup in a name is shown as typed
    // Wide enough for the caption beside the window manager's buttons; a short text would
    // otherwise leave a box so narrow that the caption is cut.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int captionWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kCaptionButtonsWidth;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    switch (buttons) {
    case kButtonsOk: box.setStandardButtons(QMessageBox::Ok); break;
    case kButtonsOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case kButtonsYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    box.setEscapeButton(buttons == kButtonsYesNo ? QMessageBox::No
                        : buttons == kButtonsOkCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    g_open.emplace_back(&box);
    static const bool trace = qEnvironmentVariableIsSet(kTraceBoxesVariable);
    if (trace) std::fprintf(stderr, "Pellimor: message box open: %s\n", qPrintable(text));
    const int result = box.exec();
    if (trace) std::fprintf(stderr, "Pellimor: message box closed\n");
    g_open.erase(std::remove_if(g_open.begin(), g_open.end(),
                                [&](const QPointer<QMessageBox>& p) { return p.isNull() || p == &box; }),
                 g_open.end());
    switch (result) {
    case QMessageBox::Ok: return kIdOk;
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    default: return kIdCancel;
    }
}

void setNextAnswer(int answer) { g_nextAnswer = answer; }

QStringList takeShownMessages() {
    QStringList shown;
    shown.swap(g_shown);
    return shown;
}

void closeOpenMessageBoxes() {
    for (const QPointer<QMessageBox>& box : std::vector<QPointer<QMessageBox>>(g_open))
        if (box) box->done(box->escapeButton() == box->button(QMessageBox::Ok) ? QMessageBox::Ok
                                                                                 : QMessageBox::Cancel);
}

} // namespace pellimor::kit
