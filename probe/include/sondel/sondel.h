/* sondel.h - the probe engine's C interface: five module tables of eight operations.
 *
 * A caller binds a module by its export (Query_Interface for the web module,
 * Query_FtpInterface, Query_Pop3Interface, Query_SmtpInterface, Query_AllInterface
 * for the TCP-port module), which returns that module's table, the same on every call.
 * Every slot is called from one thread, the caller's user-interface thread.
 *
 *   SetNotify(hWnd, nMsg)     stores the target of the module's notifications; 0.
 *                             hWnd is an opaque message target (see platform/message_target.h),
 *                             NULL for none: notifications are then lost.
 *   GetPoints(nKind)          the point table (SONDEL_MAX_POINTS pointers, NULL = free slot)
 *                             for nKind 0, 1 or 2; NULL for any other kind or before Init.
 *   SetMailServer(...)        stores four texts and a number that nothing reads; 0.
 *   Init()                    creates the log lock and the point table; 0, or 1 when the
 *                             table cannot be allocated.
 *   Uninit()                  releases what Init took but the table and its points; 0.
 *   AddPoint(...)             copies its arguments into a new point and starts its worker;
 *                             the slot index 0..1023 or an ADDPOINT_* code.
 *   RemovePoint(nIndex)       stops and destroys the point; 0, or -1 when the slot is free.
 *                             Waits at most 3500 ms for the worker to end.
 *   RemoveAllPoints()         stops and destroys every point; 0. Takes 1.1 to 3.3 s.
 *
 * Notifications: the module posts (never sends) nMsg to hWnd with wParam NOTIFY_BEGIN or
 * NOTIFY_END and lParam the slot index. The receiver reads the point's state when it
 * handles the message; a message may arrive after its slot was freed or reused.
 * Texts are zero-terminated 8-bit strings; NULL is accepted wherever a text is taken.
 */
#ifndef SONDEL_SONDEL_H
#define SONDEL_SONDEL_H

#include <stdint.h>

#if defined(__GNUC__)
#define SONDEL_API __attribute__((visibility("default")))
#else
#define SONDEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define SONDEL_MAX_POINTS 1024

enum SondelNotify { NOTIFY_BEGIN = 1, NOTIFY_END = 2 };

enum SondelAddPointResult {
    ADDPOINT_FULL = -1,
    ADDPOINT_NO_MEMORY = -2,
    ADDPOINT_NO_THREAD = -3,
    ADDPOINT_BAD_INTERVAL = -4
};

typedef struct CWebPoint CWebPoint;
typedef struct CFtpPoint CFtpPoint;
typedef struct CPop3Point CPop3Point;
typedef struct CSmtpPoint CSmtpPoint;
typedef struct CAllPoint CAllPoint;

typedef int32_t (*SondelSetNotify)(void* hWnd, uint32_t nMsg);
typedef int32_t (*SondelSetMailServer)(const char* pszServer, const char* pszSender, const char* pszAccount,
                                       const char* pszPassword, int32_t nLogon);
typedef int32_t (*SondelInit)(void);
typedef int32_t (*SondelUninit)(void);
typedef int32_t (*SondelRemovePoint)(int32_t nIndex);
typedef int32_t (*SondelRemoveAllPoints)(void);

typedef struct WebProbeInterface {
    SondelSetNotify SetNotify;
    CWebPoint** (*GetPoints)(int32_t nKind);
    SondelSetMailServer SetMailServer;
    SondelInit Init;
    SondelUninit Uninit;
    int32_t (*AddPoint)(const char* pszName, const char* pszHost, const char* pszPath, uint16_t wPort,
                        const char* pszFindText, const char* pszProxy, const char* pszProxyBypass,
                        const char* pszUser, const char* pszPassword, const char* pszRunTarget,
                        const char* pszRunParams, int32_t nShowCmd, int32_t nRunSeconds,
                        const char* pszSmtpServer, const char* pszSender, const char* pszMailTo,
                        const char* pszMailAccount, const char* pszMailPassword, int32_t nSmtpLogon,
                        int32_t nMailSeconds, uint32_t bIgnoreCase, uint32_t bHttps, int32_t nCheckSeconds,
                        const char* pszLogFile);
    SondelRemovePoint RemovePoint;
    SondelRemoveAllPoints RemoveAllPoints;
} WebProbeInterface;

