// text_coder.h - byte coders behind one front object: base64 and the seven-bit packing.
#ifndef SONDEL_TEXT_CODER_H
#define SONDEL_TEXT_CODER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace sondel {

enum class CoderDirection : int { Encode = 0, Decode = 1 };
enum class CoderKind : int { Pack = 0, Base64 = 1 };

// Kind 0: each byte's top six bits become one odd seven-bit byte; the low two bits of a group
// of up to three bytes are collected in one more byte. Encode and Decode allocate the result
// with a terminating zero byte and set its length (bytes before the zero).
class CPackCoder {
public:
    virtual ~CPackCoder() = default;
    virtual void Encode(std::unique_ptr<char[]>& result, int32_t& length, const unsigned char* input,
                        size_t inputLength);
    virtual void Decode(std::unique_ptr<char[]>& result, int32_t& length, const unsigned char* input,
                        size_t inputLength);
};

// Kind 1: base64 with the standard alphabet and "=" padding, as one line.
// Decoding takes every character outside the alphabet, "=" included, as the value 0.
class CBase64Coder : public CPackCoder {
public:
    CBase64Coder();
    void Encode(std::unique_ptr<char[]>& result, int32_t& length, const unsigned char* input,
                size_t inputLength) override;
    void Decode(std::unique_ptr<char[]>& result, int32_t& length, const unsigned char* input,
                size_t inputLength) override;

private:
    char m_alphabet[65];
    std::array<uint8_t, 256> m_reverse{}; // character -> its index in the alphabet, 0 for others
};

// Runs one conversion at construction and keeps its result until it is destroyed.
class CTextCoder {
public:
    // direction 0 encode, 1 decode; kind 0 packing, 1 base64; text may be NULL (empty).
    CTextCoder(int direction, int kind, const char* text);
    virtual ~CTextCoder();
    CTextCoder(const CTextCoder&) = delete;
    CTextCoder& operator=(const CTextCoder&) = delete;

    // Converts length bytes; an unknown kind or direction leaves no result.
    void Convert(int direction, int kind, const unsigned char* bytes, size_t length);
    // The zero-terminated result, or NULL when nothing was produced.
    const char* GetResult() const { return m_pResult.get(); }
    // Bytes of the result before its terminating zero.
    int32_t GetResultLength() const { return m_nResultLength; }

private:
    std::unique_ptr<CPackCoder> m_pCoder;
    std::unique_ptr<char[]> m_pResult;
    int32_t m_nResultLength = 0;
};

} // namespace sondel

#endif
