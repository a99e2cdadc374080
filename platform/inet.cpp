// inet.cpp - the internet layer over libcurl's multi interface: handles, pulled reads, error numbers.
#include "platform/inet.h"
#include "platform/trust_store.h"
#include "platform/url_split.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Defaults in milliseconds; setInetTimeoutsForTest restores them when given 0, and configureCommon
// and step read the live values from settings().
constexpr uint32_t kDefaultConnectMs = 60000;
constexpr uint32_t kDefaultIdleMs = 30000;
// Longest one transfer may take from its start, however steadily bytes trickle in.
constexpr uint32_t kDefaultTransferMs = 300000;
// Passed as CURLOPT_MAXREDIRS; a longer chain ends with CURLE_TOO_MANY_REDIRECTS, which
// mapCurlError turns into kHttpInvalidServerResponse for HTTP.
constexpr long kMaxRedirects = 20;
// Cap on the total bytes of header lines kept for one response; lines arriving past it are
// dropped, so findHeader cannot see them.
constexpr size_t kHeaderStoreBytes = 64 * 1024;
// Longest single wait in step, so the transfer limit and the idle time-out are checked at least
// this often even while the peer is silent.
constexpr int kPollSliceMs = 200;

// Per thread, so lastInetError never sees a failure recorded on another thread; calls that succeed
// leave it unchanged.
thread_local uint32_t t_lastError = 0;

// Returns false after recording error, so that a failing step reads "return fail(...)".
bool fail(uint32_t error) {
    t_lastError = error;
    return false;
}

std::once_flag g_curlOnce;
bool g_curlReady = false;

bool curlReady() {
    // curl_global_init runs at most once per process; if it fails, g_curlReady stays false and
    // every later internetOpen fails with kInetInternalError.
    std::call_once(g_curlOnce, [] { g_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return g_curlReady;
}

// The mutex guards caSet and caFile together, while the time-outs are atomics that running
// transfers reload on each step.
struct Settings {
    std::mutex lock;
    bool caSet = false;
    std::string caFile;
    std::atomic<uint32_t> connectMs{kDefaultConnectMs};
    std::atomic<uint32_t> idleMs{kDefaultIdleMs};
    std::atomic<uint32_t> transferMs{kDefaultTransferMs};
};

Settings& settings() {
    static Settings s;
    return s;
}

// An explicit setInetCaFile wins, even with an empty path; otherwise SONDEL_CA_FILE is read on
// each call, and an empty result leaves libcurl's default bundle.
std::string caFile() {
    Settings& s = settings();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.caSet) return s.caFile;
    const char* env = std::getenv("SONDEL_CA_FILE");
    return env ? env : "";
}

// One multi handle per thread for HTTP transfers: it keeps the name cache from one check to
// the next. Its connections are never kept (FORBID_REUSE).
struct ThreadMulti {
    CURLM* multi = nullptr;
    ~ThreadMulti() {
        if (multi) curl_multi_cleanup(multi);
    }
};

// Created lazily on the thread's first request and cleaned up when the thread exits; if
// curl_multi_init fails it stays null, is retried on the next call, and the Transfer built on it
// reports itself invalid.
CURLM* threadMulti() {
    thread_local ThreadMulti t;
    if (!t.multi) t.multi = curl_multi_init();
    return t.multi;
}

// CURLcode to WinINet number, for HTTP and for FTP.
struct CurlErrorRow {
    CURLcode code;
    uint32_t http;
    uint32_t ftp;
};

// Rows are scanned in order and a code not listed maps to kInetInternalError. Example:
// CURLE_WEIRD_SERVER_REPLY gives kHttpInvalidServerResponse for HTTP but kInetExtendedError for
// FTP.
constexpr std::array<CurlErrorRow, 31> kCurlErrors{{
    {CURLE_UNSUPPORTED_PROTOCOL, kHttpInvalidServerResponse, kInetUnrecognizedScheme}, // HTTP/0.9 reply
    {CURLE_URL_MALFORMAT, kInetInvalidUrl, kInetInvalidUrl},
    {CURLE_COULDNT_RESOLVE_PROXY, kInetNameNotResolved, kInetNameNotResolved},
    {CURLE_COULDNT_RESOLVE_HOST, kInetNameNotResolved, kInetNameNotResolved},
    {CURLE_COULDNT_CONNECT, kInetCannotConnect, kInetCannotConnect},
    {CURLE_WEIRD_SERVER_REPLY, kHttpInvalidServerResponse, kInetExtendedError},
    {CURLE_REMOTE_ACCESS_DENIED, kInetExtendedError, kInetExtendedError},
    {CURLE_FTP_ACCEPT_FAILED, kInetExtendedError, kInetExtendedError},
    {CURLE_FTP_WEIRD_PASS_REPLY, kInetLoginFailure, kInetLoginFailure},
    {CURLE_FTP_ACCEPT_TIMEOUT, kInetTimeout, kInetTimeout},
    {CURLE_FTP_WEIRD_PASV_REPLY, kInetExtendedError, kInetExtendedError},
    {CURLE_FTP_WEIRD_227_FORMAT, kInetExtendedError, kInetExtendedError},
    {CURLE_FTP_CANT_GET_HOST, kInetExtendedError, kInetExtendedError},
    {CURLE_FTP_COULDNT_SET_TYPE, kInetExtendedError, kInetExtendedError},
    {CURLE_PARTIAL_FILE, kInetConnectionAborted, kInetConnectionAborted},
    {CURLE_FTP_COULDNT_RETR_FILE, kInetExtendedError, kInetExtendedError},
    {CURLE_QUOTE_ERROR, kInetExtendedError, kInetExtendedError},
    {CURLE_OUT_OF_MEMORY, kErrorNotEnoughMemory, kErrorNotEnoughMemory},
    {CURLE_OPERATION_TIMEDOUT, kInetTimeout, kInetTimeout},
    {CURLE_FTP_PORT_FAILED, kInetExtendedError, kInetExtendedError},
    {CURLE_SSL_CONNECT_ERROR, kInetSecurityChannelError, kInetSecurityChannelError},
    {CURLE_TOO_MANY_REDIRECTS, kHttpInvalidServerResponse, kInetExtendedError},
    {CURLE_GOT_NOTHING, kHttpInvalidServerResponse, kInetExtendedError},
    {CURLE_SEND_ERROR, kInetConnectionAborted, kInetConnectionAborted},
    {CURLE_RECV_ERROR, kInetConnectionReset, kInetConnectionReset},
    {CURLE_SSL_CERTPROBLEM, kInetSecurityChannelError, kInetSecurityChannelError},
    {CURLE_SSL_CIPHER, kInetSecurityChannelError, kInetSecurityChannelError},
    {CURLE_SSL_CACERT_BADFILE, kInetInternalError, kInetInternalError},
    {CURLE_LOGIN_DENIED, kInetLoginFailure, kInetLoginFailure},
    {CURLE_REMOTE_FILE_NOT_FOUND, kInetExtendedError, kInetExtendedError},
    {CURLE_BAD_CONTENT_ENCODING, kHttpInvalidServerResponse, kInetExtendedError},
}};

// Results of the TLS chain verification (X509_V_ERR_*) and what WinINet calls them.
struct VerifyRow {
    long result;
    uint32_t error;
};

// Consulted only for CURLE_PEER_FAILED_VERIFICATION; a verification result not listed here becomes
// kInetSecInvalidCert.
constexpr std::array<VerifyRow, 13> kVerifyErrors{{
    {0, kInetSecCertCnInvalid}, // the chain was good: libcurl's own host name check failed,
    {1, kInetSecCertCnInvalid}, // which it reports as 1 (unspecified) after the handshake
    {2, kInetInvalidCa},        // unable to get issuer certificate
    {9, kInetSecCertDateInvalid},  // not yet valid
    {10, kInetSecCertDateInvalid}, // expired
    {18, kInetInvalidCa},          // self-signed leaf
    {19, kInetInvalidCa},          // self-signed certificate in the chain
    {20, kInetInvalidCa},          // issuer not known locally
    {21, kInetInvalidCa},          // unable to verify the leaf signature
    {24, kInetInvalidCa},          // the issuer is no CA
    {27, kInetInvalidCa},          // not trusted
    {62, kInetSecCertCnInvalid},   // host name mismatch
    {64, kInetSecCertCnInvalid},   // IP address mismatch
}};

// A std::array given fewer initializers zero-fills the rest, so a zero code or result in the last
// row means the stated count is larger than the rows written.
static_assert(kCurlErrors.back().code != CURLE_OK, "every row of kCurlErrors is filled");
static_assert(kVerifyErrors.back().result != 0, "every row of kVerifyErrors is filled");

// service picks the column: kInetServiceFtp takes the FTP one and any other value the HTTP one.
// easy must be the failed transfer, since a verification failure is refined through its
// CURLINFO_SSL_VERIFYRESULT.
uint32_t mapCurlError(CURLcode code, CURL* easy, uint32_t service) {
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
        long verify = 0;
        curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
        for (const VerifyRow& row : kVerifyErrors)
            if (row.result == verify) return row.error;
        return kInetSecInvalidCert;
    }
    for (const CurlErrorRow& row : kCurlErrors)
        if (row.code == code) return service == kInetServiceFtp ? row.ftp : row.http;
    return kInetInternalError;
}

