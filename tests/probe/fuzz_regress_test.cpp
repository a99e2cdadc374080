// fuzz_regress_test.cpp - cases the fuzz targets found, kept so that they stay mended.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "probe/checks.h"
#include "probe/mail/smtp_connection.h"
#include "probe/point_args.h"
#include "sondel/points.h"

namespace {

constexpr int kWaitMs = 10000; // bounds every wait of the peer

sondel::PointArgs loopbackArgs(uint16_t port) {
    sondel::PointArgs a;
    a.name = "regress";
    a.host = "127.0.0.1";
    a.port = port;
    a.checkSeconds = 60;
    a.user = "ann";
    a.password = "pw";
    a.logFile = "/dev/null";
    return a;
}

// A listener whose accept queue holds one connection that nobody accepts, so that the next
// client's connect waits in the kernel (its SYN is dropped and sent again a second later).
class FullListener {
public:
    FullListener() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        m_ok = ::bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(m_listen, 0) == 0 &&
               ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&sa), &len) == 0;
        m_port = ntohs(sa.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_ok = m_ok && ::connect(m_filler, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    ~FullListener() {
        ::close(m_filler);
        ::close(m_listen);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    bool ok() const { return m_ok; }
    uint16_t port() const { return m_port; }

    // Frees the queue, accepts the client and answers each of its lines with the next reply
    // of 'replies' ("" ends the dialogue). Returns what the client sent.
    std::string serve(const std::vector<std::string>& replies) {
        const int filler = acceptOne();
        if (filler >= 0) ::close(filler);
        const int fd = acceptOne();
        if (fd < 0) return "<no client>";
        std::string transcript;
        size_t next = 0;
        if (!replies.empty()) (void)::send(fd, replies[next].data(), replies[next].size(), MSG_NOSIGNAL);
        char buf[512];
        pollfd p{fd, POLLIN, 0};
        while (++next < replies.size() && ::poll(&p, 1, kWaitMs) == 1) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            transcript.append(buf, static_cast<size_t>(n));
            (void)::send(fd, replies[next].data(), replies[next].size(), MSG_NOSIGNAL);
        }
        while (::poll(&p, 1, kWaitMs) == 1) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            transcript.append(buf, static_cast<size_t>(n));
        }
        ::close(fd);
        return transcript;
    }

private:
    int acceptOne() {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) != 1) return -1;
        return ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    }

    int m_listen = -1;
    int m_filler = -1;
    uint16_t m_port = 0;
    bool m_ok = false;
};

void onSignal(int) {}

// A handler without SA_RESTART, as a host program or a profiler may install one.
class SignalHandler {
public:
    SignalHandler() {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR1, &sa, &m_old);
    }
    ~SignalHandler() { sigaction(SIGUSR1, &m_old, nullptr); }
    SignalHandler(const SignalHandler&) = delete;
    SignalHandler& operator=(const SignalHandler&) = delete;

private:
    struct sigaction m_old {};
};

// Runs 'client' on a thread of its own and interrupts it with signals while its connect waits
// for the full listener; then lets the connection through and plays 'replies'.
std::string runInterrupted(FullListener& server, const std::function<void()>& client,
                           const std::vector<std::string>& replies) {
    SignalHandler handler;
    std::atomic<bool> done{false};
    std::thread t([&] {
        client();
        done = true;
    });
    const pthread_t target = t.native_handle();
    for (int i = 0; i < 30 && !done; ++i) {
        pthread_kill(target, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::thread signals([&] {
        for (int i = 0; i < 500 && !done; ++i) {
            pthread_kill(target, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const std::string transcript = done ? std::string("<client gave up at once>") : server.serve(replies);
    signals.join();
    t.join();
    return transcript;
}

// A signal that interrupts a blocking connect must not fail the check: the connection goes
// on in the kernel, and the check waits for its outcome as it would have without the signal.
TEST(FuzzRegress, SignalDuringConnectDoesNotFailTheCheck) {
    const std::string host = [] {
        char name[100] = {};
        ::gethostname(name, sizeof name - 1);
        return std::string(name);
    }();
    const struct {
        const char* name;
        std::function<int(uint16_t)> run;
        std::vector<std::string> replies;
        int result;
        std::string transcript;
    } cases[] = {
        {"POP3 check",
         [](uint16_t port) {
             CPop3Point point(loopbackArgs(port));
             sondel::CheckPop3(point);
             return static_cast<int>(point.m_nResult);
         },
         {"+OK\r\n", "+OK\r\n", "+OK\r\n", "+OK\r\n"}, 0, "USER ann\r\nPASS pw\r\nQUIT\r\n"},
        {"SMTP connect",
         [](uint16_t port) {
             sondel::CSMTPConnection c;
             return c.Connect("127.0.0.1", port);
         },
         {"220 hi\r\n", "250 ok\r\n", "221 bye\r\n"}, 0, "HELO " + host + "\r\nQUIT\r\n"},
        {"TCP-port check",
         [](uint16_t port) {
             CAllPoint point(loopbackArgs(port));
             sondel::CheckPort(point);
             return static_cast<int>(point.m_nResult);
         },
         {}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FullListener server;
        ASSERT_TRUE(server.ok());
        int result = -1;
        const std::string transcript =
            runInterrupted(server, [&] { result = c.run(server.port()); }, c.replies);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(transcript, c.transcript);
    }
}

} // namespace
