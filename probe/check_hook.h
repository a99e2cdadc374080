// check_hook.h - test seam: a check of the test's own in place of a module's protocol check.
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

} // namespace sondel

#endif
