// point_args.h - AddPoint's parameters of every module, gathered in one record.
#ifndef SONDEL_POINT_ARGS_H
#define SONDEL_POINT_ARGS_H

#include <cstdint>

namespace sondel {

// Each module's AddPoint fills the fields of its parameter list; the rest stay zero/NULL.
// Texts are the caller's: a point copies them.
struct PointArgs {
    const char* name = nullptr;
    const char* host = nullptr;
    const char* path = nullptr;
    uint16_t port = 0;
    int32_t logon = 0;
    const char* findText = nullptr;
    const char* proxy = nullptr;
    const char* proxyBypass = nullptr;
    const char* user = nullptr;
    const char* password = nullptr;
    const char* runTarget = nullptr;
    const char* runParams = nullptr;
    int32_t showCmd = 0;
    int32_t runSeconds = 0;
    const char* smtpServer = nullptr;
    const char* sender = nullptr;
    const char* mailTo = nullptr;
    const char* mailAccount = nullptr;
    const char* mailPassword = nullptr;
    int32_t smtpLogon = 0;
    int32_t mailSeconds = 0;
    uint32_t ignoreCase = 0;
    uint32_t https = 0;
    int32_t checkSeconds = 0;
    const char* logFile = nullptr;
    uint16_t defaultPort = 0; // the module's port for wPort 0 (0: none)
};

} // namespace sondel

#endif
