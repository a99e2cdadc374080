// rc4.h - the RC4 stream cipher (ARCFOUR) that enciphers default.dat.
#ifndef PELLIMOR_RC4_H
#define PELLIMOR_RC4_H

#include <cstddef>
#include <cstdint>

namespace pellimor {

// The cipher state: a permutation of the 256 byte values, then the two indices.
struct Rc4State {
    uint8_t S[256];
    uint8_t x;
    uint8_t y;
};
static_assert(sizeof(Rc4State) == 258);

// Fills *state from a key of keyLength bytes (1 to 256); a key of 0 bytes leaves S the identity.
void Rc4KeySetup(const uint8_t* key, size_t keyLength, Rc4State* state);

// Enciphers or deciphers length bytes of buffer in place; a further call continues the keystream.
void Rc4Crypt(uint8_t* buffer, size_t length, Rc4State* state);

} // namespace pellimor

#endif