// ASCII-only case folding over exactly n bytes; both a and b must hold at least n bytes, so
// callers check the length first.
bool equalsIgnoreCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}


// Brackets a host containing ':' for use in a URL, as IPv6 literals need: "::1" becomes "[::1]",
// while "[::1]" and "localhost" pass through.
std::string hostPart(const std::string& host) {
    if (host.find(':') != std::string::npos && host.front() != '[') return "[" + host + "]";
    return host;
}

// One libcurl transfer with a bounded receive buffer that the caller drains.
class Transfer {
public:
    // Allocation failures do not throw: a null easy handle or buffer leaves valid() false, which
    // the callers turn into kErrorNotEnoughMemory.
    Transfer(CURLM* multi, uint32_t service) : m_multi(multi), m_service(service) {
        m_easy = curl_easy_init();
        m_buffer.reset(new (std::nothrow) char[kInetBufferBytes]);
    }
    // Detaching first removes the easy handle from the multi before curl_easy_cleanup frees it.
    ~Transfer() {
        detach();
        if (m_easy) curl_easy_cleanup(m_easy);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    bool valid() const { return m_easy && m_buffer && m_multi; }

    // Every TLS context of this transfer takes the process's shared store of caFile ("" for
    // the default bundle) instead of loading one of its own.
    void shareTrustStore(const std::string& caFile) {
        // Kept inside the Transfer because onSslContext receives this object, not the caller's
        // string, each time libcurl builds a TLS context.
        m_trustSource = caFile;
        curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
        curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_DATA, this);
    }
    CURL* easy() const { return m_easy; }

