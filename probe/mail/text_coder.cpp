// text_coder.cpp - base64 (RFC 4648) and the seven-bit packing, both directions.
#include "probe/mail/text_coder.h"

#include <cstring>

namespace sondel {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The alphabet has 64 characters plus the terminating zero.
static_assert(sizeof kBase64Alphabet == 65);

// The buffer is value-initialised, so the byte after the output is already zero.
std::unique_ptr<char[]> zeroed(size_t bytes) { return std::unique_ptr<char[]>(new char[bytes]()); }

// One main byte of the packing: the top six bits in bits 6..1, bit 0 set.
char packMain(unsigned char d) { return static_cast<char>(((d >> 2) << 1) | 1); }

// A packed main byte m and its two low bits taken from collector x at bit position shift.
char unpack(unsigned char m, unsigned char x, int shift) {
    // For example, m = 33 and x = 33 with shift 5 give (16 << 2) | 1 = 65.
    return static_cast<char>(((m >> 1) << 2) | ((x >> shift) & 3));
}

} // namespace

void CPackCoder::Encode(std::unique_ptr<char[]>& result, int32_t& length, const unsigned char* in, size_t n) {
    const size_t full = n / 3;
    const size_t rest = n % 3;
    // Each full group of 3 bytes becomes 4 bytes, and a tail of r bytes becomes r main bytes plus
    // one collector. For n = 5 this gives 4 + 3 = 7.
    const size_t outLen = full * 4 + (rest ? rest + 1 : 0);
    result = zeroed(outLen + 1);
    char* out = result.get();
    size_t o = 0;
    for (size_t g = 0; g < full; ++g) {
        const unsigned char* d = in + g * 3;
        out[o++] = packMain(d[0]);
        out[o++] = packMain(d[1]);
        out[o++] = packMain(d[2]);
        // The collector holds d[0]'s low bits at 6..5, d[1]'s at 4..3 and d[2]'s at 2..1, with bit
        // 0 set. Every output byte is therefore odd and below 128.
        out[o++] = static_cast<char>(((d[0] & 3) << 5) | ((d[1] & 3) << 3) | ((d[2] & 3) << 1) | 1);
    }
    if (rest) {
        const unsigned char* d = in + full * 3;
        // A single byte 65 encodes as 33 then collector (1 << 5) | 1 = 33.
        unsigned char x = static_cast<unsigned char>(((d[0] & 3) << 5) | 1);
        out[o++] = packMain(d[0]);
        if (rest == 2) {
            out[o++] = packMain(d[1]);
            x = static_cast<unsigned char>(x | ((d[1] & 3) << 3));
        }
        out[o++] = static_cast<char>(x);
    }
    length = static_cast<int32_t>(o);
}

void CPackCoder::Decode(std::unique_ptr<char[]>& result, int32_t& length, const unsigned char* in, size_t n) {
    const size_t full = n / 4;
    const size_t rest = n % 4; // 1 is ignored, 2 and 3 carry one or two bytes
    // A tail of 2 or 3 bytes is main bytes plus a collector, so it decodes to rest - 1 bytes.
    const size_t tailBytes = rest >= 2 ? rest - 1 : 0;
    const size_t outLen = full * 3 + tailBytes;
    result = zeroed(outLen + 1);
    char* out = result.get();
    size_t o = 0;
    for (size_t g = 0; g < full; ++g) {
        const unsigned char* m = in + g * 4;
        out[o++] = unpack(m[0], m[3], 5);
        out[o++] = unpack(m[1], m[3], 3);
        out[o++] = unpack(m[2], m[3], 1);
    }
    if (tailBytes) {
        const unsigned char* m = in + full * 4;
        // The collector follows the tail's main bytes, at index tailBytes.
        const unsigned char x = m[tailBytes];
        out[o++] = unpack(m[0], x, 5);
        if (tailBytes == 2) out[o++] = unpack(m[1], x, 3);
    }
    length = static_cast<int32_t>(o);
}

