// base64_decode_fuzz.cpp - base64 decoding of arbitrary text, and the round trips that hold for it.
//
// decode(encode(y)) == y for every y, here for y = decode(x); encode(decode(x)) == x only for a
// canonical text x: whole groups of four alphabet characters, "=" only as the padding of the last
// group, and the padding bits zero.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_require.h"
#include "probe/mail/text_coder.h"

namespace {

constexpr int kEncode = static_cast<int>(sondel::CoderDirection::Encode);
constexpr int kDecode = static_cast<int>(sondel::CoderDirection::Decode);
constexpr int kBase64 = static_cast<int>(sondel::CoderKind::Base64);
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(unsigned char c) {
    const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
    return p ? static_cast<int>(p - kAlphabet) : -1;
}

bool isCanonical(const uint8_t* x, size_t n) {
    if (n % 4) return false;
    size_t pad = 0;
    while (pad < 2 && pad < n && x[n - 1 - pad] == '=') ++pad;
    for (size_t i = 0; i + pad < n; ++i)
        if (valueOf(x[i]) < 0) return false;
    if (pad == 1) return (valueOf(x[n - 2]) & 3) == 0;
    if (pad == 2) return (valueOf(x[n - 3]) & 15) == 0;
    return true;
}

std::string convert(int direction, const char* bytes, size_t n) {
    sondel::CTextCoder coder(direction, kBase64, nullptr);
    coder.Convert(direction, kBase64, reinterpret_cast<const unsigned char*>(bytes), n);
    FUZZ_REQUIRE(coder.GetResult() != nullptr && coder.GetResultLength() >= 0);
    return std::string(coder.GetResult(), static_cast<size_t>(coder.GetResultLength()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sondel::CTextCoder coder(kDecode, kBase64, nullptr);
    coder.Convert(kDecode, kBase64, data, size);
    const char* result = coder.GetResult();
    FUZZ_REQUIRE(result != nullptr);
    size_t pad = 0;
    while (pad < size && data[size - 1 - pad] == '=') ++pad;
    const size_t full = size / 4 * 3;
    FUZZ_REQUIRE(static_cast<size_t>(coder.GetResultLength()) == (pad < full ? full - pad : 0));
    FUZZ_REQUIRE(std::strlen(result) <= full); // zero-terminated inside its buffer
    const std::string decoded(result, static_cast<size_t>(coder.GetResultLength()));

    // The text form (up to its first NUL) decodes like the same bytes given with their length.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const sondel::CTextCoder byText(kDecode, kBase64, text.c_str());
    FUZZ_REQUIRE(convert(kDecode, text.c_str(), std::strlen(text.c_str())) ==
                 std::string(byText.GetResult(), static_cast<size_t>(byText.GetResultLength())));

    const std::string encoded = convert(kEncode, decoded.data(), decoded.size());
    FUZZ_REQUIRE(encoded.size() % 4 == 0);
    FUZZ_REQUIRE(convert(kDecode, encoded.data(), encoded.size()) == decoded);
    if (isCanonical(data, size)) FUZZ_REQUIRE(encoded == text);
    return 0;
}
