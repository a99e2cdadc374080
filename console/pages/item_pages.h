// item_pages.h - the editor's pages after the kind page: Message, Email, Action and Log.
#ifndef PELLIMOR_PAGES_ITEM_PAGES_H
#define PELLIMOR_PAGES_ITEM_PAGES_H

#include "console/pages/page_base.h"

#include <QString>

namespace pellimor {

struct TestMailOutcome;
struct TestMailSettings;

// " Message " (template 147): the warning and beep switches.
class CMessageView : public PageBase {
    Q_OBJECT
public:
    explicit CMessageView(QWidget* parent = nullptr);
};

// " Email " (template 143): the alert-mail settings, and a test mail sent with them.
class CMailDlg : public PageBase {
    Q_OBJECT
public:
    explicit CMailDlg(QWidget* parent = nullptr);
    ~CMailDlg() override;

    // Whether a test mail is on its way (its button waits for the outcome).
    bool testMailRunning() const { return m_testMailRunning; }

signals:
    // The outcome of a test mail has been shown (tests wait for it).
    void testMailShown(const QString& text);

protected:
    // Base, the mail enabling, then the spin.
    void OnInitialUpdate() override;
    void onControlChanged(size_t row) override;
    void OnSendMail();
    void OnSmtpLogon();
    // Sends a test mail with the page's server, sender, recipients and logon, on a thread of
    // its own; the outcome comes back in a message box.
    void OnSendTestMail();

private:
    void enableMailControls();
    void onTestMailDone(const TestMailSettings& settings, const TestMailOutcome& outcome);

    bool m_testMailRunning = false;
};

// " Action " (template 144): the program or URL opened on failure, and its repeat interval.
class CActionDlg : public PageBase {
    Q_OBJECT
public:
    explicit CActionDlg(QWidget* parent = nullptr);

protected:
    // Base, the spin, then the enabling by the run switch.
    void OnInitialUpdate() override;
    void onControlChanged(size_t row) override;
    void OnRunOnFailure();
    // An open dialog for an EXE or BAT file; the chosen path goes into box 1013 and szRunTarget.
    void OnBrowseProgram();

private:
    void enableRunControls();
};

// " Log " (template 146): the log switch and the log file path.
class CLogFileView : public PageBase {
    Q_OBJECT
public:
    explicit CLogFileView(QWidget* parent = nullptr);

    // The log path proposed for an item name: the program's folder, the name and ".log".
    static QString defaultLogPath(const QString& itemName);

protected:
    // Base, then the enabling of path box and Browse by the log switch.
    void OnInitialUpdate() override;
    void onControlChanged(size_t row) override;
    // Enabling; an empty path box gets the default path.
    void OnEnableLog();
    // A save dialog for a log file; the chosen path goes into box 1012 and szLogFile.
    void OnBrowseLog();
};

} // namespace pellimor

#endif
