// rc4.cpp - the RC4 key schedule and keystream.
#include "console/store/rc4.h"

#include <utility>

namespace pellimor {

// Key schedule: S starts as the identity, then each i swaps S[i] with S[j], j summing S[i] and a
// key byte; an 8-byte key is cycled 32 times over the 256 steps.
void Rc4KeySetup(const uint8_t* key, size_t keyLength, Rc4State* state) {
    for (int i = 0; i < 256; ++i)
        state->S[i] = static_cast<uint8_t>(i);
    state->x = 0;
    state->y = 0;
    // A zero-length key returns here, before the loop could take k modulo zero.
    if (keyLength == 0) return;
    uint8_t j = 0;
    size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + state->S[i] + key[k]);
        std::swap(state->S[i], state->S[j]);
        k = (k + 1) % keyLength;
    }
}

// Each byte advances x by one and y by S[x], swaps the two, and XORs the byte with S[S[x] + S[y]];
// x and y are stored back so a later call continues the keystream.
void Rc4Crypt(uint8_t* buffer, size_t length, Rc4State* state) {
    uint8_t x = state->x;
    uint8_t y = state->y;
    uint8_t* S = state->S;
    for (size_t n = 0; n < length; ++n) {
        x = static_cast<uint8_t>(x + 1);
        y = static_cast<uint8_t>(y + S[x]);
        std::swap(S[x], S[y]);
        buffer[n] ^= S[static_cast<uint8_t>(S[x] + S[y])];
    }
    state->x = x;
    state->y = y;
}

} // namespace pellimor
