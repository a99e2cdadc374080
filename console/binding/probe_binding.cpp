// probe_binding.cpp - loads the engine, keeps its five modules and point tables, registers items.
#include "console/binding/probe_binding.h"

#include "console/binding/notify_slots.h"
#include "console/binding/qt_message_target.h"
#include "console/binding/vigrel_registration.h"
#include "sondel/points.h"

#include <array>
#include <dlfcn.h>
#include <tuple>
#include <utility>

namespace pellimor {

namespace {

// One protocol module: its interface table, its point table and the point methods.
template <class Iface, class Point> struct Module {
    using PointClass = Point;
    // Null means the module is unbound; every caller tests this or pointAt before calling the
    // engine.
    const Iface* probe = nullptr;
    Point** points = nullptr;
    PointMethod methods[kPointCommandCount] = {};

    // Null for a missing table, a slot outside 0..1023 (for example -1 or 1024), or an empty slot.
    // One test therefore covers all three cases for callers.
    Point* pointAt(int32_t slot) const {
        return points && slot >= 0 && slot < kPointSlots ? points[slot] : nullptr;
    }
};

// In item-kind order: web, FTP, POP3, SMTP, TCP port.
std::tuple<Module<WebProbeInterface, CWebPoint>, Module<FtpProbeInterface, CFtpPoint>,
           Module<Pop3ProbeInterface, CPop3Point>, Module<SmtpProbeInterface, CSmtpPoint>,
           Module<PortProbeInterface, CAllPoint>>
    g_modules;
static_assert(std::tuple_size_v<decltype(g_modules)> == static_cast<size_t>(kKindCount));

// Once set, both bind functions return true at once, until unbindProbeModules clears it.
bool g_bound = false;
QString g_bindError;

// Runs f on the module of kind; returns fallback for a kind outside 0..4.
template <class R, class F> R withModule(int32_t kind, R fallback, F&& f) {
    // The switch turns a run-time kind into a compile-time tuple index, so f is instantiated once
    // per module type and every branch must return R. Kind 7, for example, gets the fallback.
    switch (kind) {
    case KIND_WEBSITE: return f(std::get<KIND_WEBSITE>(g_modules));
    case KIND_FTP: return f(std::get<KIND_FTP>(g_modules));
    case KIND_POP3: return f(std::get<KIND_POP3>(g_modules));
    case KIND_SMTP: return f(std::get<KIND_SMTP>(g_modules));
    case KIND_PORT: return f(std::get<KIND_PORT>(g_modules));
    default: return fallback;
    }
}

template <class F, size_t... K> void forEachKind(F&& f, std::index_sequence<K...>) {
    (f(std::integral_constant<size_t, K>{}), ...);
}
// Calls f(std::integral_constant<size_t, kind>) for every kind, in kind order.
template <class F> void forEachKind(F&& f) { forEachKind(f, std::make_index_sequence<kKindCount>{}); }

// The exported point methods by their (Itanium ABI) names. A non-virtual member function takes
// its object as the first argument, so it is called through PointMethod with the point.
constexpr const char* kMethodSymbols[kKindCount][kPointCommandCount] = {
    {"_ZN9CWebPoint12StartServiceEv", "_ZN9CWebPoint11StopServiceEv", "_ZN9CWebPoint14QueryImmediateEv"},
    {"_ZN9CFtpPoint12StartServiceEv", "_ZN9CFtpPoint11StopServiceEv", "_ZN9CFtpPoint14QueryImmediateEv"},
    {"_ZN10CPop3Point12StartServiceEv", "_ZN10CPop3Point11StopServiceEv", "_ZN10CPop3Point14QueryImmediateEv"},
    {"_ZN10CSmtpPoint12StartServiceEv", "_ZN10CSmtpPoint11StopServiceEv", "_ZN10CSmtpPoint14QueryImmediateEv"},
    {"_ZN9CAllPoint12StartServiceEv", "_ZN9CAllPoint11StopServiceEv", "_ZN9CAllPoint14QueryImmediateEv"},
};

// Records the first missing symbol in g_bindError. The || chains in bindProbeModules stop at that
// first failure.
template <class Fn> bool resolve(void* library, const char* symbol, Fn* out) {
    void* address = dlsym(library, symbol);
    if (!address) {
        g_bindError = QString("%1 is missing from the probe engine").arg(QString::fromLatin1(symbol));
        return false;
    }
    *out = reinterpret_cast<Fn>(address);
    return true;
}

// A null name becomes an empty string. The result is read atomically because worker threads write
// it.
template <class Point> void readPoint(const Point& p, PointState* out) {
    out->name = p.m_pszName ? p.m_pszName : "";
    out->checking = p.isChecking();
    out->result = p.m_nResult.load();
    out->identity = &p;
}

} // namespace

bool bindProbeExports(const ProbeExports& exports, platform::MessageTarget* target) {
    if (g_bound) return true;
    // The target's address is what SetNotify receives as its window.
    void* window = static_cast<platform::MessageTarget*>(target);
    const auto queries =
        std::make_tuple(exports.queryWeb, exports.queryFtp, exports.queryPop3, exports.querySmtp, exports.queryPort);
    // Each module is initialised and given its target before the next one's export is called.
    // Init's result shows in GetPoints below: a failed Init leaves no table.
    forEachKind([&](auto kind) {
        auto& m = std::get<kind>(g_modules);
        m.probe = std::get<kind>(queries) ? std::get<kind>(queries)() : nullptr;
        if (m.probe) {
            m.probe->Init();
            m.probe->SetNotify(window, kNotifyMessages[kind]);
        }
        for (size_t c = 0; c < kPointCommandCount; ++c) m.methods[c] = exports.methods[kind][c];
    });
    // This second pass starts only after every module has had Init and SetNotify.
    forEachKind([&](auto kind) {
        auto& m = std::get<kind>(g_modules);
        m.points = m.probe ? m.probe->GetPoints(0) : nullptr;
        // From here on, registerVigrel answers kNotRegisteredUnbound for this kind, and
        // probeModuleBound gives false.
        if (!m.points) m.probe = nullptr; // unbound: never called again
    });
    g_bound = true;
    // This always succeeds; only the loading in bindProbeModules can fail.
    return true;
}

bool bindProbeModules(const std::string& programFolder) {
    if (g_bound) return true;
    const std::string path = programFolder + "/libsondel.so";
    // RTLD_NOW resolves the library's own dependencies at load time, so a missing one fails here
    // with dlerror's text rather than at a later call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); // never closed
    if (!library) {
        g_bindError = QString::fromLocal8Bit(dlerror());
        return false;
    }
    ProbeExports e{};
    if (!resolve(library, "Query_Interface", &e.queryWeb) || !resolve(library, "Query_FtpInterface", &e.queryFtp) ||
        !resolve(library, "Query_Pop3Interface", &e.queryPop3) ||
        !resolve(library, "Query_SmtpInterface", &e.querySmtp) || !resolve(library, "Query_AllInterface", &e.queryPort))
        return false;
    // Five kinds times three commands: fifteen method symbols, each of which must be present.
    for (int32_t k = 0; k < kKindCount; ++k)
        for (size_t c = 0; c < kPointCommandCount; ++c)
            if (!resolve(library, kMethodSymbols[k][c], &e.methods[k][c])) return false;
    // The error is cleared only after every symbol has resolved.
    g_bindError.clear();
    return bindProbeExports(e, &notifyTarget());
}

bool probeModulesBound() { return g_bound; }

QString probeBindingError() { return g_bindError; }

void unbindProbeModules() {
    // Each module goes back to its defaults: null probe, table and methods.
    forEachKind([](auto kind) { std::get<kind>(g_modules) = {}; });
    g_bound = false;
}

bool probeModuleBound(int32_t kind) {
    return withModule(kind, false, [](const auto& m) { return m.probe != nullptr; });
}

namespace {
// Zero or a negative value leaves the record's own interval in force.
int32_t g_checkSecondsOverride = 0;
}

void setCheckSecondsOverride(int32_t seconds) { g_checkSecondsOverride = seconds; }

int32_t registerVigrel(VigrelRecord& rec) {
    AddPointArgs args;
    // A record that cannot be mapped is stored as -1, and the engine is not called.
    if (!mapVigrel(rec, &args)) {
        rec.nPointIndex = -1;
        return rec.nPointIndex;
    }
    // The override is applied after the mapping, so it replaces the interval computed from
    // minutes: an override of 5 registers a 5-second interval instead of at least 60.
    if (g_checkSecondsOverride > 0) args.checkSeconds = g_checkSecondsOverride;
    rec.nPointIndex = withModule(rec.nKind, int32_t{-1}, [&](const auto& m) {
        return m.probe ? callAddPoint(*m.probe, args) : kNotRegisteredUnbound;
    });
    return rec.nPointIndex;
}

namespace {

struct FailureText {
    int32_t code;
    const char* text;
};

// Count sizes the table, and the static_assert below keeps one text per code.
enum class Failure { Full, NoMemory, NoThread, BadInterval, Unbound, Count };
constexpr std::array<FailureText, static_cast<size_t>(Failure::Count)> kFailureTexts{{
    {ADDPOINT_FULL, "the probe engine holds as many items of this kind as it can."},
    {ADDPOINT_NO_MEMORY, "the probe engine has no memory left for it."},
    {ADDPOINT_NO_THREAD, "the probe engine cannot start a thread for it."},
    {ADDPOINT_BAD_INTERVAL, "its check interval is 0 minutes; it needs at least 1."},
    {kNotRegisteredUnbound, "the probe engine's module of its kind is not loaded."},
}};
static_assert(kFailureTexts.size() == static_cast<size_t>(Failure::Count));

} // namespace

// A linear search. For example, -5 gives the unloaded-module text, an unknown -9 gives "refused it
// (-9).", and a slot number (0 or more) gives an empty string.
QString addPointFailureText(int32_t code) {
    for (const FailureText& row : kFailureTexts)
        if (row.code == code) return QString::fromLatin1(row.text);
    return code < 0 ? QString("the probe engine refused it (%1).").arg(code) : QString();
}

int32_t unregisterVigrel(const VigrelRecord& rec) {
    const int32_t slot = rec.nPointIndex;
    return withModule(rec.nKind, int32_t{-1}, [&](const auto& m) {
        // A failed registration's -1 or an empty slot returns -1 without calling the engine.
        if (!m.pointAt(slot)) return int32_t{-1};
        const int32_t result = m.probe->RemovePoint(slot);
        // The slot is retired once RemovePoint has returned, whatever it reported.
        retireSlot(rec.nKind, slot);
        return result == 0 ? int32_t{0} : int32_t{-1};
    });
}

int32_t commandVigrel(const VigrelRecord& rec, PointCommand cmd) {
    const size_t c = static_cast<size_t>(cmd);
    // Count, or any value past it, is rejected before indexing methods.
    if (c >= kPointCommandCount) return -1;
    return withModule(rec.nKind, int32_t{-1}, [&](const auto& m) {
        auto* p = m.pointAt(rec.nPointIndex);
        if (!p || !m.methods[c]) return int32_t{-1};
        return m.methods[c](p);
    });
}

bool readPointState(int32_t kind, int32_t index, PointState* out) {
    return withModule(kind, false, [&](const auto& m) {
        const auto* p = m.pointAt(index);
        // out is left untouched when the slot holds no point.
        if (!p) return false;
        readPoint(*p, out);
        return true;
    });
}

} // namespace pellimor
