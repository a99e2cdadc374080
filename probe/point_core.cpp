// point_core.cpp - construction and destruction of the points, control methods, the launch.
#include "probe/point_ops.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "platform/inet.h"
#include "platform/log_file.h"
#include "platform/shell_launch.h"
#include "platform/worker_thread.h"
#include "probe/checks.h"
#include "probe/point_args.h"

namespace sondel {

// Copies the text together with its terminating zero, so the copy is a complete C string; the
// allocation throws std::bad_alloc on failure, which copyTexts and setExecInfo handle.
char* copyText(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* out = new char[n];
    std::memcpy(out, text, n);
    return out;
}

// Leaves the field NULL, so a second free of the same field, as in a constructor's cleanup
// followed by a destructor, does nothing.
void freeText(char*& text) {
    delete[] text;
    text = nullptr;
}

namespace {

// Assigning a NULL pointer to a std::string is undefined, so every optional text passes through
// here first.
const char* orEmpty(const char* s) { return s ? s : ""; }

// A path is kept only when it is neither NULL nor empty.
const char* pathOrNone(const char* path) { return path && *path ? path : nullptr; }

// One destination field and the caller's text that goes into it.
struct TextCopy {
    char** field;
    const char* text;
};

// Copies each text into its field; when an allocation fails, frees what was copied and rethrows.
void copyTexts(std::initializer_list<TextCopy> copies) {
    // Fields not yet reached are freed as well, so every field listed must hold NULL or an owned
    // copy before copyTexts starts.
    try {
        for (const TextCopy& c : copies) *c.field = copyText(c.text);
    } catch (...) {
        for (const TextCopy& c : copies) freeText(*c.field);
        throw;
    }
}

void freeTexts(std::initializer_list<char**> fields) {
    for (char** f : fields) freeText(*f);
}

// With no log file given, the path is the point's name plus ".log": name "mail" gives "mail.log",
// and a NULL name gives ".log".
std::string logPathFor(const PointArgs& a) {
    if (a.logFile && *a.logFile) return a.logFile;
    return std::string(orEmpty(a.name)) + ".log";
}

} // namespace

PointCore::PointCore(const PointArgs& a, uint8_t checkingBit, uint8_t checkNowBit)
    : m_checkingBit(checkingBit), m_checkNowBit(checkNowBit) {
    // Only the low 16 bits are kept: 70000 seconds becomes 4464, and -1 becomes 65535.
    m_nInterval = static_cast<uint32_t>(a.checkSeconds) & 0xFFFFu;
    // A given port wins; with port 0 the module's default is used, and when both are 0 the port
    // stays 0.
    m_wPort = a.port ? a.port : a.defaultPort;
    m_nShowCmd = a.showCmd;
    m_nRunInterval = a.runSeconds;
    m_nMailInterval = a.mailSeconds;
    copyTexts({{&m_pszName, a.name}, {&m_pszHost, a.host}, {&m_pszRunTarget, a.runTarget},
               {&m_pszRunParams, a.runParams}});
    // A constructor that throws runs no destructor of its own, so the four copies made above must
    // be freed here before rethrowing.
    try {
        m_strSmtpServer = orEmpty(a.smtpServer);
        m_strSender = orEmpty(a.sender);
        m_strMailTo = orEmpty(a.mailTo);
        m_strMailAccount = orEmpty(a.mailAccount);
        m_strMailPassword = orEmpty(a.mailPassword);
        m_strLogFile = logPathFor(a);
    } catch (...) {
        freeTexts({&m_pszName, &m_pszHost, &m_pszRunTarget, &m_pszRunParams});
        throw;
    }
    m_nSmtpLogon = a.smtpLogon;
    // The log is opened only after m_strLogFile has its final value.
    m_hLogFile = platform::openLogFile(m_strLogFile.c_str());
    // Each new point begins unpaused.
    startService(*this);
}

PointCore::~PointCore() {
    freeTexts({&m_pszName, &m_pszHost, &m_pszRunTarget, &m_pszRunParams});
    delete m_hThread;
    platform::closeLogFile(m_hLogFile);
}

} // namespace sondel

using namespace sondel;

// Each point class passes the checking and check-now bits of its module's row; only the web module
// uses bits 2 and 3.
CAllPoint::CAllPoint(const PointArgs& a) : PointCore(a, 1u << 0, 1u << 1) {}

CFtpPoint::CFtpPoint(const PointArgs& a) : PointCore(a, 1u << 0, 1u << 1) {
    // An empty FTP path is stored as NULL.
    copyTexts({{&m_pszPath, pathOrNone(a.path)}, {&m_pszUser, a.user}, {&m_pszPassword, a.password}});
}

CFtpPoint::~CFtpPoint() {
    freeTexts({&m_pszPath, &m_pszUser, &m_pszPassword});
    // Handles close child first: file, then connection, then session.
    closeInetHandles({&m_hFile, &m_hConnect, &m_hSession});
}

