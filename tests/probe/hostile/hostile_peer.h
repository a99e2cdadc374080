// hostile_peer.h - a loopback server that misbehaves on purpose, the same way on every connection.
//
// The peer accepts connections until it is stopped and serves each on a thread of its own:
// it waits for what the client says first (an HTTP request head, or the first bytes of a TLS
// hello), then goes silent, trickles a text a byte a second, floods a megabyte without a line
// end, resets the connection in the middle of a reply, stalls a TLS handshake, or sends a
// body that never ends. Every behaviour is bounded in bytes or ends with the client, and
// stop() ends every connection at once, so no peer outlives its test.
#ifndef TESTS_PROBE_HOSTILE_HOSTILE_PEER_H
#define TESTS_PROBE_HOSTILE_HOSTILE_PEER_H

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "support/net_util.h"

namespace testsupport {

enum class Misbehaviour {
    Silent,      // accepts and never speaks
    Trickle,     // one byte of the text a second, a fixed number of bytes, then closes
    TrickleBody, // the text (an HTTP response head) at once, then body bytes one a second, then closes
    Flood,       // the text, then 1 MB without CR LF, then silence
    Reset,       // the text (part of a reply), then a reset (SO_LINGER 0 and close)
    TlsStall,    // takes the client's hello, answers the first bytes of a record, then stalls
    EndlessBody, // the text (an HTTP response head), then body bytes for as long as they are read
};

// What the client says first and the peer waits for before it misbehaves.
enum class FirstWords { None, HttpHead, AnyBytes };

struct PeerPlan {
    Misbehaviour how = Misbehaviour::Silent;
    FirstWords waitFor = FirstWords::None;
    // Greeting, reply part or response head, by behaviour. With '|' in it, each part before the
    // last is a well-formed reply that the peer sends before it waits for the client's next line
    // (the first part is the greeting); the misbehaviour starts after the last such line and uses
    // the last part.
    std::string text;
    size_t trickleBytes = 0; // Trickle: bytes sent before the close (the text repeats)
};

class HostilePeer {
public:
    static constexpr size_t kFloodBytes = 1u << 20;
    static constexpr size_t kEndlessCapBytes = 1u << 30; // the "endless" body still ends somewhere
    static constexpr int kSliceMs = 50;                  // how often a waiting peer looks at stop
    static constexpr int kTrickleGapMs = 1000;
    static constexpr int kResetDelayMs = 300; // the client has read the part before the reset
    static constexpr int kFirstWordsMs = 3000;

    // Listens on addr:port (port 0: a free one). ok() tells whether the bind worked.
    HostilePeer(PeerPlan plan, const char* addr = "127.0.0.1", uint16_t port = 0) : m_plan(std::move(plan)) {
        m_listen = listenTcp(addr, port, 16, &m_port);
        if (m_listen < 0) return;
        m_threads.fetch_add(1);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~HostilePeer() { stop(); }
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    bool ok() const { return m_listen >= 0; }
    uint16_t port() const { return m_port; }
    int connections() const { return m_connections.load(); }
    // Threads of this peer that are running now (its acceptor and its connections).
    int liveThreads() const { return m_threads.load(); }

    // Ends every connection and joins every thread of the peer.
    void stop() {
        m_stop.store(true);
        if (m_acceptor.joinable()) m_acceptor.join();
        std::list<std::thread> served;
        {
            std::lock_guard<std::mutex> g(m_lock);
            served.swap(m_served);
        }
        for (std::thread& t : served)
            t.join();
        if (m_listen >= 0) ::close(m_listen);
        m_listen = -1;
    }

private:
    // Waits until fd has events, at most ms or until stop; the poll result.
    int waitFor(int fd, short events, int ms) const {
        for (int left = ms; left > 0 && !m_stop.load(); left -= kSliceMs) {
            pollfd p{fd, events, 0};
            const int r = ::poll(&p, 1, std::min(left, kSliceMs));
            if (r != 0) return r;
        }
        return 0;
    }

    // Sleeps ms, or less when the peer stops; false when it stopped.
    bool pause(int ms) const {
        for (int left = ms; left > 0 && !m_stop.load(); left -= kSliceMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kSliceMs)));
        return !m_stop.load();
    }

