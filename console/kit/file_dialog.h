// file_dialog.h - the console's open and save file dialogs, with a seam that answers for tests.
#ifndef PELLIMOR_KIT_FILE_DIALOG_H
#define PELLIMOR_KIT_FILE_DIALOG_H

#include <QList>
#include <QString>

class QWidget;

namespace pellimor::kit {

// One entry of a dialog's type list: the text shown and its patterns ("*.EXE", or "*.a;*.b").
struct FileFilter {
    QString label;
    QString pattern;
};

struct FileDialogRequest {
    bool save = false; // a save dialog, else an open dialog
    QWidget* parent = nullptr;
    QString caption;       // empty: "Open" or "Save As"
    QString initialName;   // proposed file name; one holding '*' or '?' proposes none
    QString defaultSuffix; // appended to a typed name without one (no dot), except where an
                           // open dialog's typed name is an existing file as it stands
    QList<FileFilter> filters;
    bool overwritePrompt = true; // a save dialog asks before replacing an existing file
};

// Shows the dialog modally; returns the chosen path, empty on Cancel. While a next file is set
// (tests), no dialog opens: the call records the request and returns that path at once.
QString getFileName(const FileDialogRequest& request);
QString getOpenFileName(QWidget* parent, const QString& caption, const QList<FileFilter>& filters,
                        const QString& initialName = {});
QString getSaveFileName(QWidget* parent, const QString& caption, const QList<FileFilter>& filters,
                        const QString& initialName = {}, const QString& defaultSuffix = {});

// Test seam: every later dialog answers path without opening (an empty path answers Cancel).
void setNextFile(const QString& path);
// Switches the seam off: dialogs open again.
void clearNextFile();
// Requests made since the last call (shown or answered by the seam); clears the list.
QList<FileDialogRequest> takeFileRequests();

// The Qt name-filter text of one entry: "EXE File (*.EXE)" stays as it is, "Logs" with "*.log"
// becomes "Logs (*.log)".
QString qtNameFilter(const FileFilter& filter);

} // namespace pellimor::kit

#endif