    // Installs the callbacks that every transfer uses.
    void installCallbacks() {
        // CURLOPT_PRIVATE lets collectEnded find this Transfer from a finished easy handle on a
        // shared multi; the DATA pointers give the static callbacks their object, so the Transfer
        // must stay at its address while attached.
        curl_easy_setopt(m_easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(m_easy, CURLOPT_PREREQFUNCTION, &Transfer::onPrereq);
        curl_easy_setopt(m_easy, CURLOPT_PREREQDATA, this);
    }

    // Starts the configured transfer and drives it until its body begins or it ends.
    // Returns 0, or the error number of a failed transfer.
    uint32_t begin() {
        // Needed because one Transfer can be begun more than once: an FTP connection runs its
        // log-in and then each file through the same object.
        reset();
        // Returned as is, not through mapCurlError, because no libcurl result exists yet.
        if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) return kInetInternalError;
        m_attached = true;
        // The transfer limit counts from here; the callbacks refresh the idle clock afterwards.
        m_lastActivity = m_startedAt = Clock::now();
        while (!m_done && !m_sawBody) step();
        // A transfer that already ended well returns 0 here, and the next read reports the end of
        // the body.
        if (m_done && !endedWell()) return mapCurlError(m_result, m_easy, m_service);
        return 0;
    }

    // Copies up to cap body bytes into out, waiting until cap bytes are in or the body ends.
    // Returns 0 with *got (0 at the end of the body), or the error number of the failure;
    // bytes read before a failure are returned first and the failure on the next call.
    uint32_t read(char* out, size_t cap, size_t* got) {
        *got = 0;
        // Buffered bytes are served first; only when the buffer is empty does the loop resume a
        // paused transfer or run another step, so libcurl is asked for more only after the buffer
        // is drained.
        while (*got < cap) {
            if (m_size > 0) {
                // Example: cap 10 with 4 bytes buffered copies those 4 now, then steps until more
                // arrive or the transfer ends.
                size_t n = std::min(cap - *got, m_size);
                std::memcpy(out + *got, m_buffer.get() + m_head, n);
                m_head += n;
                m_size -= n;
                *got += n;
                continue;
            }
            if (m_done) break;
            // A pause means onWrite refused a chunk for lack of room; once the buffer is drained,
            // resume lets libcurl deliver that chunk again.
            if (m_paused) {
                resume();
                continue;
            }
            step();
        }
        // Returns 0 when bytes were copied, when the transfer is still running, or when it ended
        // well; cap 0 copies nothing and reports only a failure already recorded.
        if (*got > 0 || !m_done || endedWell()) return 0;
        return mapCurlError(m_result, m_easy, m_service);
    }

    // Takes the transfer off its multi handle; an unfinished transfer ends there.
    void detach() {
        // m_attached keeps the removal to once, because finish, the error paths and the destructor
        // may all call this.
        if (m_attached) curl_multi_remove_handle(m_multi, m_easy);
        m_attached = false;
    }

