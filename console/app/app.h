// app.h - the application object: start-up with the single-instance rule and the configuration
// load, the event loop, and the exit that saves the configuration.
#ifndef PELLIMOR_APP_H
#define PELLIMOR_APP_H

#include <QApplication>
#include <QPointer>
#include <memory>

namespace pellimor {

class CMainFrame;
class SignalQuit;
class SingleInstance;

constexpr const char* kAppTitle = "Pellimor"; // string 57344: the caption of every message box
constexpr const char* kProfileKey = "Xtreme Toolkit AppWizard-Generated Applications";
constexpr const char* kLoadErrorText = "Load configurator info error!";
constexpr const char* kLockRefusedText =
    "No safe single-instance lock: %1. Pellimor does not start without it.";

class CPellimorApp : public QApplication {
    Q_OBJECT
public:
    CPellimorApp(int& argc, char** argv);
    ~CPellimorApp() override;

    // True when the program runs: no other instance runs (or the command line holds "a='"),
    // the configuration loaded, and the main window stands and is shown. False when it ends at
    // once (a message told why, except for a second instance, which raises the first). A start
    // for which no safe lock can be had says so and ends with exit code 1 (see SingleInstance).
    bool InitInstance();

    // Saves the configuration when this run loaded it; returns exitCode.
    int ExitInstance(int exitCode);

    // InitInstance, the event loop while it ran, ExitInstance; returns the process's exit code.
    int run();

    CMainFrame* m_pMainWnd = nullptr; // the main window; never destroyed before the process ends

private:
    void onSignal(int signo);
    void onRaiseRequest();

    bool m_loaded = false;
    bool m_running = false; // the event loop runs
    bool m_endRequested = false;
    bool m_endedBySignal = false;
    int m_startExitCode = 0; // the exit code of a start that InitInstance ended
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<SignalQuit> m_signals;
};

} // namespace pellimor

#endif
