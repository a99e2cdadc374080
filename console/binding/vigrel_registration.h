// vigrel_registration.h - how an item record becomes the arguments of its module's AddPoint.
#ifndef PELLIMOR_VIGREL_REGISTRATION_H
#define PELLIMOR_VIGREL_REGISTRATION_H

#include "console/store/config_record.h"
#include "sondel/sondel.h"

#include <cstdint>
#include <string>

namespace pellimor {

// Most seconds each interval can take: the engine keeps 16 bits of the check interval and
// counts the repeat intervals in 32-bit milliseconds.
constexpr int32_t kMaxCheckSeconds = 0xFFFF;
constexpr int32_t kMaxRepeatSeconds = static_cast<int32_t>(UINT32_MAX / 1000u);

// Every AddPoint parameter of any module; each module takes the fields of its own list.
struct AddPointArgs {
    std::string name, host, path;
    uint16_t port = 0;
    int32_t logon = 0;
    std::string findText, proxy, proxyBypass, user, password, runTarget, runParams;
    int32_t showCmd = 1;
    int32_t runSeconds = 0;
    std::string smtpServer, sender, mailTo, mailAccount, mailPassword;
    int32_t smtpLogon = 0;
    int32_t mailSeconds = 0;
    uint32_t ignoreCase = 0;
    uint32_t https = 0;
    int32_t checkSeconds = 0;
    std::string logFile;
};

// minutes x 60 in 64 bits, clamped to 0..maxSeconds.
int32_t minutesToSeconds(uint32_t minutes, int32_t maxSeconds);

// Fills *out from rec for rec's kind; false for a kind outside 0..4. A website record is split
// with the URL splitter; with its logon switch off, rec's own user and password are emptied.
// Texts are read within their field widths.
bool mapVigrel(VigrelRecord& rec, AddPointArgs* out);

namespace registration_detail {

inline const char* arg(const std::string& text) { return text.c_str(); }
template <class T> T arg(T value) { return value; }

template <auto... Fields> struct ParameterList {
    template <class Fn> static int32_t call(Fn addPoint, const AddPointArgs& a) {
        return addPoint(arg(a.*Fields)...);
    }
};

using A = AddPointArgs;
template <class Iface> struct ParametersOf;
template <>
struct ParametersOf<WebProbeInterface>
    : ParameterList<&A::name, &A::host, &A::path, &A::port, &A::findText, &A::proxy, &A::proxyBypass, &A::user,
                    &A::password, &A::runTarget, &A::runParams, &A::showCmd, &A::runSeconds, &A::smtpServer,
                    &A::sender, &A::mailTo, &A::mailAccount, &A::mailPassword, &A::smtpLogon, &A::mailSeconds,
                    &A::ignoreCase, &A::https, &A::checkSeconds, &A::logFile> {};
template <>
struct ParametersOf<FtpProbeInterface>
    : ParameterList<&A::name, &A::host, &A::path, &A::port, &A::user, &A::password, &A::runTarget,
                    &A::runParams, &A::showCmd, &A::runSeconds, &A::smtpServer, &A::sender, &A::mailTo,
                    &A::mailAccount, &A::mailPassword, &A::smtpLogon, &A::mailSeconds, &A::checkSeconds,
                    &A::logFile> {};
template <>
struct ParametersOf<Pop3ProbeInterface>
    : ParameterList<&A::name, &A::host, &A::port, &A::user, &A::password, &A::runTarget, &A::runParams,
                    &A::showCmd, &A::runSeconds, &A::smtpServer, &A::sender, &A::mailTo, &A::mailAccount,
                    &A::mailPassword, &A::smtpLogon, &A::mailSeconds, &A::checkSeconds, &A::logFile> {};
template <>
struct ParametersOf<SmtpProbeInterface>
    : ParameterList<&A::name, &A::host, &A::port, &A::logon, &A::user, &A::password, &A::runTarget,
                    &A::runParams, &A::showCmd, &A::runSeconds, &A::smtpServer, &A::sender, &A::mailTo,
                    &A::mailAccount, &A::mailPassword, &A::smtpLogon, &A::mailSeconds, &A::checkSeconds,
                    &A::logFile> {};
template <>
struct ParametersOf<PortProbeInterface>
    : ParameterList<&A::name, &A::host, &A::port, &A::runTarget, &A::runParams, &A::showCmd, &A::runSeconds,
                    &A::smtpServer, &A::sender, &A::mailTo, &A::mailAccount, &A::mailPassword, &A::smtpLogon,
                    &A::mailSeconds, &A::checkSeconds, &A::logFile> {};

} // namespace registration_detail

// Calls AddPoint of one module's table (Iface: one of the five of sondel.h) with the fields of its
// parameter list, in its order.
template <class Iface> int32_t callAddPoint(const Iface& probe, const AddPointArgs& a) {
    return registration_detail::ParametersOf<Iface>::call(probe.AddPoint, a);
}

} // namespace pellimor

#endif
