// pellimor_doc.cpp - the empty document: a chosen file is read not at all, or written empty.
#include "console/frame/pellimor_doc.h"

#include "console/kit/file_dialog.h"
#include "console/kit/message_box.h"
#include "console/store/config_store.h"

#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace pellimor {

namespace {

// Shared by every document, since setPrintSeam is static; while it holds no function, Print opens
// the real dialog.
std::function<void()> g_printSeam;

// No file type of its own: every file is offered.
const QList<kit::FileFilter> kAllFiles = {{QStringLiteral("All Files (*)"), QStringLiteral("*")}};

} // namespace

// Cancel gives an empty path, so false is returned and the last path is kept; the chosen file is
// never read.
bool CPellimorDoc::OnFileOpen(QWidget* parent) {
    const QString path = kit::getOpenFileName(parent, QStringLiteral("Open"), kAllFiles);
    if (path.isEmpty()) return false;
    m_pathName = path;
    return true;
}

bool CPellimorDoc::OnFileSave(QWidget* parent) {
    const QString path =
        kit::getSaveFileName(parent, QStringLiteral("Save As"), kAllFiles, QStringLiteral("Untitled"));
    if (path.isEmpty()) return false;
    // Checked before the file is opened, so the configuration file is never truncated.
    if (isConfigFilePath(path)) {
        kit::messageBox(parent, QString::fromLatin1(kSaveRefusedText));
        return false;
    }
    QFile file(path);
    // Truncate empties an existing file. On failure the message shows the path and Qt's reason,
    // and the stored path is left as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        kit::messageBox(parent, QString::fromLatin1(kSaveFailedText).arg(path, file.errorString()));
        return false;
    }
    // Closed without writing, so the saved file is always zero bytes long.
    file.close();
    m_pathName = path;
    return true;
}

void CPellimorDoc::OnFilePrint(QWidget* parent) {
    // The seam is checked first, so tests never see a modal dialog.
    if (g_printSeam) {
        g_printSeam();
        return;
    }
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printDialog"));
    if (dialog.exec() != QDialog::Accepted) return;
    // Opening a painter on the printer starts a page and end() finishes the job, so one blank page
    // is printed.
    QPainter page(&printer); // one empty page
    page.end();
}

void CPellimorDoc::setPrintSeam(std::function<void()> seam) {
    g_printSeam = std::move(seam);
}

} // namespace pellimor