    // Stays 0 until a status line has been received; httpQueryInfo treats that as no header.
    long status() const {
        long code = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // The value of header name in the final response, without the blanks around it.
    bool findHeader(const char* name, std::string* value) const {
        // Only the last response's lines are searched, since onHeader clears the store at each
        // status line. Example: for "Content-Length" the line "content-length:  512 " yields
        // "512"; a line no longer than the name is skipped.
        size_t n = std::strlen(name);
        for (const std::string& line : m_headers) {
            if (line.size() <= n || line[n] != ':' || !equalsIgnoreCase(line.c_str(), name, n)) continue;
            size_t b = n + 1, e = line.size();
            while (b < e && (line[b] == ' ' || line[b] == '\t')) ++b;
            while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
            value->assign(line, b, e - b);
            return true;
        }
        return false;
    }

private:
    // A body cut short still ends the body: the caller sees its end, not an error.
    bool endedWell() const { return m_result == CURLE_OK || (m_result == CURLE_PARTIAL_FILE && m_sawHeaders); }

    // Clears every per-run flag, the buffer and the header store, but not m_attached, which only
    // detach keeps in step with the multi.
    void reset() {
        m_done = m_paused = m_sawBody = m_sawHeaders = m_connected = false;
        m_result = CURLE_OK;
        m_head = m_size = 0;
        m_headers.clear();
        m_headerBytes = 0;
    }

    // The idle clock restarts because the silence while paused came from this side, not from the
    // peer; an unpause that fails ends the transfer as a receive error.
    void resume() {
        m_paused = false;
        m_lastActivity = Clock::now();
        if (curl_easy_pause(m_easy, CURLPAUSE_CONT) != CURLE_OK) finish(CURLE_RECV_ERROR);
    }

    // Detaching first takes the easy handle off the multi, which ends an unfinished transfer; the
    // given result replaces any earlier one.
    void finish(CURLcode result) {
        detach();
        m_done = true;
        m_result = result;
    }

    // One round of the multi handle: run what is ready, collect ended transfers, and wait for
    // the sockets a little when nothing arrived for this transfer. Ends the transfer with a
    // time-out after the receive time-out of silence once its connection stands, and after
    // the transfer time limit in any case.
    void step() {
        // Checked before any work, so even a peer that keeps trickling bytes ends with
        // CURLE_OPERATION_TIMEDOUT once transferMs has passed since begin.
        if (Clock::now() - m_startedAt >= std::chrono::milliseconds(settings().transferMs.load())) {
            finish(CURLE_OPERATION_TIMEDOUT);
            return;
        }
        int running = 0;
        // A failure of the multi itself is reported as out of memory, which mapCurlError turns
        // into kErrorNotEnoughMemory.
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            finish(CURLE_OUT_OF_MEMORY);
            return;
        }
        // Needed on every step because several transfers may share the multi: their finish
        // messages are read here too and must reach their owners.
        collectEnded(m_multi);
        // No wait when the transfer has ended, bytes are waiting for the reader, or it is paused;
        // the caller acts on that state next.
        if (m_done || m_size > 0 || m_paused) return;
        int waitMs = kPollSliceMs;
        // Before the connection stands the idle rule does not apply; CURLOPT_CONNECTTIMEOUT_MS
        // bounds that phase instead.
        if (m_connected) {
            auto idle = std::chrono::milliseconds(settings().idleMs.load());
            auto quiet = Clock::now() - m_lastActivity;
            if (quiet >= idle) {
                finish(CURLE_OPERATION_TIMEDOUT);
                return;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idle - quiet).count();
            // The wait is cut to just past the idle deadline so the next step can end the transfer
            // promptly. Example: idle 30000 ms with 29950 ms of quiet leaves 50, so the wait is 51
            // ms instead of 200.
            waitMs = static_cast<int>(std::min<long long>(waitMs, left + 1));
        }
        // Returns early when a socket of the multi becomes ready; its result is not needed, since
        // the next step runs perform again.
        curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr);
    }

    // Static and per multi because the thread's HTTP multi may carry several Transfers: each DONE
    // message is routed through CURLINFO_PRIVATE to its owner, so a message read while stepping
    // one transfer still marks another as done.
    static void collectEnded(CURLM* multi) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            if (t) {
                t->m_done = true;
                t->m_result = msg->data.result;
            }
        }
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* self) {
        Transfer* t = static_cast<Transfer*>(self);
        // Every call marks the body as started, even one that is refused, so begin returns as soon
        // as the first body bytes arrive.
        size_t n = size * count;
        t->m_sawBody = true;
        t->m_lastActivity = Clock::now();
        // A chunk larger than the free space is refused whole with a pause and never split;
        // libcurl keeps it and hands it over again after resume.
        if (n > kInetBufferBytes - t->m_size) {
            t->m_paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        // The unread bytes move to the front only when the chunk would run past the end. Example:
        // with a 16-byte buffer, head 10 and size 4, a 5-byte chunk fits the 12 free bytes but not
        // the tail, so the 4 bytes move to 0 and the chunk lands at 4.
        if (t->m_head + t->m_size + n > kInetBufferBytes) {
            std::memmove(t->m_buffer.get(), t->m_buffer.get() + t->m_head, t->m_size);
            t->m_head = 0;
        }
        std::memcpy(t->m_buffer.get() + t->m_head + t->m_size, data, n);
        t->m_size += n;
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        Transfer* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        t->m_lastActivity = Clock::now();
        // For FTP this callback receives the server's response lines; they count as activity but
        // are not stored.
        if (t->m_service != kInetServiceHttp) return n;
        // Trailing CR and LF are stripped, so the blank line that ends a header block has length
        // 0.
        size_t len = n;
        while (len > 0 && (data[len - 1] == '\r' || data[len - 1] == '\n')) --len;
        // Each status line starts a new response, as after a redirect or an interim reply, so
        // earlier headers are dropped and only the final response's remain.
        if (len >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
            t->m_headers.clear();
            t->m_headerBytes = 0;
            t->m_sawHeaders = false;
        }
        // The blank line marks the header block complete, which endedWell needs to accept a body
        // cut short.
        if (len == 0) {
            t->m_sawHeaders = true;
        } else if (t->m_headerBytes + len <= kHeaderStoreBytes) {
            t->m_headers.emplace_back(data, len);
            t->m_headerBytes += len;
        }
        return n;
    }

    static CURLcode onSslContext(CURL*, void* sslContext, void* self) {
        const Transfer* t = static_cast<const Transfer*>(self);
        // A store that cannot be installed fails the handshake with CURLE_SSL_CACERT_BADFILE,
        // which maps to kInetInternalError.
        return installTrustStore(sslContext, t->m_trustSource) ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
    }

    // libcurl calls this once the connection is made and before the request is sent; from then on
    // step applies the idle time-out.
    static int onPrereq(void* self, char*, char*, int, int) {
        Transfer* t = static_cast<Transfer*>(self);
        t->m_connected = true;
        t->m_lastActivity = Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    // Not owned: either the thread's HTTP multi or an FTP connection's own.
    CURLM* m_multi;
    uint32_t m_service;
    CURL* m_easy = nullptr;
    std::unique_ptr<char[]> m_buffer;
    // m_head is the offset of the first unread byte and m_size the count of unread bytes; the
    // space after m_head plus m_size is free.
    size_t m_head = 0;
    size_t m_size = 0;
    bool m_attached = false;
    bool m_done = false;
    // Set when onWrite refused a chunk; read must resume the transfer before libcurl delivers
    // more.
    bool m_paused = false;
    bool m_sawBody = false;
    // True once the blank line ending the final response's headers has arrived.
    bool m_sawHeaders = false;
    // Set by onPrereq; until then no idle time-out is applied.
    bool m_connected = false;
    // Meaningful only once m_done is set, either from libcurl's DONE message or from finish.
    CURLcode m_result = CURLE_OK;
    Clock::time_point m_lastActivity{};
    Clock::time_point m_startedAt{};
    std::vector<std::string> m_headers;
    size_t m_headerBytes = 0;
    std::string m_trustSource;
};

// An FTP connection's own multi handle: its cleanup ends the control connection.
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// The kind decides which calls accept a handle; every kind except Session is adopted by a parent
// when created.
enum class Kind { Session, Connect, Request, FtpFile };

} // namespace

