// alert_text.h - subject and body of the alert mail of a failed check.
#ifndef SONDEL_ALERT_TEXT_H
#define SONDEL_ALERT_TEXT_H

#include <cstddef>

#include "probe/log_line.h"

namespace sondel {

constexpr size_t ALERT_SUBJECT_BYTES = 512;
constexpr size_t ALERT_BODY_BYTES = 1024;

// "%s error detect time: %s" with the name and the time text of endTime; cut at the bound.
void formatAlertSubject(char out[ALERT_SUBJECT_BYTES], const char* name, const platform::SystemTime& endTime);

// The body of the row's module for the point v; cut at the bound.
void formatAlertBody(char out[ALERT_BODY_BYTES], const ModuleRow& row, const PointView& v);

} // namespace sondel

#endif
