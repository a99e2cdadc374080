// port_module.cpp - the TCP-port module: its row, its AddPoint and its table.
#include "probe/checks.h"
#include "probe/module_frame.h"

namespace sondel {
namespace {

// Gives ModuleFrame the CAllPoint class, the port row, a check that ignores its int32_t argument,
// and the view.
struct PortTraits {
    using Point = CAllPoint;
    static constexpr const ModuleRow& row = moduleRow(Module::Port);
    static void check(Point& p, int32_t) { CheckPort(p); }
    // Neither a path nor a user exists for a port point, so both view fields are NULL.
    static PointView view(const Point& p) {
        return {p.m_pszName, p.m_pszHost, p.m_wPort, nullptr, nullptr, p.m_nResult.load()};
    }
    static void beforeFirstCheck(Point&) {}
};

using Frame = ModuleFrame<PortTraits>;

// AddPoint takes these fields, in this order.
using PortAddPoint = AddPointWith<Frame,
    &PointArgs::name, &PointArgs::host, &PointArgs::port, &PointArgs::runTarget, &PointArgs::runParams,
    &PointArgs::showCmd, &PointArgs::runSeconds, &PointArgs::smtpServer, &PointArgs::sender,
    &PointArgs::mailTo, &PointArgs::mailAccount, &PointArgs::mailPassword, &PointArgs::smtpLogon,
    &PointArgs::mailSeconds, &PointArgs::checkSeconds, &PointArgs::logFile>;

constexpr PortProbeInterface kInterface = Frame::makeInterface<PortProbeInterface, PortAddPoint>();

} // namespace
} // namespace sondel

// The alert From name is the port row's senderName, and Query_AllInterface hands out the table's
// address.
SONDEL_DEFINE_POINT_METHODS(CAllPoint, sondel::PortTraits::row.senderName)

extern "C" SONDEL_API const PortProbeInterface* Query_AllInterface(void) { return &sondel::kInterface; }