// Handles form a tree and closing one closes its children first; each child carries copies of its
// ancestors' settings, so configureCommon reads everything from the handle it is given.
struct InetHandle {
    Kind kind;
    InetHandle* parent = nullptr;
    std::vector<InetHandle*> children;

    // Session, copied into its connections.
    std::string agent;
    uint32_t access = kInetOpenTypePreconfig;
    std::string proxy;
    std::string proxyBypass;

    // Connection, copied into its requests.
    std::string host;
    uint16_t port = 0;
    bool hasUser = false;
    std::string user;
    std::string password;
    uint32_t service = 0;

    // Request.
    std::string object;
    uint32_t flags = 0;
    // Set on the first httpSendRequest, even one that fails, so a request is sent at most once.
    bool sent = false;

    // FTP connection: its multi handle and control transfer, which its open file uses.
    std::unique_ptr<CURLM, MultiDeleter> ftpMulti;
    // Only one file per FTP connection reads through its transfer at a time; closing that file
    // clears this.
    bool fileOpen = false;
    // Declared after ftpMulti so it is destroyed first, while the multi it detaches from still
    // exists.
    std::unique_ptr<Transfer> transfer;

    explicit InetHandle(Kind k) : kind(k) {}
};

namespace {

// Links both ways: closeHandle walks the children downward and uses parent to unlink a handle and
// to reach an FTP file's transfer.
InetHandle* adopt(InetHandle* parent, InetHandle* child) {
    child->parent = parent;
    parent->children.push_back(child);
    return child;
}

void copySession(InetHandle* to, const InetHandle* from) {
    to->agent = from->agent;
    to->access = from->access;
    to->proxy = from->proxy;
    to->proxyBypass = from->proxyBypass;
}

void copyConnection(InetHandle* to, const InetHandle* from) {
    copySession(to, from);
    to->host = from->host;
    to->port = from->port;
    to->hasUser = from->hasUser;
    to->user = from->user;
    to->password = from->password;
    to->service = from->service;
}

// WinINet's bypass list is separated by ';' or blanks; libcurl wants commas.
std::string noProxyList(const std::string& bypass) {
    std::string out = bypass;
    std::replace_if(out.begin(), out.end(), [](char c) { return c == ';' || c == ' ' || c == '\t'; }, ',');
    return out;
}

// A trace line with its secret masked: the argument of an FTP PASS and the credentials of an
// Authorization or Proxy-Authorization header (its scheme stays).
std::string maskTraceLine(const std::string& line) {
    static const char kMask[] = "****";
    // Matched in any case and cut after the blank: "pass secret" becomes "pass ****".
    if (line.size() >= 5 && equalsIgnoreCase(line.c_str(), "PASS ", 5)) return line.substr(0, 5) + kMask;
    for (const char* name : {"Authorization:", "Proxy-Authorization:"}) {
        const size_t n = std::strlen(name);
        if (line.size() < n || !equalsIgnoreCase(line.c_str(), name, n)) continue;
        // Keeps the scheme word and the blank after it: "Authorization: Basic abc" becomes
        // "Authorization: Basic ****"; a header with only blanks after its name is returned as it
        // is.
        size_t scheme = line.find_first_not_of(' ', n);
        if (scheme == std::string::npos) return line;
        size_t end = line.find(' ', scheme);
        return (end == std::string::npos ? line : line.substr(0, end + 1)) + kMask;
    }
    return line;
}

// The trace of SONDEL_INET_TRACE on stderr: libcurl's own remarks ("* "), the header and
// command lines received ("< ") and sent ("> "), with secrets masked. Bodies and TLS records
// are left out.
int onTrace(CURL*, curl_infotype type, char* data, size_t size, void*) {
    // Only libcurl's text and the headers received or sent are traced; every other type returns at
    // once.
    const char* prefix = type == CURLINFO_TEXT         ? "* "
                         : type == CURLINFO_HEADER_IN  ? "< "
                         : type == CURLINFO_HEADER_OUT ? "> "
                                                       : nullptr;
    if (!prefix) return 0;
    std::string out;
    size_t start = 0;
    // Splits the chunk at each LF, drops one trailing CR and skips empty lines, so each line gets
    // its own prefix; the whole chunk is then written with one fwrite.
    while (start < size) {
        const char* nl = static_cast<const char*>(std::memchr(data + start, '\n', size - start));
        size_t end = nl ? static_cast<size_t>(nl - data) : size;
        size_t len = end - start;
        if (len && data[start + len - 1] == '\r') --len;
        if (len) out += prefix + maskTraceLine(std::string(data + start, len)) + "\n";
        start = end + 1;
    }
    (void)std::fwrite(out.data(), 1, out.size(), stderr);
    // libcurl requires its debug callback to return 0.
    return 0;
}

// The options that every transfer of handle h takes: agent, proxy, log-in, time-outs.
void configureCommon(Transfer& t, const InetHandle* h) {
    CURL* e = t.easy();
    t.installCallbacks();
    Settings& s = settings();
    // Keeps libcurl from using signals for its time-outs, which is required when transfers run on
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Read for every transfer, so setting the variable affects the next transfer configured.
    if (std::getenv("SONDEL_INET_TRACE")) {
        curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &onTrace);
        curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    }
    curl_easy_setopt(e, CURLOPT_USERAGENT, h->agent.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectMs.load()));
    // An empty proxy turns proxying off in libcurl, environment variables included; with the
    // preconfigured type nothing is set and libcurl's own defaults apply.
    if (h->access == kInetOpenTypeDirect) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    } else if (h->access == kInetOpenTypeProxy) {
        curl_easy_setopt(e, CURLOPT_PROXY, h->proxy.c_str());
        std::string noProxy = noProxyList(h->proxyBypass);
        curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
    }
    // Without a user no credentials are set, and over FTP libcurl then logs in anonymously.
    if (h->hasUser) {
        curl_easy_setopt(e, CURLOPT_USERNAME, h->user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, h->password.c_str());
    }
}

