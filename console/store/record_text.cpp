// record_text.cpp - the terminator mend of the record's text fields.
#include "console/store/record_text.h"

namespace pellimor {

int terminateTextFields(VigrelRecord& r) {
    int changed = 0;
    for (const TextFieldSpec& spec : kTextFields) {
        char* f = reinterpret_cast<char*>(&r) + spec.offset;
        if (fieldLength(f, spec.width) == spec.width) {
            f[spec.width - 1] = '\0';
            ++changed;
        }
    }
    return changed;
}

} // namespace pellimor
