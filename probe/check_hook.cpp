// check_hook.cpp - one hook slot per module, read by the workers.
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

} // namespace sondel
