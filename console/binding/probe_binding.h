// probe_binding.h - the console's binding of the five probe modules, and registration of items.
#ifndef PELLIMOR_PROBE_BINDING_H
#define PELLIMOR_PROBE_BINDING_H

#include "console/store/config_record.h"
#include "sondel/sondel.h"

#include <QString>
#include <cstdint>
#include <string>

namespace platform {
class MessageTarget;
}

namespace pellimor {

enum class PointCommand { Start, Stop, CheckNow, Count };
constexpr size_t kPointCommandCount = static_cast<size_t>(PointCommand::Count);

// registerVigrel's result when the item's module is not bound (its Init failed, or no engine).
constexpr int32_t kNotRegisteredUnbound = -5;

// What a notification handler reads of a point, through the point's own class.
struct PointState {
    std::string name;
    bool checking = false;
    uint8_t result = 0;
    const void* identity = nullptr; // the point object, to tell a reused slot from the same point
};

// Binds the engine once: loads libsondel.so from programFolder, takes the five exports in the
// order web, FTP, POP3, SMTP, TCP port, calls Init and SetNotify (messages 1325..1329, the
// process's notifyTarget()) for each, then GetPoints(0) for each. True when bound (also when
// bound before); false when the library, an export or a point method is missing.
bool bindProbeModules(const std::string& programFolder);
bool probeModulesBound();
// Why the last bindProbeModules failed (the loader's text), or empty.
QString probeBindingError();

// An exported point method, called with the point as its object.
using PointMethod = int32_t (*)(void* point);

// The engine as the binding sees it; bindProbeModules fills it from the library.
struct ProbeExports {
    const WebProbeInterface* (*queryWeb)();
    const FtpProbeInterface* (*queryFtp)();
    const Pop3ProbeInterface* (*queryPop3)();
    const SmtpProbeInterface* (*querySmtp)();
    const PortProbeInterface* (*queryPort)();
    PointMethod methods[kKindCount][kPointCommandCount]; // StartService, StopService, QueryImmediate
};

// Binds the given exports with target as every module's notification target (test seam, and the
// second half of bindProbeModules). A module whose Init fails or whose GetPoints(0) gives no
// table stays unbound: nothing of it is called again and its notifications are ignored.
bool bindProbeExports(const ProbeExports& exports, platform::MessageTarget* target);
// Forgets the binding so that a test can bind again; the engine itself is left as it is.
void unbindProbeModules();
// Whether the module of kind has a point table.
bool probeModuleBound(int32_t kind);

// Registers the record with the module of its kind (the record-to-AddPoint mapping) and
// stores the result in rec.nPointIndex; returns it: a slot 0..1023, an ADDPOINT_* code of the
// engine, -1 for a kind outside 0..4, or kNotRegisteredUnbound. Website items with their logon
// switch off have szUser and szPassword of rec emptied.
int32_t registerVigrel(VigrelRecord& rec);

// Load-benchmark seam: a positive value replaces the check interval of every later
// registration, in seconds (the record's minutes allow no less than 60 s); 0 switches it off.
void setCheckSecondsOverride(int32_t seconds);

// Why registration failed with code, for the user.
QString addPointFailureText(int32_t code);

// RemovePoint of the record's point when nPointIndex holds a slot; 0, or -1 when there was none.
// Messages that the removed point posted are ignored from then on.
int32_t unregisterVigrel(const VigrelRecord& rec);

// StartService, StopService or QueryImmediate of the record's point; -1 when it has none.
int32_t commandVigrel(const VigrelRecord& rec, PointCommand cmd);

// The state of the point in slot `index` of module `kind`; false when the slot is empty,
// out of range or the module is not bound.
bool readPointState(int32_t kind, int32_t index, PointState* out);

} // namespace pellimor

#endif
