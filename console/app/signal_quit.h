// signal_quit.h - SIGTERM, SIGINT and SIGHUP delivered to the event loop, so that a logout or a
// shutdown ends the program the normal way.
#ifndef PELLIMOR_SIGNAL_QUIT_H
#define PELLIMOR_SIGNAL_QUIT_H

#include <QObject>

class QSocketNotifier;

namespace pellimor {

// One at a time. The signal handler only writes the signal's number into a pipe; the event loop
// reads it and emits signalled(). A signal that was ignored when the program started (nohup)
// stays ignored.
class SignalQuit : public QObject {
    Q_OBJECT
public:
    explicit SignalQuit(QObject* parent = nullptr);
    ~SignalQuit() override; // the signals it caught get their default actions back

    // False when the pipe could not be made; the signals then keep their default actions.
    bool isArmed() const { return m_notifier != nullptr; }

signals:
    void signalled(int signo);

private:
    void drain();

    int m_fds[2] = {-1, -1};
    bool m_caught[3] = {false, false, false}; // SIGTERM, SIGINT, SIGHUP
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace pellimor

#endif