    // Sends all of data unless the client goes away or the peer stops.
    bool sendAll(int fd, const char* data, size_t size) const {
        size_t off = 0;
        while (off < size) {
            if (waitFor(fd, POLLOUT, 5000) <= 0) return false;
            const ssize_t n = ::send(fd, data + off, size - off, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }
    bool sendAll(int fd, const std::string& s) const { return sendAll(fd, s.data(), s.size()); }

    // Reads and drops what the client sends until it closes or the peer stops.
    void drain(int fd) const {
        char buf[4096];
        while (waitFor(fd, POLLIN, 60000) > 0)
            if (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) == 0) return;
    }

    void awaitFirstWords(int fd) const {
        if (m_plan.waitFor == FirstWords::None) return;
        std::string got;
        char buf[4096];
        while (waitFor(fd, POLLIN, kFirstWordsMs) > 0) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) return;
            got.append(buf, static_cast<size_t>(n));
            if (m_plan.waitFor == FirstWords::AnyBytes) return;
            if (got.find("\r\n\r\n") != std::string::npos || got.size() > 65536) return;
        }
    }

    // Waits for one line from the client; false when it closed or the peer stops.
    bool awaitLine(int fd) const {
        char c = 0;
        while (waitFor(fd, POLLIN, kFirstWordsMs) > 0) {
            if (::recv(fd, &c, 1, MSG_DONTWAIT) <= 0) return false;
            if (c == '\n') return true;
        }
        return false;
    }

    // Plays the well-formed replies before the misbehaviour; the text the misbehaviour uses.
    bool playPrelude(int fd, std::string& payload) const {
        payload = m_plan.text;
        for (size_t bar = payload.find('|'); bar != std::string::npos; bar = payload.find('|')) {
            if (!sendAll(fd, payload.substr(0, bar)) || !awaitLine(fd)) return false;
            payload.erase(0, bar + 1);
        }
        return true;
    }

    void serve(int fd) {
        awaitFirstWords(fd);
        std::string text;
        if (!playPrelude(fd, text)) {
            ::close(fd);
            m_threads.fetch_sub(1);
            return;
        }
        switch (m_plan.how) {
        case Misbehaviour::Silent:
            drain(fd);
            break;
        case Misbehaviour::Trickle:
            for (size_t i = 0; i < m_plan.trickleBytes && !text.empty(); ++i) {
                if (i && !pause(kTrickleGapMs)) break;
                if (!sendAll(fd, &text[i % text.size()], 1)) break;
            }
            break;
        case Misbehaviour::TrickleBody:
            if (!sendAll(fd, text)) break;
            for (size_t i = 0; i < m_plan.trickleBytes; ++i)
                if (!pause(kTrickleGapMs) || !sendAll(fd, "x", 1)) break;
            break;
        case Misbehaviour::Flood: {
            const std::string flood(kFloodBytes, 'A');
            if (sendAll(fd, text) && sendAll(fd, flood)) drain(fd);
            break;
        }
        case Misbehaviour::Reset: {
            (void)sendAll(fd, text);
            (void)pause(kResetDelayMs);
            linger hard{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            break;
        }
        case Misbehaviour::TlsStall: {
            // A handshake record header that promises a ServerHello, and one byte of it.
            static const char kRecordStart[] = {0x16, 0x03, 0x03, 0x00, 0x5a, 0x02};
            if (sendAll(fd, kRecordStart, sizeof kRecordStart)) drain(fd);
            break;
        }
        case Misbehaviour::EndlessBody: {
            const std::string chunk(64 * 1024, 'a');
            if (!sendAll(fd, text)) break;
            for (size_t sent = 0; sent < kEndlessCapBytes && sendAll(fd, chunk);)
                sent += chunk.size();
            break;
        }
        }
        ::close(fd);
        m_threads.fetch_sub(1);
    }

    void acceptLoop() {
        while (waitFor(m_listen, POLLIN, 1 << 30) > 0) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            m_connections.fetch_add(1);
            m_threads.fetch_add(1);
            std::lock_guard<std::mutex> g(m_lock);
            m_served.emplace_back([this, fd] { serve(fd); });
        }
        m_threads.fetch_sub(1);
    }

    PeerPlan m_plan;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_threads{0};
    std::mutex m_lock;
    std::list<std::thread> m_served;
    std::thread m_acceptor;
};

// A peer on port 25 of a loopback address 127.0.0.x of its own (several tests may want port 25
// at once, each on another address): tries random addresses until one binds.
inline std::string bindPort25(PeerPlan plan, std::unique_ptr<HostilePeer>& out) {
    std::random_device rd;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::string addr = "127.0.0." + std::to_string(2 + rd() % 253);
        auto peer = std::make_unique<HostilePeer>(plan, addr.c_str(), 25);
        if (peer->ok()) {
            out = std::move(peer);
            return addr;
        }
    }
    return "";
}

} // namespace testsupport

#endif
