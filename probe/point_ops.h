// point_ops.h - the control methods and the launch, one implementation for every point class.
#ifndef SONDEL_POINT_OPS_H
#define SONDEL_POINT_OPS_H

#include <cstdint>

#include "sondel/points.h"

namespace sondel {

int32_t startService(PointCore& p);  // clears m_bPaused; 0
int32_t stopService(PointCore& p);   // sets m_bPaused; 0
int32_t queryService(const PointCore& p); // 1 when paused, else 0
int32_t queryImmediate(PointCore& p); // sets m_bCheckNow; 0
int32_t setExecInfo(PointCore& p, const char* target, const char* params, int32_t showCmd, int32_t runSeconds);
// m_nRunInterval, read under the lock that setExecInfo writes it under.
int32_t runInterval(PointCore& p);

// Launches the failure program: -1 when none is set, else the launcher's result (above 32
// is success). The first "ERRO;" of the parameters is replaced by the result code.
int32_t callExec(PointCore& p);

// The parameters of a launch: params with its first "ERRO;" replaced by code.
std::string substituteResult(const char* params, unsigned code);

// Heap copy of a text, NULL for NULL. Throws std::bad_alloc.
char* copyText(const char* text);
void freeText(char*& text);

} // namespace sondel

// Defines the seven exported methods of a point class; sender is its alert display name.
#define SONDEL_DEFINE_POINT_METHODS(Class, sender)                                                     \
    int32_t Class::StartService() { return sondel::startService(*this); }                              \
    int32_t Class::StopService() { return sondel::stopService(*this); }                                \
    int32_t Class::QueryService() { return sondel::queryService(*this); }                              \
    int32_t Class::QueryImmediate() { return sondel::queryImmediate(*this); }                          \
    int32_t Class::SetExecInfo(const char* t, const char* a, int32_t s, int32_t r) {                   \
        return sondel::setExecInfo(*this, t, a, s, r);                                                 \
    }                                                                                                  \
    int32_t Class::CallExec() { return sondel::callExec(*this); }                                      \
    int32_t Class::SendMailTo(const char* to, const char* subject, const char* body) {                \
        return sondel::sendAlertMail(*this, sender, to, subject, body);                                \
    }

#endif
