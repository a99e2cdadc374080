// text_coder_test.cpp - base64 and the seven-bit packing, both ways, on known and random inputs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "probe/mail/text_coder.h"

using sondel::CTextCoder;

namespace {

// Direction and kind values for CTextCoder, as used by these tests.
constexpr int kEncode = 0;
constexpr int kDecode = 1;
constexpr int kPack = 0;
constexpr int kBase64 = 1;

std::string convert(int direction, int kind, const std::string& in) {
    CTextCoder c(kEncode, kPack, "");
    c.Convert(direction, kind, reinterpret_cast<const unsigned char*>(in.data()), in.size());
    if (!c.GetResult()) return "<none>";
    return std::string(c.GetResult(), static_cast<size_t>(c.GetResultLength()));
}

struct Vector {
    const char* plain;
    const char* coded;
};

// RFC 4648, section 10.
constexpr Vector kRfc4648[] = {
    {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

// The constructor converts at once, and its result reads as a NUL-terminated string; every encoded
// length is a multiple of 4.
TEST(Base64Coder, EncodesAndDecodesTheStandardVectors) {
    for (const Vector& v : kRfc4648) {
        SCOPED_TRACE(v.plain);
        EXPECT_EQ(convert(kEncode, kBase64, v.plain), v.coded);
        EXPECT_EQ(convert(kDecode, kBase64, v.coded), v.plain);
        CTextCoder front(kEncode, kBase64, v.plain);
        ASSERT_NE(front.GetResult(), nullptr);
        EXPECT_STREQ(front.GetResult(), v.coded);
        EXPECT_EQ(front.GetResultLength() % 4, 0);
        CTextCoder back(kDecode, kBase64, v.coded);
        ASSERT_NE(back.GetResult(), nullptr);
        EXPECT_STREQ(back.GetResult(), v.plain); // standard padding: the text ends at its length
    }
}

TEST(Base64Coder, DecodesOddInputWithinBounds) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"Zm9", ""},                               // no complete group
        {"=", ""},                                 // padding only, shorter than a group
        {"====", ""},                              // a group of padding
        {"========", ""},                          // more padding than bytes
        {"Zm9v====", "fo"},                        // every trailing "=" takes one byte off
        {"Zm9vY", "foo"},                          // a character after the last group is ignored
        {"Z*9v", std::string("\x64\x0f\x6f", 3)},  // '*' counts as 0
        {"Zm\r\n", std::string("\x66\x60\x00", 3)},  // line breaks count as characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(convert(kDecode, kBase64, c.in), c.out);
    }
}

// Three input bytes become four output characters, one becomes two and two become three; when
// decoding, a lone trailing character adds nothing ("11171" gives the same "abc" as "1117").
TEST(PackCoder, PacksSixBitsIntoOddSevenBitBytes) {
    EXPECT_EQ(convert(kEncode, kPack, "abc"), "1117");
    EXPECT_EQ(convert(kEncode, kPack, "ab"), "111");
    EXPECT_EQ(convert(kEncode, kPack, "a"), "1!");
    EXPECT_EQ(convert(kEncode, kPack, ""), "");
    EXPECT_EQ(convert(kDecode, kPack, "1117"), "abc");
    EXPECT_EQ(convert(kDecode, kPack, "1"), "");  // a single byte left over is ignored
    EXPECT_EQ(convert(kDecode, kPack, "11171"), "abc");
}

TEST(TextCoders, RoundTripRandomBytes) {
    // A fixed seed makes every run test the same 500 inputs.
    std::mt19937 rng(20240601);
    for (int round = 0; round < 500; ++round) {
        // Lengths from 0 to 63, so the empty input and every remainder modulo 3 occur.
        std::string in(rng() % 64, '\0');
        for (char& ch : in) ch = static_cast<char>(rng() & 0xFF);
        const std::string packed = convert(kEncode, kPack, in);
        // Every packed byte must be odd and below 128.
        for (unsigned char b : packed) {
            ASSERT_EQ(b & 1, 1);
            ASSERT_LT(b, 128);
        }
        ASSERT_EQ(convert(kDecode, kPack, packed), in);
        ASSERT_EQ(convert(kDecode, kBase64, convert(kEncode, kBase64, in)), in);
    }
}

// Whatever the bytes, decoding stays within bounds: base64 yields at most 3 bytes per complete
// group of 4, and unpacking yields no more bytes than it reads.
TEST(TextCoders, RandomGarbageDecodesWithoutHarm) {
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        std::string in(rng() % 40, '\0');
        for (char& ch : in) ch = static_cast<char>(rng() & 0xFF);
        const std::string b = convert(kDecode, kBase64, in);
        const std::string p = convert(kDecode, kPack, in);
        ASSERT_LE(b.size(), in.size() / 4 * 3);
        ASSERT_LE(p.size(), in.size());
    }
}

// An unknown direction or kind leaves a null result of length 0, while a null input with a valid
// kind gives an empty string, not a null.
TEST(TextCoder, UnknownKindOrDirectionHasNoResult) {
    const struct {
        int direction;
        int kind;
    } cases[] = {{kEncode, 2}, {2, kBase64}, {-1, kPack}, {kDecode, -1}};
    for (const auto& c : cases) {
        CTextCoder front(c.direction, c.kind, "abc");
        EXPECT_EQ(front.GetResult(), nullptr);
        EXPECT_EQ(front.GetResultLength(), 0);
    }
    CTextCoder none(kEncode, kBase64, nullptr);
    ASSERT_NE(none.GetResult(), nullptr);
    EXPECT_STREQ(none.GetResult(), "");
}

} // namespace