typedef struct FtpProbeInterface {
    SondelSetNotify SetNotify;
    CFtpPoint** (*GetPoints)(int32_t nKind);
    SondelSetMailServer SetMailServer;
    SondelInit Init;
    SondelUninit Uninit;
    int32_t (*AddPoint)(const char* pszName, const char* pszHost, const char* pszPath, uint16_t wPort,
                        const char* pszUser, const char* pszPassword, const char* pszRunTarget,
                        const char* pszRunParams, int32_t nShowCmd, int32_t nRunSeconds,
                        const char* pszSmtpServer, const char* pszSender, const char* pszMailTo,
                        const char* pszMailAccount, const char* pszMailPassword, int32_t nSmtpLogon,
                        int32_t nMailSeconds, int32_t nCheckSeconds, const char* pszLogFile);
    SondelRemovePoint RemovePoint;
    SondelRemoveAllPoints RemoveAllPoints;
} FtpProbeInterface;

typedef struct Pop3ProbeInterface {
    SondelSetNotify SetNotify;
    CPop3Point** (*GetPoints)(int32_t nKind);
    SondelSetMailServer SetMailServer;
    SondelInit Init;
    SondelUninit Uninit;
    int32_t (*AddPoint)(const char* pszName, const char* pszHost, uint16_t wPort, const char* pszUser,
                        const char* pszPassword, const char* pszRunTarget, const char* pszRunParams,
                        int32_t nShowCmd, int32_t nRunSeconds, const char* pszSmtpServer,
                        const char* pszSender, const char* pszMailTo, const char* pszMailAccount,
                        const char* pszMailPassword, int32_t nSmtpLogon, int32_t nMailSeconds,
                        int32_t nCheckSeconds, const char* pszLogFile);
    SondelRemovePoint RemovePoint;
    SondelRemoveAllPoints RemoveAllPoints;
} Pop3ProbeInterface;

typedef struct SmtpProbeInterface {
    SondelSetNotify SetNotify;
    CSmtpPoint** (*GetPoints)(int32_t nKind);
    SondelSetMailServer SetMailServer;
    SondelInit Init;
    SondelUninit Uninit;
    int32_t (*AddPoint)(const char* pszName, const char* pszHost, uint16_t wPort, int32_t bLogon,
                        const char* pszUser, const char* pszPassword, const char* pszRunTarget,
                        const char* pszRunParams, int32_t nShowCmd, int32_t nRunSeconds,
                        const char* pszSmtpServer, const char* pszSender, const char* pszMailTo,
                        const char* pszMailAccount, const char* pszMailPassword, int32_t nSmtpLogon,
                        int32_t nMailSeconds, int32_t nCheckSeconds, const char* pszLogFile);
    SondelRemovePoint RemovePoint;
    SondelRemoveAllPoints RemoveAllPoints;
} SmtpProbeInterface;

typedef struct PortProbeInterface {
    SondelSetNotify SetNotify;
    CAllPoint** (*GetPoints)(int32_t nKind);
    SondelSetMailServer SetMailServer;
    SondelInit Init;
    SondelUninit Uninit;
    int32_t (*AddPoint)(const char* pszName, const char* pszHost, uint16_t wPort, const char* pszRunTarget,
                        const char* pszRunParams, int32_t nShowCmd, int32_t nRunSeconds,
                        const char* pszSmtpServer, const char* pszSender, const char* pszMailTo,
                        const char* pszMailAccount, const char* pszMailPassword, int32_t nSmtpLogon,
                        int32_t nMailSeconds, int32_t nCheckSeconds, const char* pszLogFile);
    SondelRemovePoint RemovePoint;
    SondelRemoveAllPoints RemoveAllPoints;
} PortProbeInterface;

SONDEL_API const WebProbeInterface* Query_Interface(void);
SONDEL_API const FtpProbeInterface* Query_FtpInterface(void);
SONDEL_API const Pop3ProbeInterface* Query_Pop3Interface(void);
SONDEL_API const SmtpProbeInterface* Query_SmtpInterface(void);
SONDEL_API const PortProbeInterface* Query_AllInterface(void);

#ifdef __cplusplus
}
#endif

#endif
