// web_module.cpp - the web module: its row, its AddPoint and its table.
#include "platform/inet.h"
#include "probe/checks.h"
#include "probe/module_frame.h"

namespace sondel {
namespace {

// Supplies ModuleFrame with the web point type, its module row, the check it runs, the view it
// shows and a hook run before the first check.
struct WebTraits {
    using Point = CWebPoint;
    static constexpr const ModuleRow& row = moduleRow(Module::Web);
    // Each check of a point goes through CheckHttp with the slot it was given.
    static void check(Point& p, int32_t slot) { CheckHttp(p, slot); }
    static PointView view(const Point& p) {
        // The result is read once with load(), so the view holds the value seen at this call.
        return {p.m_pszName, p.m_pszHost, p.m_wPort, p.m_pszPath, p.m_pszUser, p.m_nResult.load()};
    }
    // The request flags are fixed once, before the first check.
    static void beforeFirstCheck(Point& p) { p.m_dwRequestFlags = p.usesHttps() ? platform::kInetFlagSecure : 0; }
};

using Frame = ModuleFrame<WebTraits>;

// AddPoint takes these fields, in this order.
using WebAddPoint = AddPointWith<Frame,
    &PointArgs::name, &PointArgs::host, &PointArgs::path, &PointArgs::port, &PointArgs::findText,
    &PointArgs::proxy, &PointArgs::proxyBypass, &PointArgs::user, &PointArgs::password,
    &PointArgs::runTarget, &PointArgs::runParams, &PointArgs::showCmd, &PointArgs::runSeconds,
    &PointArgs::smtpServer, &PointArgs::sender, &PointArgs::mailTo, &PointArgs::mailAccount,
    &PointArgs::mailPassword, &PointArgs::smtpLogon, &PointArgs::mailSeconds, &PointArgs::ignoreCase,
    &PointArgs::https, &PointArgs::checkSeconds, &PointArgs::logFile>;

// Built at compile time, so Query_Interface returns its address with no setup at load.
constexpr WebProbeInterface kInterface = Frame::makeInterface<WebProbeInterface, WebAddPoint>();

} // namespace

// Sends NOTIFY_END for this point through the same frame that handles the module's other notices.
void NotifyEndWeb(CWebPoint& point, int32_t slot) { Frame::notify(point, slot, NOTIFY_END); }

} // namespace sondel

// The sender name comes from the web row, so it stays in step with the module table.
SONDEL_DEFINE_POINT_METHODS(CWebPoint, sondel::WebTraits::row.senderName)

extern "C" SONDEL_API const WebProbeInterface* Query_Interface(void) { return &sondel::kInterface; }