void configureFtp(Transfer& t, const InetHandle* h, const std::string& url) {
    CURL* e = t.easy();
    configureCommon(t, h);
    // The idle time-out also bounds the FTP waits: the accept of the data connection and each
    // server response, the latter in whole seconds rounded up and at least 1, so 1500 ms becomes 2
    // s.
    long idleMs = static_cast<long>(settings().idleMs.load());
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // Only ftp is allowed, so this transfer cannot switch to another protocol.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    // A port string makes libcurl use active mode, "-" taking the default address; with EPRT off a
    // plain PORT command is sent.
    curl_easy_setopt(e, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(e, CURLOPT_FTP_USE_EPRT, 0L);
    // NOCWD sends the path in the single RETR instead of walking directories with CWD.
    curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(e, CURLOPT_ACCEPTTIMEOUT_MS, idleMs);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, (idleMs + 999) / 1000));
}

std::string ftpBaseUrl(const InetHandle* h) {
    return "ftp://" + hostPart(h->host) + ":" + std::to_string(h->port ? h->port : 21) + "/";
}

InetHandle* connectFtp(InetHandle* h) {
    // fail always returns false, so the comma expression records the error and yields nullptr.
    if (h->host.empty()) return fail(kInetNameNotResolved), nullptr;
    h->ftpMulti.reset(curl_multi_init());
    if (!h->ftpMulti) return fail(kErrorNotEnoughMemory), nullptr;
    // Each FTP connection gets its own multi, so its control connection stays in that multi's
    // cache between the log-in and each file, apart from the thread's HTTP transfers.
    h->transfer.reset(new (std::nothrow) Transfer(h->ftpMulti.get(), kInetServiceFtp));
    if (!h->transfer || !h->transfer->valid()) return fail(kErrorNotEnoughMemory), nullptr;
    // The log-in alone: a transfer of nothing from the start directory.
    configureFtp(*h->transfer, h, ftpBaseUrl(h));
    // NOBODY makes the transfer log in and stop without retrieving anything.
    curl_easy_setopt(h->transfer->easy(), CURLOPT_NOBODY, 1L);
    uint32_t error = h->transfer->begin();
    // Detached even on success; the easy handle stays in the Transfer and is reconfigured for each
    // file.
    h->transfer->detach();
    if (error) return fail(error), nullptr;
    return h;
}

void closeHandle(InetHandle* h) {
    while (!h->children.empty()) closeHandle(h->children.back());
    // Closing an FTP file ends the RETR still running on the parent's transfer and lets the
    // connection open its next file.
    if (h->kind == Kind::FtpFile && h->parent && h->parent->transfer) {
        h->parent->transfer->detach();
        h->parent->fileOpen = false;
    }
    // The transfer is destroyed before the multi it may be attached to.
    h->transfer.reset();
    h->ftpMulti.reset();
    if (h->parent) {
        auto& siblings = h->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
    }
    delete h;
}

} // namespace

InetHandle* internetOpen(const char* agent, uint32_t accessType, const char* proxy, const char* proxyBypass,
                         uint32_t flags) {
    // libcurl's global set-up happens on the first call, and a failure there is final for the
    // process.
    if (!curlReady()) return fail(kInetInternalError), nullptr;
    // Only flags 0 and the three access types are accepted; anything else fails before any
    // allocation.
    if (flags != 0 || (accessType != kInetOpenTypePreconfig && accessType != kInetOpenTypeDirect &&
                       accessType != kInetOpenTypeProxy))
        return fail(kErrorInvalidParameter), nullptr;
    InetHandle* h = new (std::nothrow) InetHandle(Kind::Session);
    if (!h) return fail(kErrorNotEnoughMemory), nullptr;
    h->agent = agent ? agent : "";
    h->access = accessType;
    // With the preconfigured type the system's settings apply and the two texts are ignored.
    if (accessType == kInetOpenTypeProxy) {
        h->proxy = proxy ? proxy : "";
        h->proxyBypass = proxyBypass ? proxyBypass : "";
    }
    return h;
}

InetHandle* internetConnect(InetHandle* session, const char* host, uint16_t port, const char* user,
                            const char* password, uint32_t service, uint32_t flags, uintptr_t) {
    if (!session) return fail(kErrorInvalidHandle), nullptr;
    if (session->kind != Kind::Session) return fail(kInetIncorrectHandleType), nullptr;
    if (flags != 0 || (service != kInetServiceHttp && service != kInetServiceFtp))
        return fail(kErrorInvalidParameter), nullptr;
    // Held in a unique_ptr so that a failed FTP log-in frees the handle, its multi and its
    // transfer before returning.
    std::unique_ptr<InetHandle> h(new (std::nothrow) InetHandle(Kind::Connect));
    if (!h) return fail(kErrorNotEnoughMemory), nullptr;
    copySession(h.get(), session);
    h->host = host ? host : "";
    h->port = port;
    // An empty user is no user: no log-in over HTTP, the anonymous log-in over FTP.
    h->hasUser = user && *user;
    h->user = h->hasUser ? user : "";
    h->password = h->hasUser && password ? password : "";
    h->service = service;
    // For FTP the log-in runs here, so a wrong host or password fails this call itself; HTTP
    // connects nothing until a request is sent.
    if (service == kInetServiceFtp && !connectFtp(h.get())) return nullptr;
    return adopt(session, h.release());
}

