// port_module.cpp - the TCP-port module: its row, its AddPoint and its table.
#include "probe/checks.h"
#include "probe/module_frame.h"

namespace sondel {
namespace {

struct PortTraits {
    using Point = CAllPoint;
    static constexpr const ModuleRow& row = moduleRow(Module::Port);
    static void check(Point& p, int32_t) { CheckPort(p); }
    static PointView view(const Point& p) {
        return {p.m_pszName, p.m_pszHost, p.m_wPort, nullptr, nullptr, p.m_nResult.load()};
    }
    static void beforeFirstCheck(Point&) {}
};

using Frame = ModuleFrame<PortTraits>;

int32_t AddPoint(const char* pszName, const char* pszHost, uint16_t wPort, const char* pszRunTarget,
                 const char* pszRunParams, int32_t nShowCmd, int32_t nRunSeconds, const char* pszSmtpServer,
                 const char* pszSender, const char* pszMailTo, const char* pszMailAccount,
                 const char* pszMailPassword, int32_t nSmtpLogon, int32_t nMailSeconds, int32_t nCheckSeconds,
                 const char* pszLogFile) {
    PointArgs a;
    a.name = pszName;
    a.host = pszHost;
    a.port = wPort;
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

constexpr PortProbeInterface kInterface = {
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
} // namespace sondel

SONDEL_DEFINE_POINT_METHODS(CAllPoint, sondel::PortTraits::row.senderName)

extern "C" SONDEL_API const PortProbeInterface* Query_AllInterface(void) { return &sondel::kInterface; }
