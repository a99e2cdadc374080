// socket_layer.cpp - process-wide socket settings that the checks rely on.
#include <csignal>
#include <mutex>

#include "probe/module_frame.h"

namespace sondel {

void startSocketLayer() {
    static std::once_flag once;
    // A send to a peer that has gone must fail with EPIPE, never end the process.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

} // namespace sondel
