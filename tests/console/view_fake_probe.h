// view_fake_probe.h - five recording module tables in place of the engine, for the console's tests.
#ifndef TESTS_CONSOLE_VIEW_FAKE_PROBE_H
#define TESTS_CONSOLE_VIEW_FAKE_PROBE_H

#include "console/binding/probe_binding.h"
#include "console/binding/vigrel_registration.h"
#include "platform/message_target.h"
#include "sondel/sondel.h"

#include <array>
#include <string>
#include <vector>

namespace fakeprobe {

using pellimor::AddPointArgs;
using pellimor::kKindCount;

// What the fake modules were asked, in order.
struct Probe {
    // One string per call, in call order; the number after SetNotify is the message id it was
    // given.
    std::vector<std::string> calls;        // "query web", "Init web", "SetNotify web 1325", ...
    // Every AddPoint call is kept here, including the ones add refuses.
    std::vector<std::pair<int, AddPointArgs>> added; // kind and the arguments as the module got them
    void* target = nullptr;                // what SetNotify was given
    // A non-null slot is taken; it holds an address in g_marker and no point object.
    void* tables[kKindCount][SONDEL_MAX_POINTS] = {};
    // A kind set here makes Init return 1 and GetPoints return nullptr. reset leaves it as it is,
    // so a test must clear it by hand.
    bool initFails[kKindCount] = {};
    // Indexed by command number, each entry is the kind and the point the command was called with.
    std::vector<std::pair<int, const void*>> commands[pellimor::kPointCommandCount]; // kind, point
};

// The function-local static inside an inline function gives every translation unit that includes
// this header the same Probe.
inline Probe& probe() {
    static Probe p;
    return p;
}

// Index K of the templates and the kind given to add share this order: 0 web, 1 ftp, 2 pop3, 3
// smtp, 4 port.
constexpr const char* kNames[kKindCount] = {"web", "ftp", "pop3", "smtp", "port"};
// Gives each slot its own distinct non-null address to mark it taken.
inline char g_marker[kKindCount][SONDEL_MAX_POINTS];

// Turns null into "<null>" so the recorded arguments tell a null pointer apart from an empty
// string.
inline std::string text(const char* s) { return s ? s : "<null>"; }

// AddPoint's checks as the engine makes them: interval first, then the first free slot.
inline int32_t add(int kind, AddPointArgs a) {
    Probe& p = probe();
    p.added.emplace_back(kind, a);
    // Only the low 16 bits of checkSeconds count: 0 and 65536 are both refused, while 60 goes on
    // to the slot search.
    if ((static_cast<uint32_t>(a.checkSeconds) & 0xFFFFu) == 0) return ADDPOINT_BAD_INTERVAL;
    // Takes the lowest free slot and returns its index, so after RemovePoint frees slot 0 the next
    // add gets 0 again. When every slot is taken it returns ADDPOINT_FULL.
    for (int32_t i = 0; i < SONDEL_MAX_POINTS; ++i)
        if (!p.tables[kind][i]) {
            p.tables[kind][i] = &g_marker[kind][i];
            return i;
        }
    return ADDPOINT_FULL;
}

// Each call overwrites target, so the last SetNotify wins.
template <int K> int32_t setNotify(void* wnd, uint32_t msg) {
    probe().calls.push_back(std::string("SetNotify ") + kNames[K] + " " + std::to_string(msg));
    probe().target = wnd;
    return 0;
}
template <int K> int32_t init() {
    probe().calls.push_back(std::string("Init ") + kNames[K]);
    return probe().initFails[K] ? 1 : 0;
}
// The kind argument is checked separately from K: only 0 to 2 are answered. The returned array's
// entries are g_marker addresses, not objects of type Point.
template <int K, class Point> Point** getPoints(int32_t kind) {
    probe().calls.push_back(std::string("GetPoints ") + kNames[K] + " " + std::to_string(kind));
    if (probe().initFails[K] || kind < 0 || kind > 2) return nullptr;
    return reinterpret_cast<Point**>(probe().tables[K]);
}
// Returns -1 for an index out of range or an empty slot; otherwise it frees the slot for a later
// add.
template <int K> int32_t removePoint(int32_t i) {
    probe().calls.push_back(std::string("RemovePoint ") + kNames[K] + " " + std::to_string(i));
    if (i < 0 || i >= SONDEL_MAX_POINTS || !probe().tables[K][i]) return -1;
    probe().tables[K][i] = nullptr;
    return 0;
}
// The mail server setter and the no-argument entries accept anything and report success without
// recording it.
inline int32_t setMailServer(const char*, const char*, const char*, const char*, int32_t) { return 0; }
inline int32_t none() { return 0; }

// Copies every argument through text into AddPointArgs and adds it as kind 0.
inline int32_t addWeb(const char* name, const char* host, const char* path, uint16_t port, const char* findText,
                      const char* proxy, const char* proxyBypass, const char* user, const char* password,
                      const char* runTarget, const char* runParams, int32_t showCmd, int32_t runSeconds,
                      const char* smtpServer, const char* sender, const char* mailTo, const char* mailAccount,
                      const char* mailPassword, int32_t smtpLogon, int32_t mailSeconds, uint32_t ignoreCase,
                      uint32_t https, int32_t checkSeconds, const char* logFile) {
    AddPointArgs a;
    a.name = text(name), a.host = text(host), a.path = text(path), a.port = port, a.findText = text(findText);
    a.proxy = text(proxy), a.proxyBypass = text(proxyBypass), a.user = text(user), a.password = text(password);
    a.runTarget = text(runTarget), a.runParams = text(runParams), a.showCmd = showCmd, a.runSeconds = runSeconds;
    a.smtpServer = text(smtpServer), a.sender = text(sender), a.mailTo = text(mailTo);
    a.mailAccount = text(mailAccount), a.mailPassword = text(mailPassword), a.smtpLogon = smtpLogon;
    a.mailSeconds = mailSeconds, a.ignoreCase = ignoreCase, a.https = https, a.checkSeconds = checkSeconds;
    a.logFile = text(logFile);
    return add(0, a);
}

// The parameters that every module but the web one shares after its own first ones.
inline void common(AddPointArgs& a, const char* runTarget, const char* runParams, int32_t showCmd,
                   int32_t runSeconds, const char* smtpServer, const char* sender, const char* mailTo,
                   const char* mailAccount, const char* mailPassword, int32_t smtpLogon, int32_t mailSeconds,
                   int32_t checkSeconds, const char* logFile) {
    // Fills the run, mail, interval and log fields that the four non-web adders pass on unchanged.
    a.runTarget = text(runTarget), a.runParams = text(runParams), a.showCmd = showCmd, a.runSeconds = runSeconds;
    a.smtpServer = text(smtpServer), a.sender = text(sender), a.mailTo = text(mailTo);
    a.mailAccount = text(mailAccount), a.mailPassword = text(mailPassword), a.smtpLogon = smtpLogon;
    a.mailSeconds = mailSeconds, a.checkSeconds = checkSeconds, a.logFile = text(logFile);
}

// The ftp adder keeps a path, unlike pop3 and port.
inline int32_t addFtp(const char* name, const char* host, const char* path, uint16_t port, const char* user,
                      const char* password, const char* rt, const char* rp, int32_t sc, int32_t rs, const char* ss,
                      const char* se, const char* mt, const char* ma, const char* mp, int32_t sl, int32_t ms,
                      int32_t cs, const char* lf) {
    AddPointArgs a;
    a.name = text(name), a.host = text(host), a.path = text(path), a.port = port;
    a.user = text(user), a.password = text(password);
    common(a, rt, rp, sc, rs, ss, se, mt, ma, mp, sl, ms, cs, lf);
    return add(1, a);
}
inline int32_t addPop3(const char* name, const char* host, uint16_t port, const char* user, const char* password,
                       const char* rt, const char* rp, int32_t sc, int32_t rs, const char* ss, const char* se,
                       const char* mt, const char* ma, const char* mp, int32_t sl, int32_t ms, int32_t cs,
                       const char* lf) {
    AddPointArgs a;
    a.name = text(name), a.host = text(host), a.port = port, a.user = text(user), a.password = text(password);
    common(a, rt, rp, sc, rs, ss, se, mt, ma, mp, sl, ms, cs, lf);
    return add(2, a);
}
// Only the smtp adder sets logon.
inline int32_t addSmtp(const char* name, const char* host, uint16_t port, int32_t logon, const char* user,
                       const char* password, const char* rt, const char* rp, int32_t sc, int32_t rs, const char* ss,
                       const char* se, const char* mt, const char* ma, const char* mp, int32_t sl, int32_t ms,
                       int32_t cs, const char* lf) {
    AddPointArgs a;
    a.name = text(name), a.host = text(host), a.port = port, a.logon = logon;
    a.user = text(user), a.password = text(password);
    common(a, rt, rp, sc, rs, ss, se, mt, ma, mp, sl, ms, cs, lf);
    return add(3, a);
}
// The port adder carries no user or password.
inline int32_t addPort(const char* name, const char* host, uint16_t port, const char* rt, const char* rp,
                       int32_t sc, int32_t rs, const char* ss, const char* se, const char* mt, const char* ma,
                       const char* mp, int32_t sl, int32_t ms, int32_t cs, const char* lf) {
    AddPointArgs a;
    a.name = text(name), a.host = text(host), a.port = port;
    common(a, rt, rp, sc, rs, ss, se, mt, ma, mp, sl, ms, cs, lf);
    return add(4, a);
}

// Builds query##K around one static table per kind. The initialiser is positional, so its entries
// follow the member order of Iface. Each query call is recorded, even though every call returns
// the same table.
#define FAKEPROBE_TABLE(K, Iface, Point, Add)                                                                 \
    inline const Iface* query##K() {                                                                         \
        static const Iface table = {&setNotify<K>, &getPoints<K, Point>, &setMailServer, &init<K>, &none,    \
                                    &Add,          &removePoint<K>,      &none};                             \
        probe().calls.push_back(std::string("query ") + kNames[K]);                                          \
        return &table;                                                                                       \
    }
