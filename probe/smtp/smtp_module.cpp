// smtp_module.cpp - the SMTP module: its row, its AddPoint and its table.
#include "probe/checks.h"
#include "probe/module_frame.h"

namespace sondel {
namespace {

struct SmtpTraits {
    using Point = CSmtpPoint;
    static constexpr const ModuleRow& row = moduleRow(Module::Smtp);
    // CheckSmtp's returned code is dropped here; the outcome is kept in the point's m_nResult.
    static void check(Point& p, int32_t) { CheckSmtp(p); }
    static PointView view(const Point& p) {
        // The view shows the SMTP user in place of a path.
        return {p.m_pszName, p.m_pszHost, p.m_wPort, nullptr, p.m_pszUser, p.m_nResult.load()};
    }
    static void beforeFirstCheck(Point&) {}
};

using Frame = ModuleFrame<SmtpTraits>;

// AddPoint takes these fields, in this order.
using SmtpAddPoint = AddPointWith<Frame,
    &PointArgs::name, &PointArgs::host, &PointArgs::port, &PointArgs::logon, &PointArgs::user,
    &PointArgs::password, &PointArgs::runTarget, &PointArgs::runParams, &PointArgs::showCmd,
    &PointArgs::runSeconds, &PointArgs::smtpServer, &PointArgs::sender, &PointArgs::mailTo,
    &PointArgs::mailAccount, &PointArgs::mailPassword, &PointArgs::smtpLogon, &PointArgs::mailSeconds,
    &PointArgs::checkSeconds, &PointArgs::logFile>;

// Built at compile time from the frame and this field order; Query_SmtpInterface returns its
// address.
constexpr SmtpProbeInterface kInterface = Frame::makeInterface<SmtpProbeInterface, SmtpAddPoint>();

} // namespace
} // namespace sondel

// The alert From name is the SMTP row's senderName.
SONDEL_DEFINE_POINT_METHODS(CSmtpPoint, sondel::SmtpTraits::row.senderName)

extern "C" SONDEL_API const SmtpProbeInterface* Query_SmtpInterface(void) { return &sondel::kInterface; }
