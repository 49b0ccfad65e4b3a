/*
 * Checks the conversions between bytes and lowercase hex text. Hash128 text follows the bytes in
 * memory order, whereas UUID text prints each 32-bit word from its highest digit.
 */
#include "Runtime/Core/Strings/Hex.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(Hex, BytesAndText)
{
    uint8_t bytes[2] = {};
    // The count is in output bytes, so 2 consumes four characters; both letter cases are accepted.
    HexToBytes("0aFF", 2, bytes);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(BytesToHexString(bytes, 2), "0aff");
    EXPECT_EQ(BytesToHexString(bytes, 0), "");

    const uint8_t all[] = {0x00, 0x01, 0x7F, 0x80, 0xAB, 0xFE};
    // Exactly two characters per byte with no terminator, hence the explicit length when the
    // string is built.
    char text[12];
    BytesToHex(all, sizeof(all), text);
    EXPECT_EQ(std::string(text, 12), "00017f80abfe");
    uint8_t back[sizeof(all)];
    HexToBytes(text, sizeof(all), back);
    EXPECT_EQ(std::memcmp(back, all, sizeof(all)), 0);
}

TEST(Hex, Hash128Texts)
{
    // Each word is written lowest byte first, so 1 becomes 01000000.
    EXPECT_EQ(Hash128WordsToString(1, 2, 3, 4), "01000000020000000300000004000000");
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = static_cast<uint8_t>(0xF0 + i);
    EXPECT_EQ(Hash128ToString(hash), "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    Hash128Clear(hash);
    EXPECT_EQ(Hash128ToString(hash), std::string(32, '0'));
}

TEST(Hex, UUIDTextReadsLittleEndianWords)
{
    const uint8_t uuid[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                              0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0xA0};
    // Bytes 01 02 03 04 form the little-endian word 0x04030201 and print as 04030201, reversed
    // within each group of four.
    EXPECT_EQ(UUIDToString(uuid), "04030201080706050c0b0a09a00f0e0d");
    const uint32_t words[4] = {0xDEADBEEF, 0, 1, 0x80000000};
    char text[32];
    UUIDToHex(words, text);
    EXPECT_EQ(std::string(text, 32), "deadbeef000000000000000180000000");
}

TEST(Hex, NewUUIDIsFreshEachTime)
{
    uint8_t a[16];
    uint8_t b[16];
    NewUUID(a);
    NewUUID(b);
    EXPECT_NE(std::memcmp(a, b, 16), 0);
    EXPECT_EQ(UUIDToString(a).size(), 32u);
}
