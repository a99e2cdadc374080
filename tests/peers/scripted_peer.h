// scripted_peer.h - a one-connection TCP peer that plays a table of command -> reply steps.
//
// The peer listens on a loopback address, accepts one client, and for each step reads what
// the step awaits (nothing, one line, or mail data up to "\r\n.\r\n"), then sends the reply
// pieces with a pause between them, closes, or goes silent. Everything the client sent is
// kept as the transcript. Every wait is bounded, so a peer never outlives its test by much.
#ifndef TESTS_PEERS_SCRIPTED_PEER_H
#define TESTS_PEERS_SCRIPTED_PEER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/net_util.h"

namespace testsupport {

enum class Await { Nothing, Line, Data };
enum class Then { Reply, Close, Silent };

struct PeerStep {
    Await await;
    std::vector<std::string> pieces; // sent one by one, a pause between them
    Then then = Then::Reply;
};

class ScriptedPeer {
public:
    static constexpr int kWaitMs = 15000;   // longest wait for the client at any point
    static constexpr int kPieceGapMs = 150; // pause between two reply pieces

    // Listens on addr:port (port 0: any free port). ok() tells whether the bind worked.
    ScriptedPeer(std::vector<PeerStep> script, const char* addr = "127.0.0.1", uint16_t port = 0)
        : m_script(std::move(script)) {
        m_listen = listenTcp(addr, port, 4, &m_port);
        if (m_listen < 0) return;
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedPeer() { finish(); }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    bool ok() const { return m_listen >= 0; }
    uint16_t port() const { return m_port; }

    // Waits for the peer to end (the client closed, or a wait ran out) and returns all the
    // bytes the client sent.
    std::string finish() {
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) ::close(m_listen);
        m_listen = -1;
        std::lock_guard<std::mutex> g(m_lock);
        return m_transcript;
    }

private:
    bool waitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, kWaitMs) == 1;
    }

    // Reads from the client until the transcript ends with 'until' (empty: until EOF).
    bool readUntil(int fd, const std::string& until) {
        char buf[4096];
        for (;;) {
            {
                std::lock_guard<std::mutex> g(m_lock);
                if (!until.empty() && m_transcript.size() >= m_mark + until.size() &&
                    m_transcript.compare(m_transcript.size() - until.size(), until.size(), until) == 0) {
                    m_mark = m_transcript.size();
                    return true;
                }
            }
            if (!waitReadable(fd)) return false;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            std::lock_guard<std::mutex> g(m_lock);
            m_transcript.append(buf, static_cast<size_t>(n));
        }
    }

    void run() {
        if (!waitReadable(m_listen)) return;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        bool open = true;
        for (const PeerStep& step : m_script) {
            if (step.await == Await::Line && !readUntil(fd, "\n")) break;
            if (step.await == Await::Data && !readUntil(fd, "\r\n.\r\n")) break;
            if (step.then == Then::Close) {
                ::close(fd);
                open = false;
                break;
            }
            if (step.then == Then::Silent) break;
            for (size_t i = 0; i < step.pieces.size(); ++i) {
                if (i) std::this_thread::sleep_for(std::chrono::milliseconds(kPieceGapMs));
                (void)::send(fd, step.pieces[i].data(), step.pieces[i].size(), MSG_NOSIGNAL);
            }
        }
        if (open) {
            readUntil(fd, ""); // the rest, until the client closes
            ::close(fd);
        }
    }

    std::vector<PeerStep> m_script;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::mutex m_lock;
    std::string m_transcript;
    size_t m_mark = 0; // end of the part of the transcript already matched
    std::thread m_thread;
};

} // namespace testsupport

#endif
