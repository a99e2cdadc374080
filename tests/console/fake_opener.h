// fake_opener.h - a desktop opener on PATH that records what it is given, for the document commands.
#ifndef TESTS_CONSOLE_FAKE_OPENER_H
#define TESTS_CONSOLE_FAKE_OPENER_H

#include "support/files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <string>
#include <sys/stat.h>

namespace testsupport {

// An xdg-open first on PATH that appends each target it is given to a file; PATH is restored on
// destruction.
class FakeOpener {
public:
    FakeOpener() {
        const std::string script = m_dir.file("xdg-open");
        writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_dir.file("opened") + "'\n");
        ::chmod(script.c_str(), 0755);
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(m_dir.path()) + ":" + m_oldPath);
    }
    ~FakeOpener() { qputenv("PATH", m_oldPath); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    QStringList opened() const {
        return QString::fromLocal8Bit(readFile(m_dir.file("opened"))).split('\n', Qt::SkipEmptyParts);
    }

private:
    TempDir m_dir{"pellimor-opener-"};
    QByteArray m_oldPath;
};

// A file with the execute bit whose content, when run as a program, makes the file marker.
inline void writeRunnableDocument(const std::string& path, const std::string& marker) {
    writeFile(path, "#!/bin/sh\necho run > '" + marker + "'\n");
    ::chmod(path.c_str(), 0755);
}

} // namespace testsupport

#endif
