// scripted_http_peer.h - a byte-exact HTTP peer on loopback: it answers every connection with one script.
#ifndef TESTS_INET_SCRIPTED_HTTP_PEER_H
#define TESTS_INET_SCRIPTED_HTTP_PEER_H

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/net_util.h"

namespace testsupport {

// What the peer does with each connection, after it has read the request's head.
struct HttpScript {
    std::vector<std::string> pieces; // sent in order, with a short pause between two pieces
    bool holdOpen = false;           // after the pieces: keep the connection open and say nothing
    bool closeAtOnce = false;        // read the request, send nothing, close
};

class ScriptedHttpPeer {
public:
    explicit ScriptedHttpPeer(HttpScript script) : m_script(std::move(script)) {
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedHttpPeer() {
        m_stop = true;
        m_thread.join();
    }
    ScriptedHttpPeer(const ScriptedHttpPeer&) = delete;
    ScriptedHttpPeer& operator=(const ScriptedHttpPeer&) = delete;

    uint16_t port() const { return m_listener.port(); }

    // The request heads received so far, in order.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_requests;
    }

private:
    // Waits until fd is readable or the peer stops; false on stop.
    bool waitReadable(int fd) const {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }

    void run() {
        while (waitReadable(m_listener.fd())) {
            int fd = ::accept4(m_listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd) {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && waitReadable(fd)) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_requests.push_back(head);
        }
        if (m_script.closeAtOnce) return;
        for (size_t i = 0; i < m_script.pieces.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (!sendAll(fd, m_script.pieces[i])) return;
        }
        if (m_script.holdOpen) {
            // Silent until the client gives up (end of file) or the peer stops.
            while (waitReadable(fd))
                if (::recv(fd, buf, sizeof buf, 0) <= 0) return;
        }
    }

    bool sendAll(int fd, const std::string& data) const {
        size_t off = 0;
        while (off < data.size() && !m_stop) {
            ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }

    HttpScript m_script;
    Listener m_listener;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A complete response head with the given status line tail and extra header lines.
inline std::string httpHead(const char* status, const std::string& headers) {
    return std::string("HTTP/1.1 ") + status + "\r\n" + headers + "\r\n";
}

} // namespace testsupport

#endif
