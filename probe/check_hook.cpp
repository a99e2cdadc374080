// check_hook.cpp - one hook slot per module and one mail watch, read by the workers.
#include "probe/check_hook.h"

#include <array>
#include <mutex>

namespace sondel {

namespace {

struct HookSlot {
    CheckHook hook = nullptr;
    void* context = nullptr;
};

std::mutex g_hookLock;
std::array<HookSlot, static_cast<size_t>(Module::Count)> g_hooks;
MailWatch g_mailWatch = nullptr;
void* g_mailWatchContext = nullptr;

} // namespace

void setCheckHook(Module module, CheckHook hook, void* context) {
    std::lock_guard<std::mutex> g(g_hookLock);
    g_hooks[static_cast<size_t>(module)] = HookSlot{hook, context};
}

bool runCheckHook(Module module, PointCore& point, int32_t slot) {
    HookSlot h;
    {
        std::lock_guard<std::mutex> g(g_hookLock);
        h = g_hooks[static_cast<size_t>(module)];
    }
    if (!h.hook) return false;
    h.hook(point, slot, h.context);
    return true;
}

void setMailWatch(MailWatch watch, void* context) {
    std::lock_guard<std::mutex> g(g_hookLock);
    g_mailWatch = watch;
    g_mailWatchContext = context;
}

// The watch runs under the lock, so that once setMailWatch has returned no call to an older
// watch is still under way.
void noteMailResult(const PointCore& point, int32_t result) {
    std::lock_guard<std::mutex> g(g_hookLock);
    if (g_mailWatch) g_mailWatch(point, result, g_mailWatchContext);
}

} // namespace sondel