CBase64Coder::CBase64Coder() {
    std::memcpy(m_alphabet, kBase64Alphabet, sizeof m_alphabet);
    // Characters outside the alphabet keep the 0 they got from m_reverse's initializer.
    for (uint8_t i = 0; i < 64; ++i) m_reverse[static_cast<unsigned char>(m_alphabet[i])] = i;
}

void CBase64Coder::Encode(std::unique_ptr<char[]>& result, int32_t& length, const unsigned char* in, size_t n) {
    // A partial group always takes 4 characters with padding. For n = 2 that is 4.
    const size_t outLen = (n / 3) * 4 + (n % 3 ? 4 : 0);
    result = zeroed(outLen + 1);
    char* out = result.get();
    size_t o = 0;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        out[o++] = m_alphabet[(v >> 18) & 63];
        out[o++] = m_alphabet[(v >> 12) & 63];
        out[o++] = m_alphabet[(v >> 6) & 63];
        out[o++] = m_alphabet[v & 63];
    }
    if (const size_t rest = n - i) {
        const uint32_t v = (uint32_t{in[i]} << 16) | (rest == 2 ? uint32_t{in[i + 1]} << 8 : 0);
        out[o++] = m_alphabet[(v >> 18) & 63];
        out[o++] = m_alphabet[(v >> 12) & 63];
        // For "Ma", v is 77 << 16 | 97 << 8, which yields "TWE=".
        out[o++] = rest == 2 ? m_alphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    length = static_cast<int32_t>(o);
}

void CBase64Coder::Decode(std::unique_ptr<char[]>& result, int32_t& length, const unsigned char* in, size_t n) {
    const size_t groups = n / 4;
    // Characters beyond the last full group of 4 are not decoded.
    result = zeroed(groups * 3 + 1);
    char* out = result.get();
    for (size_t g = 0; g < groups; ++g) {
        const unsigned char* c = in + g * 4;
        const uint32_t v = (uint32_t{m_reverse[c[0]]} << 18) | (uint32_t{m_reverse[c[1]]} << 12) |
                           (uint32_t{m_reverse[c[2]]} << 6) | m_reverse[c[3]];
        out[g * 3] = static_cast<char>((v >> 16) & 0xFF);
        out[g * 3 + 1] = static_cast<char>((v >> 8) & 0xFF);
        out[g * 3 + 2] = static_cast<char>(v & 0xFF);
    }
    size_t pad = 0;
    while (pad < n && in[n - 1 - pad] == '=') ++pad;
    const size_t full = groups * 3;
    // For "TWE=", full = 3 and pad = 1, so the length is 2.
    length = static_cast<int32_t>(pad < full ? full - pad : 0);
}

CTextCoder::CTextCoder(int direction, int kind, const char* text) {
    // A null text is converted as empty input of length 0.
    Convert(direction, kind, reinterpret_cast<const unsigned char*>(text ? text : ""), text ? std::strlen(text) : 0);
}

CTextCoder::~CTextCoder() {
    m_pResult.reset();
    m_nResultLength = 0;
    m_pCoder.reset();
}

void CTextCoder::Convert(int direction, int kind, const unsigned char* bytes, size_t length) {
    m_pResult.reset();
    m_nResultLength = 0;
    // Each Convert builds a fresh coder and drops both the previous coder and the previous result.
    if (kind == static_cast<int>(CoderKind::Pack))
        m_pCoder.reset(new CPackCoder);
    else if (kind == static_cast<int>(CoderKind::Base64))
        m_pCoder.reset(new CBase64Coder);
    else
        m_pCoder.reset();
    // An unknown kind leaves GetResult null and the length 0. An unknown direction keeps the coder
    // but produces no result.
    if (!m_pCoder) return;
    if (direction == static_cast<int>(CoderDirection::Encode))
        m_pCoder->Encode(m_pResult, m_nResultLength, bytes, length);
    else if (direction == static_cast<int>(CoderDirection::Decode))
        m_pCoder->Decode(m_pResult, m_nResultLength, bytes, length);
}

} // namespace sondel