InetHandle* httpOpenRequest(InetHandle* connect, const char* verb, const char* object, const char*,
                            const char* referrer, const char* const* acceptTypes, uint32_t flags, uintptr_t) {
    if (!connect) return fail(kErrorInvalidHandle), nullptr;
    if (connect->kind != Kind::Connect || connect->service != kInetServiceHttp)
        return fail(kInetIncorrectHandleType), nullptr;
    // Only a plain GET is supported: a null verb counts as GET, and a referrer, accept types or
    // any flag besides kInetFlagSecure are refused.
    if ((verb && std::strcmp(verb, "GET") != 0) || (referrer && *referrer) || acceptTypes ||
        (flags & ~kInetFlagSecure) != 0)
        return fail(kErrorInvalidParameter), nullptr;
    InetHandle* h = new (std::nothrow) InetHandle(Kind::Request);
    if (!h) return fail(kErrorNotEnoughMemory), nullptr;
    copyConnection(h, connect);
    // An empty object becomes "/", and one without a leading slash gets one: "index.html" becomes
    // "/index.html".
    h->object = object && *object ? object : "/";
    if (h->object.front() != '/') h->object.insert(0, "/");
    h->flags = flags;
    return adopt(connect, h);
}

bool httpSendRequest(InetHandle* request, const char* headers, uint32_t headersLength, const void* optional,
                     uint32_t optionalLength) {
    if (!request) return fail(kErrorInvalidHandle);
    if (request->kind != Kind::Request) return fail(kInetIncorrectHandleType);
    if (request->sent) return fail(kInetIncorrectHandleState);
    // Extra headers and a request body are refused; a null pointer or a zero length counts as
    // none.
    if ((headers && headersLength) || (optional && optionalLength)) return fail(kErrorInvalidParameter);
    if (request->host.empty()) return fail(kInetNameNotResolved);
    // Marked before anything can fail, so a failed send cannot be repeated on the same handle.
    request->sent = true;
    // HTTP transfers share the thread's multi; threadMulti may yield null, which valid() then
    // reports.
    CURLM* multi = threadMulti();
    request->transfer.reset(new (std::nothrow) Transfer(multi, kInetServiceHttp));
    if (!request->transfer || !request->transfer->valid()) return fail(kErrorNotEnoughMemory);

    Transfer& t = *request->transfer;
    CURL* e = t.easy();
    bool secure = (request->flags & kInetFlagSecure) != 0;
    uint16_t port = request->port ? request->port : (secure ? 443 : 80);
    std::string url = std::string(secure ? "https://" : "http://") + hostPart(request->host) + ":" +
                      std::to_string(port) + percentEncodeUnsafe(request->object.c_str());
    configureCommon(t, request);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are followed only to http or https, for at most kMaxRedirects hops.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // The path is sent as given, without libcurl squashing "/../" or "/./" segments.
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    // Each connection is closed after its transfer, so every request opens a fresh one.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    // With credentials set, libcurl picks Basic or Digest from the server's challenge.
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    // Full verification (chain, host name, dates), a full handshake every time.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    // The bundle file alone, never a CA directory. libcurl's own cache of a loaded store is
    // off: it would keep an older store after the CA setting or the file changed.
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
#if LIBCURL_VERSION_NUM >= 0x075700
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
    std::string ca = caFile();
    // With a shared store libcurl loads no bundle and the store is installed into each TLS
    // context; otherwise a configured file goes to CAINFO and an empty one leaves libcurl's
    // default bundle.
    if (canShareTrustStore()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, nullptr); // libcurl loads nothing; the shared store is handed over
        t.shareTrustStore(ca);
    } else if (!ca.empty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
    }
    // begin returns once the body starts or the transfer ends, so status and headers can be
    // queried after a success.
    uint32_t error = t.begin();
    if (error) {
        // Taken off the thread's multi on failure; the Transfer object stays, and a later read
        // reports the same failure.
        t.detach();
        return fail(error);
    }
    return true;
}

