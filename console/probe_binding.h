// probe_binding.h - the console's binding of the five probe modules, and registration of items.
#ifndef PELLIMOR_PROBE_BINDING_H
#define PELLIMOR_PROBE_BINDING_H

#include "console/config_record.h"

#include <cstdint>
#include <string>

namespace pellimor {

enum class PointCommand { Start, Stop, CheckNow };

// What a notification handler reads of a point, through the point's own class.
struct PointState {
    std::string name;
    bool checking = false;
    uint8_t result = 0;
    const void* identity = nullptr; // the point object, to tell a reused slot from the same point
};

// Binds the engine once: loads libsondel.so from the program's folder, takes the five exports
// in the order web, FTP, POP3, SMTP, TCP port, calls Init and SetNotify (messages 1325..1329)
// for each, then GetPoints(0) for each. Returns false when the library or an export is missing.
bool bindProbeModules(const std::string& programFolder);
bool probeModulesBound();

// Registers the record with the module of its kind (the record-to-AddPoint mapping) and
// stores the result in rec.nPointIndex; returns it (a slot 0..1023 or a negative code; -1 for
// a kind outside 0..4 or an unbound module). Website items with their logon switch off have
// szUser and szPassword of rec emptied.
int32_t registerVigrel(VigrelRecord& rec);

// RemovePoint of the record's point when nPointIndex holds a slot; 0, or -1 when there was none.
int32_t unregisterVigrel(const VigrelRecord& rec);

// StartService, StopService or QueryImmediate of the record's point; -1 when it has none.
int32_t commandVigrel(const VigrelRecord& rec, PointCommand cmd);

// The state of the point in slot `index` of module `kind`; false when the slot is empty,
// out of range or the module is not bound.
bool readPointState(int32_t kind, int32_t index, PointState* out);

} // namespace pellimor

#endif
