// signal_quit.cpp - the self-pipe: an async-signal-safe write in the handler, a notifier in the loop.
#include "console/app/signal_quit.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pellimor {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t g_writeFd = -1;

extern "C" void onQuitSignal(int signo) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    if (g_writeFd >= 0) {
        const ssize_t n = ::write(g_writeFd, &byte, 1); // a full pipe drops the byte: one is enough
        (void)n;
    }
    errno = saved;
}

void setHandler(int signo, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(signo, &sa, nullptr);
}

// A signal that the starter set to be ignored (nohup, a background job) stays ignored.
bool inheritedIgnored(int signo) {
    struct sigaction old {};
    return ::sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

} // namespace

SignalQuit::SignalQuit(QObject* parent) : QObject(parent) {
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    g_writeFd = m_fds[1];
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalQuit::drain);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        m_caught[i] = !inheritedIgnored(kSignals[i]);
        if (m_caught[i]) setHandler(kSignals[i], onQuitSignal);
    }
}

SignalQuit::~SignalQuit() {
    if (m_fds[1] < 0) return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        if (m_caught[i]) setHandler(kSignals[i], SIG_DFL);
    g_writeFd = -1;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void SignalQuit::drain() {
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(m_fds[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            emit signalled(bytes[i]);
}

} // namespace pellimor