bool httpQueryInfo(InetHandle* request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength,
                   uint32_t* index) {
    if (!request) return fail(kErrorInvalidHandle);
    if (request->kind != Kind::Request) return fail(kInetIncorrectHandleType);
    // Info becomes available once httpSendRequest has created the transfer, even when the send
    // then failed.
    if (!request->transfer) return fail(kInetIncorrectHandleState);
    // Only the first occurrence can be queried: index must be null or point to 0.
    if (!buffer || !bufferLength || (index && *index != 0)) return fail(kErrorInvalidParameter);
    // The number form is allowed only for the status code; any other level with it fails with
    // kErrorInvalidParameter.
    bool asNumber = (infoLevel & kHttpQueryFlagNumber) != 0;
    uint32_t level = infoLevel & ~static_cast<uint32_t>(kHttpQueryFlagNumber);
    std::string value;
    if (level == kHttpQueryStatusCode) {
        long status = request->transfer->status();
        if (status <= 0) return fail(kHttpHeaderNotFound);
        if (asNumber) {
            // The number form needs 4 bytes; a shorter buffer gets the needed size back together
            // with kErrorInsufficientBuffer.
            if (*bufferLength < sizeof(uint32_t)) {
                *bufferLength = sizeof(uint32_t);
                return fail(kErrorInsufficientBuffer);
            }
            uint32_t number = static_cast<uint32_t>(status);
            std::memcpy(buffer, &number, sizeof number);
            *bufferLength = sizeof number;
            return true;
        }
        value = std::to_string(status);
    } else {
        const char* name = level == kHttpQueryContentLength  ? "Content-Length"
                           : level == kHttpQueryLastModified ? "Last-Modified"
                                                             : nullptr;
        if (!name || asNumber) return fail(kErrorInvalidParameter);
        if (!request->transfer->findHeader(name, &value)) return fail(kHttpHeaderNotFound);
    }
    // In text form a success sets bufferLength to the length without the terminating zero, while a
    // short buffer gets the size needed with it. Example: status 200 needs 4 bytes; a buffer of 3
    // fails and reports 4, one of 8 receives "200" and reports 3.
    if (value.size() + 1 > *bufferLength) {
        *bufferLength = static_cast<uint32_t>(value.size() + 1);
        return fail(kErrorInsufficientBuffer);
    }
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    *bufferLength = static_cast<uint32_t>(value.size());
    return true;
}

InetHandle* ftpOpenFile(InetHandle* connect, const char* fileName, uint32_t access, uint32_t flags, uintptr_t) {
    if (!connect) return fail(kErrorInvalidHandle), nullptr;
    if (connect->kind != Kind::Connect || connect->service != kInetServiceFtp || !connect->transfer)
        return fail(kInetIncorrectHandleType), nullptr;
    // Only reading is supported, and the name must not be empty.
    if (!fileName || !*fileName || access != kGenericRead) return fail(kErrorInvalidParameter), nullptr;
    // One file at a time, because the connection's single transfer carries it.
    if (connect->fileOpen) return fail(kInetIncorrectHandleState), nullptr;
    InetHandle* h = new (std::nothrow) InetHandle(Kind::FtpFile);
    if (!h) return fail(kErrorNotEnoughMemory), nullptr;
    // curl_easy_escape percent-encodes every byte outside the unreserved set, '/' included, so the
    // URL path after the base stays one segment.
    char* escaped = curl_easy_escape(connect->transfer->easy(), fileName, 0);
    if (!escaped) {
        delete h;
        return fail(kErrorNotEnoughMemory), nullptr;
    }
    // The whole name, '/' included, is sent as given in one RETR (no directory changes).
    std::string url = ftpBaseUrl(connect) + escaped;
    curl_free(escaped);
    Transfer& t = *connect->transfer;
    configureFtp(t, connect, url);
    // Cleared because the log-in set NOBODY on this same easy handle.
    curl_easy_setopt(t.easy(), CURLOPT_NOBODY, 0L);
    // ASCII transfer type unless the binary flag is given.
    curl_easy_setopt(t.easy(), CURLOPT_TRANSFERTEXT, (flags & kFtpTransferTypeBinary) ? 0L : 1L);
    uint32_t error = t.begin();
    if (error) {
        // A failed open detaches the transfer, deletes the new handle and leaves fileOpen false,
        // so another file may be tried.
        t.detach();
        delete h;
        return fail(error), nullptr;
    }
    connect->fileOpen = true;
    return adopt(connect, h);
}

bool internetReadFile(InetHandle* file, void* buffer, uint32_t toRead, uint32_t* read) {
    if (!file || !read) return fail(kErrorInvalidHandle);
    *read = 0;
    // A request reads its own transfer, an FTP file its parent connection's.
    Transfer* t = file->kind == Kind::Request   ? file->transfer.get()
                  : file->kind == Kind::FtpFile ? (file->parent ? file->parent->transfer.get() : nullptr)
                                                : nullptr;
    if (file->kind != Kind::Request && file->kind != Kind::FtpFile) return fail(kInetIncorrectHandleType);
    if (!t) return fail(kInetIncorrectHandleState);
    // toRead 0 with a null buffer is allowed and reads nothing.
    if (toRead > 0 && !buffer) return fail(kErrorInvalidParameter);
    size_t got = 0;
    uint32_t error = t->read(static_cast<char*>(buffer), toRead, &got);
    if (error) return fail(error);
    *read = static_cast<uint32_t>(got);
    return true;
}

bool internetCloseHandle(InetHandle* handle) {
    if (!handle) return fail(kErrorInvalidHandle);
    // Closes the handle together with all its descendants; none of their pointers may be used
    // afterwards.
    closeHandle(handle);
    return true;
}

// Only failing calls on this thread change the value returned.
uint32_t lastInetError() { return t_lastError; }

void setInetCaFile(const char* path) {
    Settings& s = settings();
    std::lock_guard<std::mutex> g(s.lock);
    // From now on SONDEL_CA_FILE is no longer read, and a null path selects the default bundle;
    // sends started after this call use the new setting.
    s.caSet = true;
    s.caFile = path ? path : "";
}

void setInetTimeoutsForTest(uint32_t connectMs, uint32_t idleMs, uint32_t transferMs) {
    // 0 restores a default; being atomics, the new values reach transfers on other threads at
    // their next step or configuration.
    settings().connectMs = connectMs ? connectMs : kDefaultConnectMs;
    settings().idleMs = idleMs ? idleMs : kDefaultIdleMs;
    settings().transferMs = transferMs ? transferMs : kDefaultTransferMs;
}

} // namespace platform
