// app.cpp - start-up and exit of the program.
#include "console/app/app.h"

#include "console/app/signal_quit.h"
#include "console/app/single_instance.h"
#include "console/binding/probe_binding.h"
#include "console/binding/qt_message_target.h"
#include "console/frame/frame_images.h"
#include "console/frame/main_frame.h"
#include "console/kit/message_box.h"
#include "console/store/config_store.h"

#include <cstdio>

namespace pellimor {

namespace {

QString withReason(const char* text, const QString& reason) {
    const QString t = QString::fromLatin1(text);
    return reason.isEmpty() ? t : t + QStringLiteral("\n\n") + reason;
}

} // namespace

CPellimorApp::CPellimorApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromLatin1(kAppTitle));
    setWindowIcon(programIcon());
    // The program ends when its frame closes, not when its last visible window goes: the frame is
    // hidden while it sits in the tray.
    setQuitOnLastWindowClosed(false);
}

CPellimorApp::~CPellimorApp() = default;

bool CPellimorApp::InitInstance() {
    m_signals = std::make_unique<SignalQuit>();
    connect(m_signals.get(), &SignalQuit::signalled, this, &CPellimorApp::onSignal);

    const QString name = programBaseName();
    m_instance = std::make_unique<SingleInstance>(name);
    const SingleInstance::Lock lock = m_instance->acquire();
    const bool bypass = bypassesSingleInstance(arguments());
    if (lock == SingleInstance::Lock::Refused) {
        const QString text = QString::fromLatin1(kLockRefusedText).arg(m_instance->error());
        std::fprintf(stderr, "Pellimor: %s\n", qPrintable(text));
        // A start that asked to run beside other instances needs no lock.
        if (!bypass) {
            kit::messageBox(nullptr, text);
            m_startExitCode = 1;
            return false;
        }
    }
    if (lock == SingleInstance::Lock::Held && !bypass) {
        SingleInstance::requestRaise(name);
        return false;
    }
    if (lock == SingleInstance::Lock::Taken) {
        connect(m_instance.get(), &SingleInstance::raiseRequested, this, &CPellimorApp::onRaiseRequest);
        if (!m_instance->listen()) std::fprintf(stderr, "Pellimor: cannot take raise requests\n");
    }

    if (LoadConfigImage() == -1) {
        kit::messageBox(nullptr,
                        withReason(kLoadErrorText, QString::fromLocal8Bit(configStoreError().c_str())));
        return false;
    }
    m_loaded = true;
    if (m_endRequested) return false;

    setOrganizationName(QString::fromLatin1(kProfileKey));

    m_pMainWnd = new CMainFrame();
    connect(m_pMainWnd, &CMainFrame::closed, this, [] {
        notifyTarget().close(); // the end begins (Exit, close box or signal): no further box or beep
        QCoreApplication::exit(0);
    });
    if (!m_pMainWnd->isCreated()) {
        kit::messageBox(nullptr, withReason(kCreateFailedText, probeBindingError()));
        return false;
    }
    if (m_endRequested) return false;
    m_pMainWnd->show();
    return true;
}

int CPellimorApp::ExitInstance(int exitCode) {
    if (m_loaded && SaveConfigImage() != 0) {
        const QString text = saveErrorText();
        std::fprintf(stderr, "Pellimor: %s\n", qPrintable(text));
        if (!m_endedBySignal) kit::messageBox(nullptr, text);
    }
    return exitCode;
}

int CPellimorApp::run() {
    int code = 0;
    if (!InitInstance()) {
        code = m_startExitCode;
    } else if (!m_endRequested) {
        m_running = true;
        code = exec();
    }
    return ExitInstance(code);
}

// A signal ends the program as Exit does. One that arrives during start-up (only a message box
// runs an event loop then) closes that box and ends the program once start-up has come back.
void CPellimorApp::onSignal(int) {
    m_endedBySignal = true;
    m_endRequested = true;
    if (m_running && m_pMainWnd) {
        m_pMainWnd->requestExit();
        return;
    }
    kit::closeOpenMessageBoxes();
}

void CPellimorApp::onRaiseRequest() {
    if (m_pMainWnd && m_pMainWnd->isCreated()) {
        m_pMainWnd->raiseRequest();
        return;
    }
    if (QWidget* modal = activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

} // namespace pellimor