// The five expansions pair K with kNames and with the kind number that each adder passes to add.
FAKEPROBE_TABLE(0, WebProbeInterface, CWebPoint, addWeb)
FAKEPROBE_TABLE(1, FtpProbeInterface, CFtpPoint, addFtp)
FAKEPROBE_TABLE(2, Pop3ProbeInterface, CPop3Point, addPop3)
FAKEPROBE_TABLE(3, SmtpProbeInterface, CSmtpPoint, addSmtp)
FAKEPROBE_TABLE(4, PortProbeInterface, CAllPoint, addPort)
#undef FAKEPROBE_TABLE

template <int K, int C> int32_t method(void* point) {
    // Records the kind and point for command C and always succeeds.
    probe().commands[C].emplace_back(K, point);
    return 0;
}

// Entry c of the returned array records into commands[c].
template <int K> constexpr std::array<pellimor::PointMethod, pellimor::kPointCommandCount> methodsOf() {
    return {&method<K, 0>, &method<K, 1>, &method<K, 2>};
}

// Binds the fakes (after forgetting any earlier binding) with target as the notification target.
inline bool bind(platform::MessageTarget* target) {
    // Forgets any earlier binding first, so bind can be called again between tests.
    pellimor::unbindProbeModules();
    pellimor::ProbeExports e{};
    e.queryWeb = &query0, e.queryFtp = &query1, e.queryPop3 = &query2, e.querySmtp = &query3, e.queryPort = &query4;
    const std::array<std::array<pellimor::PointMethod, pellimor::kPointCommandCount>, kKindCount> methods = {
        methodsOf<0>(), methodsOf<1>(), methodsOf<2>(), methodsOf<3>(), methodsOf<4>()};
    for (int k = 0; k < kKindCount; ++k)
        for (size_t c = 0; c < pellimor::kPointCommandCount; ++c) e.methods[k][c] = methods[k][c];
    // The result is whatever bindProbeExports reports; the fakes themselves cannot fail here.
    return pellimor::bindProbeExports(e, target);
}

// Empties the tables and the record of calls; keeps initFails.
inline void reset() {
    Probe& p = probe();
    p.calls.clear();
    p.added.clear();
    p.target = nullptr;
    // Emptying the tables frees every slot, so later adds start again at index 0.
    for (auto& t : p.tables)
        for (void*& slot : t) slot = nullptr;
    for (auto& c : p.commands) c.clear();
}

} // namespace fakeprobe

#endif