CWebPoint::CWebPoint(const PointArgs& a) : PointCore(a, 1u << 2, 1u << 3) {
    // Only bit 0 of each flag counts: ignoreCase 2 sets nothing. fetch_or keeps any other bits of
    // m_bState.
    uint8_t bits = 0;
    if (a.ignoreCase & 1u) bits |= kIgnoreCase;
    if (a.https & 1u) bits |= kHttps;
    m_bState.fetch_or(bits);
    copyTexts({{&m_pszPath, pathOrNone(a.path)},
               {&m_pszFindText, a.findText},
               {&m_pszProxy, a.proxy},
               {&m_pszProxyBypass, a.proxyBypass},
               {&m_pszUser, a.user},
               {&m_pszPassword, a.password}});
    // The search text is upper-cased once here because the web check upper-cases only body bytes
    // before comparing; ignoresCase depends on the bits set above.
    if (ignoresCase() && m_pszFindText)
        for (char* c = m_pszFindText; *c; ++c)
            if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
}

CWebPoint::~CWebPoint() {
    freeTexts({&m_pszPath, &m_pszFindText, &m_pszProxy, &m_pszProxyBypass, &m_pszUser, &m_pszPassword});
    closeInetHandles({&m_hRequest, &m_hConnect, &m_hSession});
}

CPop3Point::CPop3Point(const PointArgs& a) : PointCore(a, 1u << 0, 1u << 1) {
    copyTexts({{&m_pszUser, a.user}, {&m_pszPassword, a.password}});
}

CPop3Point::~CPop3Point() { freeTexts({&m_pszUser, &m_pszPassword}); }

CSmtpPoint::CSmtpPoint(const PointArgs& a) : PointCore(a, 1u << 0, 1u << 1) {
    m_bLogon = a.logon;
    copyTexts({{&m_pszUser, a.user}, {&m_pszPassword, a.password}});
}

CSmtpPoint::~CSmtpPoint() { freeTexts({&m_pszUser, &m_pszPassword}); }

namespace sondel {

namespace {
// Does nothing while the point has no worker thread.
void wakeWorker(PointCore& p) {
    if (p.m_hThread) p.m_hThread->wake();
}
} // namespace

// NULL handles are skipped and every pointer is left NULL, so the destructors and the web check's
// cleanup can both call this on the same point.
void closeInetHandles(std::initializer_list<platform::InetHandle**> handles) {
    for (platform::InetHandle** h : handles) {
        if (*h) platform::internetCloseHandle(*h);
        *h = nullptr;
    }
}

int32_t startService(PointCore& p) {
    p.m_bPaused.store(0);
    wakeWorker(p);
    return 0;
}

int32_t stopService(PointCore& p) {
    p.m_bPaused.store(1);
    wakeWorker(p);
    return 0;
}

int32_t queryService(const PointCore& p) { return p.m_bPaused.load() ? 1 : 0; }

// Other state bits stay as they are; the worker is woken so the request does not wait for the
// interval.
int32_t queryImmediate(PointCore& p) {
    p.m_bState.fetch_or(p.m_checkNowBit);
    wakeWorker(p);
    return 0;
}

// Both copies are made before anything is replaced. If either allocation fails, the old target and
// parameters remain, and 0 is returned in both cases.
int32_t setExecInfo(PointCore& p, const char* target, const char* params, int32_t showCmd, int32_t runSeconds) {
    std::lock_guard<std::mutex> g(p.m_execLock);
    char* newTarget = nullptr;
    char* newParams = nullptr;
    try {
        newTarget = copyText(target);
        newParams = copyText(params);
    } catch (const std::bad_alloc&) {
        freeText(newTarget);
        return 0; // settings stay as they were
    }
    // The swap happens under m_execLock, so callExec never launches with a text that has been
    // freed.
    freeText(p.m_pszRunTarget);
    freeText(p.m_pszRunParams);
    p.m_pszRunTarget = newTarget;
    p.m_pszRunParams = newParams;
    p.m_nShowCmd = showCmd;
    p.m_nRunInterval = runSeconds;
    return 0;
}

int32_t runInterval(PointCore& p) {
    std::lock_guard<std::mutex> g(p.m_execLock);
    return p.m_nRunInterval;
}

// Only the first marker is replaced, and its 5 characters become the decimal code: "-r ERRO; -q"
// with code 63 gives "-r 63 -q". NULL params give "".
std::string substituteResult(const char* params, unsigned code) {
    static const char kMarker[] = "ERRO;";
    std::string out(params ? params : "");
    size_t at = out.find(kMarker);
    if (at != std::string::npos) out.replace(at, sizeof kMarker - 1, std::to_string(code));
    return out;
}

// The lock is held through the launch, so setExecInfo cannot free the target or parameters while
// they are in use. An empty target counts as none.
int32_t callExec(PointCore& p) {
    std::lock_guard<std::mutex> g(p.m_execLock);
    if (!p.m_pszRunTarget || !*p.m_pszRunTarget) return -1;
    try {
        // NULL parameters launch the target bare, with no result substitution.
        if (!p.m_pszRunParams) return platform::shellOpen(p.m_pszRunTarget, nullptr, p.m_nShowCmd);
        std::string params = substituteResult(p.m_pszRunParams, p.m_nResult.load());
        return platform::shellOpen(p.m_pszRunTarget, params.c_str(), p.m_nShowCmd);
    } catch (...) {
        return platform::kShellOutOfMemory; // never launch with a half-built text
    }
}

} // namespace sondel
