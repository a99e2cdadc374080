// file_dialog.cpp - open and save dialogs through one door, so tests and shutdown can reach them.
#include "console/kit/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>
#include <optional>

namespace pellimor::kit {

namespace {

std::optional<QString> g_nextFile;
QList<FileDialogRequest> g_requests;

// An open dialog takes a typed name of an existing file as typed: the default suffix goes only
// to a name that names no file without it (Qt would add it, and prefer a listed file that has it).
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The path chosen by the accepted dialog.
    QString chosen() const {
        if (!m_typed.isEmpty()) return m_typed;
        const QStringList files = selectedFiles();
        return files.isEmpty() ? QString() : files.first();
    }

protected:
    void accept() override {
        m_typed.clear();
        if (acceptMode() == AcceptOpen && !defaultSuffix().isEmpty()) {
            const QString path = typedPath();
            if (!path.isEmpty() && QFileInfo(path).isFile()) {
                m_typed = path;
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    // The one name in the file-name box as a full path, empty when it holds none or several.
    QString typedPath() const {
        const auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QString text = box ? box->text() : QString();
        if (text.isEmpty() || text.contains(QLatin1Char('"'))) return {};
        if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
            text = QDir::homePath() + text.mid(1);
        return QDir(directory().absolutePath()).absoluteFilePath(text);
    }

    QString m_typed;
};

} // namespace

QString qtNameFilter(const FileFilter& filter) {
    QString patterns = filter.pattern;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (filter.label.endsWith(QLatin1Char(')')) && filter.label.contains(QLatin1Char('(')))
        return filter.label;
    return QStringLiteral("%1 (%2)").arg(filter.label, patterns);
}

QString getFileName(const FileDialogRequest& request) {
    g_requests.append(request);
    if (g_nextFile) return *g_nextFile;

    FileDialog dialog(request.parent);
    dialog.setObjectName(QStringLiteral("fileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(!request.caption.isEmpty() ? request.caption
                          : request.save             ? QStringLiteral("Save As")
                                                     : QStringLiteral("Open"));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    QStringList filters;
    for (const FileFilter& f : request.filters)
        filters.append(qtNameFilter(f));
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    const QString& name = request.initialName;
    if (!name.isEmpty() && !name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?')))
        dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.chosen();
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QList<FileFilter>& filters,
                        const QString& initialName) {
    FileDialogRequest r;
    r.parent = parent;
    r.caption = caption;
    r.filters = filters;
    r.initialName = initialName;
    return getFileName(r);
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QList<FileFilter>& filters,
                        const QString& initialName, const QString& defaultSuffix) {
    FileDialogRequest r;
    r.save = true;
    r.parent = parent;
    r.caption = caption;
    r.filters = filters;
    r.initialName = initialName;
    r.defaultSuffix = defaultSuffix;
    return getFileName(r);
}

void setNextFile(const QString& path) {
    g_nextFile = path;
}

void clearNextFile() {
    g_nextFile.reset();
}

QList<FileDialogRequest> takeFileRequests() {
    QList<FileDialogRequest> taken;
    taken.swap(g_requests);
    return taken;
}

} // namespace pellimor::kit
