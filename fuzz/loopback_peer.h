// loopback_peer.h - a one-client peer on 127.0.0.1 that plays fuzz bytes to the client, then closes.
//
// The first input byte is the control byte; the rest is what the peer sends. In stream mode the
// rest goes out in (control & 7) + 1 equal pieces, back to back. In dialogue mode (control & 8)
// the rest is split at each NUL byte (empty pieces are dropped), and after each piece that ends a
// line the peer waits a little for the client's next line before it sends the next piece, as a
// server does between replies. (After a piece that ends inside a line it does not wait: a
// line-based client waits for the rest of the line first.) After the last piece the
// peer ends its half of the connection (FIN), reads what the client still sends until the
// client closes, and closes. Every wait is bounded, so a run never hangs on the peer.
#ifndef FUZZ_LOOPBACK_PEER_H
#define FUZZ_LOOPBACK_PEER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace fuzzpeer {

constexpr uint8_t kDialogueBit = 8;
constexpr size_t kMaxPieces = 16;
constexpr int kLineWaitMs = 10;    // wait for the client's line before the next dialogue piece
constexpr int kAcceptWaitMs = 3000; // the client connects at once; this only bounds a failure
constexpr int kDrainWaitMs = 3000;  // the client closes when its run ends

struct Script {
    std::vector<std::string> pieces;
    bool dialogue = false;
};

// The pieces that the control byte makes of body.
inline Script makeScript(uint8_t control, const uint8_t* body, size_t size) {
    Script s;
    s.dialogue = (control & kDialogueBit) != 0;
    const char* text = reinterpret_cast<const char*>(body);
    if (s.dialogue) {
        size_t from = 0;
        for (size_t i = 0; i <= size; ++i) {
            if (i < size && body[i] != 0) continue;
            if (s.pieces.size() + 1 == kMaxPieces) i = size; // the last piece takes the rest
            if (i > from) s.pieces.emplace_back(text + from, i - from);
            from = i + 1;
        }
        return s;
    }
    const size_t n = (control & 7u) + 1;
    for (size_t k = 0; k < n; ++k) {
        const size_t from = k * size / n;
        const size_t to = (k + 1) * size / n;
        if (to > from) s.pieces.emplace_back(text + from, to - from);
    }
    return s;
}

class LoopbackPeer {
public:
    LoopbackPeer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = 0;
        socklen_t len = sizeof sa;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
            std::perror("loopback peer: listen on 127.0.0.1");
            std::abort();
        }
        m_port = ntohs(sa.sin_port);
    }
    ~LoopbackPeer() {
        finish();
        ::close(m_listen);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t port() const { return m_port; }

    // Starts playing script to the next client that connects.
    void start(Script script) {
        finish();
        m_thread = std::thread([this, s = std::move(script)] { play(s); });
    }
    // Waits until the peer has closed its connection.
    void finish() {
        if (m_thread.joinable()) m_thread.join();
    }

private:
    // A signal (libFuzzer's timer) does not cut a wait short.
    static bool readable(int fd, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
            if (r >= 0 || errno != EINTR) return r == 1;
        }
    }

    // Reads from the client until it has sent 'lines' line ends in all, or kLineWaitMs passed.
    void awaitLines(int fd, size_t lines, size_t& seen) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLineWaitMs);
        while (seen < lines) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readable(fd, static_cast<int>(left.count()))) return;
            char buf[512];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i) seen += buf[i] == '\n';
        }
    }

    void play(const Script& s) {
        if (!readable(m_listen, kAcceptWaitMs)) return;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        size_t seen = 0;  // line ends received from the client
        size_t turns = 0; // pieces after which the client was to answer
        for (size_t i = 0; i < s.pieces.size(); ++i) {
            if (i && s.dialogue && s.pieces[i - 1].back() == '\n') awaitLines(fd, ++turns, seen);
            (void)::send(fd, s.pieces[i].data(), s.pieces[i].size(), MSG_NOSIGNAL);
        }
        ::shutdown(fd, SHUT_WR);
        char buf[512];
        while (readable(fd, kDrainWaitMs) && ::recv(fd, buf, sizeof buf, 0) > 0) {
        }
        ::close(fd);
    }

    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

// The one peer of a fuzz process; the listener lives as long as the process.
inline LoopbackPeer& peer() {
    static LoopbackPeer* p = new LoopbackPeer;
    return *p;
}

// Aborts with a finding when a run took as long as the client's own reply time-out: the peer
// closed right after its last piece, so the client had no reason to sit out a time-out.
inline void checkNoTimeoutWaited(std::chrono::steady_clock::time_point start, long timeoutMs, const char* what) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (ms >= timeoutMs) {
        std::fprintf(stderr, "finding: %s took %lld ms against a peer that had closed (time-out %ld ms)\n", what,
                     static_cast<long long>(ms), timeoutMs);
        std::abort();
    }
}

} // namespace fuzzpeer

#endif
