// beep.h - a tone on the sound device, and a seam that counts tones for tests.
#ifndef PELLIMOR_KIT_BEEP_H
#define PELLIMOR_KIT_BEEP_H

namespace pellimor::kit {

// Plays a sine tone of frequencyHz for durationMs and returns when it has ended; true when it
// played. A machine without a usable sound device fails silently at once (false, nothing printed).
bool beep(unsigned frequencyHz, unsigned durationMs);

// Test seam: while muted, beep() plays nothing and returns false at once. Every call is counted.
void setBeepMuted(bool muted);
// Calls of beep() since the last call.
int takeBeepCount();

} // namespace pellimor::kit

#endif
