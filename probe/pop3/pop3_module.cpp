// pop3_module.cpp - the POP3 module: its row, its AddPoint and its table.
#include "probe/checks.h"
#include "probe/module_frame.h"

namespace sondel {
namespace {

// Gives ModuleFrame the POP3 point class, the POP3 row, the check and the view. The check's
// int32_t argument is unused.
struct Pop3Traits {
    using Point = CPop3Point;
    static constexpr const ModuleRow& row = moduleRow(Module::Pop3);
    static void check(Point& p, int32_t) { CheckPop3(p); }
    static PointView view(const Point& p) {
        // A POP3 point has no path, so the view shows the user in its place and reads the result
        // atomically.
        return {p.m_pszName, p.m_pszHost, p.m_wPort, nullptr, p.m_pszUser, p.m_nResult.load()};
    }
    static void beforeFirstCheck(Point&) {}
};

using Frame = ModuleFrame<Pop3Traits>;

// AddPoint takes these fields, in this order.
using Pop3AddPoint = AddPointWith<Frame,
    &PointArgs::name, &PointArgs::host, &PointArgs::port, &PointArgs::user, &PointArgs::password,
    &PointArgs::runTarget, &PointArgs::runParams, &PointArgs::showCmd, &PointArgs::runSeconds,
    &PointArgs::smtpServer, &PointArgs::sender, &PointArgs::mailTo, &PointArgs::mailAccount,
    &PointArgs::mailPassword, &PointArgs::smtpLogon, &PointArgs::mailSeconds, &PointArgs::checkSeconds,
    &PointArgs::logFile>;

// The table is built at compile time from the frame and the AddPoint field order, and
// Query_Pop3Interface hands out its address.
constexpr Pop3ProbeInterface kInterface = Frame::makeInterface<Pop3ProbeInterface, Pop3AddPoint>();

} // namespace
} // namespace sondel

// The alert From name is the POP3 row's senderName.
SONDEL_DEFINE_POINT_METHODS(CPop3Point, sondel::Pop3Traits::row.senderName)

extern "C" SONDEL_API const Pop3ProbeInterface* Query_Pop3Interface(void) { return &sondel::kInterface; }
