// ftp_module.cpp - the FTP module: its row, its AddPoint and its table.
#include "probe/checks.h"
#include "probe/module_frame.h"

namespace sondel {
namespace {

struct FtpTraits {
    using Point = CFtpPoint;
    static constexpr const ModuleRow& row = moduleRow(Module::Ftp);
    static void check(Point& p, int32_t slot) { CheckFtp(p, slot); }
    static PointView view(const Point& p) {
        return {p.m_pszName, p.m_pszHost, p.m_wPort, p.m_pszPath, p.m_pszUser, p.m_nResult.load()};
    }
    static void beforeFirstCheck(Point&) {}
};

using Frame = ModuleFrame<FtpTraits>;

int32_t AddPoint(const char* pszName, const char* pszHost, const char* pszPath, uint16_t wPort,
                 const char* pszUser, const char* pszPassword, const char* pszRunTarget, const char* pszRunParams,
                 int32_t nShowCmd, int32_t nRunSeconds, const char* pszSmtpServer, const char* pszSender,
                 const char* pszMailTo, const char* pszMailAccount, const char* pszMailPassword,
                 int32_t nSmtpLogon, int32_t nMailSeconds, int32_t nCheckSeconds, const char* pszLogFile) {
    PointArgs a;
    a.name = pszName;
    a.host = pszHost;
    a.path = pszPath;
    a.port = wPort;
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
    a.checkSeconds = nCheckSeconds;
    a.logFile = pszLogFile;
    return Frame::AddPoint(a);
}

constexpr FtpProbeInterface kInterface = {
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

void NotifyEndFtp(CFtpPoint& point, int32_t slot) { Frame::notify(point, slot, NOTIFY_END); }

} // namespace sondel

SONDEL_DEFINE_POINT_METHODS(CFtpPoint, sondel::FtpTraits::row.senderName)

extern "C" SONDEL_API const FtpProbeInterface* Query_FtpInterface(void) { return &sondel::kInterface; }
