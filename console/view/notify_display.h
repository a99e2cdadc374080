// notify_display.h - turns one engine notification into the row's state, a beep and a warning box.
#ifndef PELLIMOR_NOTIFY_DISPLAY_H
#define PELLIMOR_NOTIFY_DISPLAY_H

#include <cstdint>

namespace pellimor {

class CPellimorView;

constexpr unsigned kAlarmBeepHz = 4000;
constexpr unsigned kAlarmBeepMs = 1200;

// Shows the state of the point in `slot` of module `kind` in the rows whose record has that
// kind and that point index: "Checking", "OK", or "Error!" with the result's text in
// "Message". A message of an older generation than the slot's (a removed point), an empty
// slot or one out of range changes nothing. On a failure the record's beep and warning box
// come once per failed check, however many messages show it; of all the failures of one
// delivered batch (`batch`) only the first beeps, and a row whose box is still open gets no
// second one. The warning box is modal; the handler returns at once when the view is
// destroyed or the slot's point changed meanwhile.
void showProbeNotification(CPellimorView& view, int32_t kind, intptr_t slot, uint32_t generation,
                           uint64_t batch);

} // namespace pellimor

#endif
