// message_box.h - the console's modal message box, with a seam that answers for tests.
#ifndef PELLIMOR_KIT_MESSAGE_BOX_H
#define PELLIMOR_KIT_MESSAGE_BOX_H

#include <QString>
#include <QStringList>

class QWidget;

namespace pellimor::kit {

enum MessageAnswer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };
enum MessageIcon { kIconWarning, kIconInformation, kIconQuestion, kIconError };
enum MessageButtons { kButtonsOk, kButtonsOkCancel, kButtonsYesNo };

// Shows text modally with the application title as caption; returns the answer.
// While a next answer is set (tests), no box opens: the call records the text and returns
// that answer at once.
int messageBox(QWidget* parent, const QString& text, MessageIcon icon = kIconWarning,
               MessageButtons buttons = kButtonsOk);

// Test seam: every later box answers `answer` without opening; -1 switches the seam off.
void setNextAnswer(int answer);
// Texts of the boxes shown (or answered by the seam) since the last call, at most the latest
// kShownKept; clears the list.
QStringList takeShownMessages();
constexpr int kShownKept = 64;

// Test seam: with this environment variable set, each box that opens writes
// "Pellimor: message box open: <text>" to stderr, and "Pellimor: message box closed" when it closes.
constexpr const char* kTraceBoxesVariable = "PELLIMOR_TRACE_BOXES";

// Closes every message box that is open now, as if its Cancel (or only) button was pressed.
void closeOpenMessageBoxes();

} // namespace pellimor::kit

#endif
