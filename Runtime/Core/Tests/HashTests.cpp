/*
 * Pins the string, Murmur and Spooky hash functions to fixed results, so a change to the mixing,
 * tail handling or seeding is caught even if the new hash is just as good. Inputs cover empty
 * data, unaligned data and lengths that leave a remainder.
 */
#include "Runtime/Core/Utilities/Hash.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// 43 characters, which leaves 3 bytes over after both 4-byte and 8-byte steps, so the tail code of
// both Murmur variants runs.
const char kFox[] = "The quick brown fox jumps over the lazy dog";

// The bytes are i·7 + 3 modulo 256; since 7 is odd, the sequence repeats only after 256 bytes.
std::vector<unsigned char> Pattern(size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}
} // namespace

TEST(Hash, HashCString32)
{
    EXPECT_EQ(HashCString32("Transform"), 0x7AFDFED3u);
    EXPECT_EQ(HashCString32(""), 0x5902879Eu);
    // Characters above 127 mix in sign-extended, so they differ from their zero-extended values.
    EXPECT_NE(HashCString32("\xE9"), HashCString32("\x69"));
}

// Expected values come from the published reference implementations.
TEST(Hash, MurmurHashes)
{
    const size_t length = std::strlen(kFox);
    EXPECT_EQ(MurmurHash2A(kFox, length, 0), 0x53e1b5e5u);
    EXPECT_EQ(MurmurHash2A(kFox, length, 0x9747b28cu), 0xe5809c92u);
    EXPECT_EQ(MurmurHash2A(kFox, 0, 0), 0u);
    EXPECT_EQ(MurmurHash64A(kFox, length, 0), 0x5589ca33042a861bull);
    EXPECT_EQ(MurmurHash64A(kFox, length, 42), 0x91f7f14d8b0732d2ull);
    EXPECT_EQ(MurmurHash64A(kFox, 0, 0), 0ull);

    // Unaligned input reads the same bytes.
    std::vector<char> shifted(length + 1);
    // Starting one byte into the vector's storage gives an odd address, while the expected hashes
    // are those of the aligned text.
    std::memcpy(shifted.data() + 1, kFox, length);
    EXPECT_EQ(MurmurHash2A(shifted.data() + 1, length, 0), 0x53e1b5e5u);
    EXPECT_EQ(MurmurHash64A(shifted.data() + 1, length, 42), 0x91f7f14d8b0732d2ull);
}

TEST(Hash, SpookyHash128ShortAndLongInputs)
{
    struct Case
    {
        const void* data;
        size_t length;
        uint64_t seed1, seed2;
        uint64_t hash1, hash2;
    };
    // 500 bytes are five 96-byte blocks and 20 more, so both the block loop and the remainder are
    // exercised.
    const std::vector<unsigned char> pattern = Pattern(500);
    const Case cases[] = {
        {kFox, std::strlen(kFox), 0, 0, 0x2b12e846aa0693c7ull, 0x1d367e742407341bull}, // short path
        {pattern.data(), 500, 1, 2, 0xa787c4f2856a743aull, 0xfbf7f258bdeaa1deull},     // 96-byte blocks
        {pattern.data(), 0, 0, 0, 0x232706fc6bf50919ull, 0x8b72ee65b4e851c7ull},
    };
    for (const Case& c : cases)
    {
        // The two words are seeds on entry and the hash on return, so each case needs its own
        // copies.
        uint64_t h1 = c.seed1;
        uint64_t h2 = c.seed2;
        SpookyHash128(c.data, c.length, &h1, &h2);
        EXPECT_EQ(h1, c.hash1) << c.length;
        EXPECT_EQ(h2, c.hash2) << c.length;
    }
}
