// ftp_module.cpp - the FTP module: its row, its AddPoint and its table.
#include "probe/checks.h"
#include "probe/module_frame.h"

namespace sondel {
namespace {

struct FtpTraits {
    using Point = CFtpPoint;
    // The FTP row comes from the shared module table; both the frame and the sender name of the
    // point methods read it.
    static constexpr const ModuleRow& row = moduleRow(Module::Ftp);
    static void check(Point& p, int32_t slot) { CheckFtp(p, slot); }
    static PointView view(const Point& p) {
        // A point's fields as the alert and log texts read them; the result is one atomic load
        // taken at this moment.
        return {p.m_pszName, p.m_pszHost, p.m_wPort, p.m_pszPath, p.m_pszUser, p.m_nResult.load()};
    }
    // An FTP point needs no preparation before its first check.
    static void beforeFirstCheck(Point&) {}
};

using Frame = ModuleFrame<FtpTraits>;

// AddPoint takes these fields, in this order.
using FtpAddPoint = AddPointWith<Frame,
    &PointArgs::name, &PointArgs::host, &PointArgs::path, &PointArgs::port, &PointArgs::user,
    &PointArgs::password, &PointArgs::runTarget, &PointArgs::runParams, &PointArgs::showCmd,
    &PointArgs::runSeconds, &PointArgs::smtpServer, &PointArgs::sender, &PointArgs::mailTo,
    &PointArgs::mailAccount, &PointArgs::mailPassword, &PointArgs::smtpLogon, &PointArgs::mailSeconds,
    &PointArgs::checkSeconds, &PointArgs::logFile>;

// Built at compile time. Query_FtpInterface hands out its address, so every caller shares this one
// table.
constexpr FtpProbeInterface kInterface = Frame::makeInterface<FtpProbeInterface, FtpAddPoint>();

} // namespace

// failStep in the FTP check calls this to report NOTIFY_END before the check's handles are closed.
void NotifyEndFtp(CFtpPoint& point, int32_t slot) { Frame::notify(point, slot, NOTIFY_END); }

} // namespace sondel

SONDEL_DEFINE_POINT_METHODS(CFtpPoint, sondel::FtpTraits::row.senderName)

extern "C" SONDEL_API const FtpProbeInterface* Query_FtpInterface(void) { return &sondel::kInterface; }
