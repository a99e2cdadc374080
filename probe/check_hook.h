// check_hook.h - test seams of the worker: a check of the test's own in place of a module's
// protocol check, and a watch on the results of the alert mails.
#ifndef SONDEL_CHECK_HOOK_H
#define SONDEL_CHECK_HOOK_H

#include <cstdint>

#include "probe/module_row.h"
#include "sondel/points.h"

namespace sondel {

// Runs on the worker thread in place of the module's check; it sets point.m_nResult.
using CheckHook = void (*)(PointCore& point, int32_t slot, void* context);

// Installs (or, with NULL, removes) the hook of a module. Takes effect at the next check.
void setCheckHook(Module module, CheckHook hook, void* context);

// Runs the module's hook when one is installed; returns false when there is none.
bool runCheckHook(Module module, PointCore& point, int32_t slot);

// Test seam: told on the worker thread the result of every alert mail (0, -1 or -2), which the
// log line shows only as sent or not.
using MailWatch = void (*)(const PointCore& point, int32_t result, void* context);

// Installs (or, with NULL, removes) the watch of all modules; once it returns, the watch before
// it is no longer called.
void setMailWatch(MailWatch watch, void* context);

// Tells the installed watch, if any, the result of point's alert mail.
void noteMailResult(const PointCore& point, int32_t result);

} // namespace sondel

#endif
