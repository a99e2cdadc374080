// report_limit.cpp - the limit for each check: a plain libcurl GET and raw socket dialogues, for bench/report.
//
// Usage: report_limit INET_PORTS MAIL_PORTS RUNS [ITEM...]. Prints one JSON line per item (as report_checks):
//   http https   libcurl GET of /index.html on a fresh connection, the page searched for the text;
//                HTTPS verifies the certificate against the test CA
//   ftp          greeting, USER, PASS, QUIT on a blocking socket
//   pop3         greeting, USER, PASS, QUIT
//   smtp         greeting, EHLO, QUIT;  smtp_login the same with AUTH LOGIN
//   pop3_wrong smtp_wrong   the log-in with a wrong password, up to the server's refusal
// The easy handle is kept between GETs (its loaded CA store with it), but never its connection.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "measure.h"

namespace {

constexpr double kMaxSecondsPerItem = 60;
constexpr int kReadDeadlineMs = 5000;
constexpr int kMaxReplyLines = 100;

std::map<std::string, std::string> g_inet;
std::map<std::string, std::string> g_mail;

uint16_t portOf(const std::map<std::string, std::string>& keys, const char* key) {
    auto it = keys.find(key);
    return it == keys.end() ? 0 : static_cast<uint16_t>(std::atoi(it->second.c_str()));
}

struct Page {
    std::string text;
    bool found = false;
    std::string tail;
};

size_t searchWrite(char* data, size_t size, size_t n, void* user) {
    Page* page = static_cast<Page*>(user);
    page->tail.append(data, size * n);
    if (page->tail.find(page->text) != std::string::npos) page->found = true;
    if (page->tail.size() > page->text.size()) page->tail.erase(0, page->tail.size() - page->text.size());
    return size * n;
}

void measureGet(const char* name, bool https, int runs) {
    std::string url = std::string(https ? "https" : "http") + "://127.0.0.1:" +
                      std::to_string(portOf(g_inet, https ? "https" : "http")) + "/index.html";
    CURL* e = curl_easy_init();
    Page page;
    page.text = g_inet["page_text"];
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_CAINFO, g_inet["ca_file"].c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr); // with a CA directory libcurl reloads the store per GET
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &searchWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &page);
    report::measure(name, runs, kMaxSecondsPerItem, [&] {
        page.found = false;
        page.tail.clear();
        CURLcode rc = curl_easy_perform(e);
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        return report::Outcome{rc == CURLE_OK && status == 200 && page.found, static_cast<int>(rc)};
    });
    curl_easy_cleanup(e);
}

// A blocking loopback connection with a deadline on each read.
class Dialogue {
public:
    explicit Dialogue(uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(port);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) close();
    }
    ~Dialogue() { close(); }

    // Reads one whole reply: up to a line that starts with prefix, or with a 3-digit code and a
    // space (multi-line FTP and SMTP replies). true when it begins with expect.
    bool reply(const char* expect) {
        std::string line;
        for (int n = 0; n < kMaxReplyLines; ++n) {
            if (!readLine(line)) return false;
            bool numeric = line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0]));
            if (!numeric || line[3] == ' ') return line.compare(0, std::strlen(expect), expect) == 0;
        }
        return false;
    }
    bool say(const std::string& command) {
        std::string s = command + "\r\n";
        return m_fd >= 0 && ::send(m_fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    bool exchange(const std::string& command, const char* expect) { return say(command) && reply(expect); }

private:
    bool readLine(std::string& line) {
        for (int n = 0; n < kMaxReplyLines; ++n) {
            size_t eol = m_buffer.find("\r\n");
            if (eol != std::string::npos) {
                line = m_buffer.substr(0, eol);
                m_buffer.erase(0, eol + 2);
                return true;
            }
            pollfd p{m_fd, POLLIN, 0};
            if (m_fd < 0 || ::poll(&p, 1, kReadDeadlineMs) != 1) return false;
            char chunk[4096];
            ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0) return false;
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
        return false;
    }
    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    std::string m_buffer;
};

std::string base64(const std::string& in) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < in.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

report::Outcome ftpLogin() {
    Dialogue d(portOf(g_inet, "ftp"));
    bool ok = d.reply("220") && d.exchange("USER " + g_inet["ftp_user"], "331") &&
              d.exchange("PASS " + g_inet["ftp_password"], "230") && d.exchange("QUIT", "221");
    return {ok, 0};
}

// With a wrong password, passing means the server's -ERR arrived.
report::Outcome pop3Login(const std::string& password) {
    Dialogue d(portOf(g_mail, "pop3"));
    bool right = password == g_mail["pop3_password"];
    bool ok = d.reply("+OK") && d.exchange("USER " + g_mail["pop3_user"], "+OK") &&
              d.exchange("PASS " + password, right ? "+OK" : "-ERR") && d.exchange("QUIT", "+OK");
    return {ok, 0};
}

// With a wrong password, passing means the server's 535 arrived.
report::Outcome smtpHello(bool logon, const std::string& password = g_mail["smtp_password"]) {
    Dialogue d(portOf(g_mail, logon ? "smtp_auth" : "smtp"));
    bool right = password == g_mail["smtp_password"];
    bool ok = d.reply("220") && d.exchange("EHLO localhost", "250");
    if (ok && logon)
        ok = d.exchange("AUTH LOGIN", "334") && d.exchange(base64(g_mail["smtp_user"]), "334") &&
             d.exchange(base64(password), right ? "235" : "535");
    ok = ok && d.exchange("QUIT", "221");
    return {ok, 0};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: report_limit INET_PORTS MAIL_PORTS RUNS\n");
        return 2;
    }
    g_inet = report::readKeys(argv[1]);
    g_mail = report::readKeys(argv[2]);
    const int runs = std::atoi(argv[3]);
    std::vector<std::string> items(argv + 4, argv + argc);
    if (items.empty()) items = {"http", "https", "ftp", "pop3", "smtp", "smtp_login", "pop3_wrong", "smtp_wrong"};
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (const std::string& item : items) {
        if (item == "http") measureGet("http", false, runs);
        else if (item == "https") measureGet("https", true, runs);
        else if (item == "ftp") report::measure("ftp", runs, kMaxSecondsPerItem, ftpLogin);
        else if (item == "pop3")
            report::measure("pop3", runs, kMaxSecondsPerItem, [] { return pop3Login(g_mail["pop3_password"]); });
        else if (item == "pop3_wrong")
            report::measure("pop3_wrong", 10, kMaxSecondsPerItem, [] { return pop3Login("wrong-password"); });
        else if (item == "smtp") report::measure("smtp", runs, kMaxSecondsPerItem, [] { return smtpHello(false); });
        else if (item == "smtp_login")
            report::measure("smtp_login", runs, kMaxSecondsPerItem, [] { return smtpHello(true); });
        else if (item == "smtp_wrong")
            report::measure("smtp_wrong", 10, kMaxSecondsPerItem, [] { return smtpHello(true, "wrong-password"); });
        else std::fprintf(stderr, "unknown item %s\n", item.c_str());
    }
    curl_global_cleanup();
    return 0;
}
