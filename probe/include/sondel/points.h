// points.h - the five point classes of the probe engine, as a C++ caller reads them.
//
// A point is one watched item: its copy of the item's settings, the state of its current
// and last check, its log file and its worker. The module's point table owns it.
// The caller's thread reads m_pszName, isChecking() and m_nResult, and changes a point only
// through StartService, StopService and QueryImmediate. Fields shared with the worker are
// atomic; m_pszName never changes while the point exists.
#ifndef SONDEL_POINTS_H
#define SONDEL_POINTS_H

#include "sondel/sondel.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/local_time.h"

namespace platform {
class WorkerThread;
struct InetHandle;
}

namespace sondel {

struct PointArgs;

// What every point class has, in the common order. Owned texts are heap copies or NULL.
struct PointCore {
    std::atomic<uint8_t> m_bPaused{0};
    char* m_pszName = nullptr;
    char* m_pszHost = nullptr;
    uint16_t m_wPort = 0;
    uint32_t m_nInterval = 0;
    char* m_pszRunTarget = nullptr;
    char* m_pszRunParams = nullptr;
    int32_t m_nShowCmd = 0;
    int32_t m_nRunInterval = 0;
    std::atomic<uint8_t> m_bState{0};
    std::atomic<uint8_t> m_nResult{0};
    platform::SystemTime m_stBegin{};
    platform::SystemTime m_stEnd{};
    std::string m_strSmtpServer;
    std::string m_strSender;
    std::string m_strMailTo;
    std::string m_strMailAccount;
    std::string m_strMailPassword;
    int32_t m_nSmtpLogon = 0;
    int32_t m_nMailInterval = 0;
    std::string m_strLogFile;
    int m_hLogFile = -1;
    platform::WorkerThread* m_hThread = nullptr;
    uint32_t m_dwThreadId = 0;
    std::atomic<uint8_t> m_bStop{0};

    // Bits of m_bState that hold m_bChecking and m_bCheckNow; they differ by class.
    const uint8_t m_checkingBit;
    const uint8_t m_checkNowBit;
    std::mutex m_execLock; // guards the fields SetExecInfo writes; a launch and the worker read them under it

    bool isChecking() const { return (m_bState.load() & m_checkingBit) != 0; }
    bool isCheckNowPending() const { return (m_bState.load() & m_checkNowBit) != 0; }

protected:
    PointCore(const PointArgs& args, uint8_t checkingBit, uint8_t checkNowBit);
    ~PointCore();
    PointCore(const PointCore&) = delete;
    PointCore& operator=(const PointCore&) = delete;
};

// The seven exported methods of every point class; each returns a signed 32-bit result.
#define SONDEL_POINT_METHODS                                                                  \
    SONDEL_API int32_t StartService();                                                        \
    SONDEL_API int32_t StopService();                                                         \
    SONDEL_API int32_t QueryService();                                                        \
    SONDEL_API int32_t QueryImmediate();                                                      \
    SONDEL_API int32_t SetExecInfo(const char* pszRunTarget, const char* pszRunParams, int32_t nShowCmd, \
                                   int32_t nRunSeconds);                                      \
    SONDEL_API int32_t CallExec();                                                            \
    SONDEL_API int32_t SendMailTo(const char* pszTo, const char* pszSubject, const char* pszBody);

} // namespace sondel

struct CAllPoint : sondel::PointCore {
    explicit CAllPoint(const sondel::PointArgs& args);
    SONDEL_POINT_METHODS
};

struct CFtpPoint : sondel::PointCore {
    char* m_pszPath = nullptr;
    char* m_pszUser = nullptr;
    char* m_pszPassword = nullptr;
    platform::InetHandle* m_hSession = nullptr;
    platform::InetHandle* m_hConnect = nullptr;
    platform::InetHandle* m_hFile = nullptr;
    uint32_t m_dwLastError = 0;

    explicit CFtpPoint(const sondel::PointArgs& args);
    ~CFtpPoint();
    SONDEL_POINT_METHODS
};

struct CWebPoint : sondel::PointCore {
    // m_bState bits of a web point; m_bChecking and m_bCheckNow follow them.
    static constexpr uint8_t kIgnoreCase = 1u << 0;
    static constexpr uint8_t kHttps = 1u << 1;

    char* m_pszPath = nullptr;
    char* m_pszFindText = nullptr;
    char* m_pszProxy = nullptr;
    char* m_pszProxyBypass = nullptr;
    char* m_pszUser = nullptr;
    char* m_pszPassword = nullptr;
    platform::InetHandle* m_hSession = nullptr;
    platform::InetHandle* m_hConnect = nullptr;
    platform::InetHandle* m_hRequest = nullptr;
    uint32_t m_dwLastError = 0;
    std::string m_strLastModified;
    int32_t m_nContentLength = 0;
    uint32_t m_dwRequestFlags = 0;

    bool ignoresCase() const { return (m_bState.load() & kIgnoreCase) != 0; }
    bool usesHttps() const { return (m_bState.load() & kHttps) != 0; }

    explicit CWebPoint(const sondel::PointArgs& args);
    ~CWebPoint();
    SONDEL_POINT_METHODS
};

struct CPop3Point : sondel::PointCore {
    char* m_pszUser = nullptr;
    char* m_pszPassword = nullptr;

    explicit CPop3Point(const sondel::PointArgs& args);
    ~CPop3Point();
    SONDEL_POINT_METHODS
};

struct CSmtpPoint : sondel::PointCore {
    int32_t m_bLogon = 0;
    char* m_pszUser = nullptr;
    char* m_pszPassword = nullptr;

    explicit CSmtpPoint(const sondel::PointArgs& args);
    ~CSmtpPoint();
    SONDEL_POINT_METHODS
};

#endif
