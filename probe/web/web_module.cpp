// web_module.cpp - the web module: its row, its AddPoint and its table.
#include "platform/inet.h"
#include "probe/checks.h"
#include "probe/module_frame.h"

namespace sondel {
namespace {

struct WebTraits {
    using Point = CWebPoint;
    static constexpr const ModuleRow& row = moduleRow(Module::Web);
    static void check(Point& p, int32_t slot) { CheckHttp(p, slot); }
    static PointView view(const Point& p) {
        return {p.m_pszName, p.m_pszHost, p.m_wPort, p.m_pszPath, p.m_pszUser, p.m_nResult.load()};
    }
    // The request flags are fixed once, before the first check.
    static void beforeFirstCheck(Point& p) { p.m_dwRequestFlags = p.usesHttps() ? platform::kInetFlagSecure : 0; }
};

using Frame = ModuleFrame<WebTraits>;

int32_t AddPoint(const char* pszName, const char* pszHost, const char* pszPath, uint16_t wPort,
                 const char* pszFindText, const char* pszProxy, const char* pszProxyBypass, const char* pszUser,
                 const char* pszPassword, const char* pszRunTarget, const char* pszRunParams, int32_t nShowCmd,
                 int32_t nRunSeconds, const char* pszSmtpServer, const char* pszSender, const char* pszMailTo,
                 const char* pszMailAccount, const char* pszMailPassword, int32_t nSmtpLogon,
                 int32_t nMailSeconds, uint32_t bIgnoreCase, uint32_t bHttps, int32_t nCheckSeconds,
                 const char* pszLogFile) {
    PointArgs a;
    a.name = pszName;
    a.host = pszHost;
    a.path = pszPath;
    a.port = wPort;
    a.findText = pszFindText;
    a.proxy = pszProxy;
    a.proxyBypass = pszProxyBypass;
    a.user = pszUser;
    a.password = pszPassword;
    a.runTarget = pszRunTarget;
    a.runParams = pszRunParams;
    a.showCmd = nShowCmd;
    a.runSeconds = nRunSeconds;
    a.smtpServer = pszSmtpServer;
    a.sender = pszSender;
    a.mailTo = pszMailTo;
    a.mailAccount = pszMailAccount;
    a.mailPassword = pszMailPassword;
    a.smtpLogon = nSmtpLogon;
    a.mailSeconds = nMailSeconds;
    a.ignoreCase = bIgnoreCase;
    a.https = bHttps;
    a.checkSeconds = nCheckSeconds;
    a.logFile = pszLogFile;
    return Frame::AddPoint(a);
}

constexpr WebProbeInterface kInterface = {
    /* SetNotify       */ &Frame::SetNotify,
    /* GetPoints       */ &Frame::GetPoints,
    /* SetMailServer   */ &Frame::SetMailServer,
    /* Init            */ &Frame::Init,
    /* Uninit          */ &Frame::Uninit,
    /* AddPoint        */ &AddPoint,
    /* RemovePoint     */ &Frame::RemovePoint,
    /* RemoveAllPoints */ &Frame::RemoveAllPoints,
};

} // namespace

void NotifyEndWeb(CWebPoint& point, int32_t slot) { Frame::notify(point, slot, NOTIFY_END); }

} // namespace sondel

SONDEL_DEFINE_POINT_METHODS(CWebPoint, sondel::WebTraits::row.senderName)

extern "C" SONDEL_API const WebProbeInterface* Query_Interface(void) { return &sondel::kInterface; }
