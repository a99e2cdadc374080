// pack_decode_fuzz.cpp - the seven-bit packing: decoding arbitrary bytes, and both round trips.
//
// decode(encode(x)) == x for every x; encode(decode(x)) == x only for a canonical packing x:
// every byte odd and below 128, no single byte left over, and a short last group's collecting
// byte without bits for bytes that are not there.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_require.h"
#include "probe/mail/text_coder.h"

namespace {

constexpr int kEncode = static_cast<int>(sondel::CoderDirection::Encode);
constexpr int kDecode = static_cast<int>(sondel::CoderDirection::Decode);
constexpr int kPack = static_cast<int>(sondel::CoderKind::Pack);

bool isCanonical(const uint8_t* x, size_t n) {
    if (n % 4 == 1) return false;
    for (size_t i = 0; i < n; ++i)
        if ((x[i] & 1) == 0 || x[i] >= 128) return false;
    if (n % 4 == 2) return (x[n - 1] & 0x1e) == 0; // collector of one byte: bits 6 and 5 only
    if (n % 4 == 3) return (x[n - 1] & 0x06) == 0; // of two bytes: bits 6 to 3
    return true;
}

std::string convert(int direction, const uint8_t* bytes, size_t n) {
    sondel::CTextCoder coder(direction, kPack, nullptr);
    coder.Convert(direction, kPack, bytes, n);
    const char* result = coder.GetResult();
    FUZZ_REQUIRE(result != nullptr && coder.GetResultLength() >= 0);
    FUZZ_REQUIRE(result[coder.GetResultLength()] == '\0');
    return std::string(result, static_cast<size_t>(coder.GetResultLength()));
}

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    const std::string decoded = convert(kDecode, data, size);
    const size_t rest = size % 4;
    FUZZ_REQUIRE(decoded.size() == size / 4 * 3 + (rest >= 2 ? rest - 1 : 0));
    if (isCanonical(data, size)) FUZZ_REQUIRE(convert(kEncode, bytesOf(decoded), decoded.size()) == input);

    const std::string packed = convert(kEncode, data, size);
    FUZZ_REQUIRE(packed.size() == size / 3 * 4 + (size % 3 ? size % 3 + 1 : 0));
    for (const char c : packed) FUZZ_REQUIRE((c & 1) && static_cast<unsigned char>(c) < 128);
    FUZZ_REQUIRE(convert(kDecode, bytesOf(packed), packed.size()) == input);
    return 0;
}
