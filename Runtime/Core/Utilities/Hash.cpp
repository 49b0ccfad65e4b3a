/*
 * Hashes byte ranges and zero-terminated strings into 32, 64 or 128 bits, keeping no state between
 * calls. The Murmur functions fold whole words into one running hash, then a packed tail, then a
 * finishing shuffle. The 128-bit function takes its two seeds through pointers and overwrites them
 * with the result; it sends short input to a four-lane routine and keeps twelve lanes for the
 * rest. Words are loaded in the machine's own byte order, so equal input gives equal hashes only
 * between machines of the same endianness.
 */
#include "Runtime/Core/Utilities/Hash.h"

#include <cstring>

namespace
{
// Copying through memcpy permits any alignment of p, which the tail loads and arbitrary input
// pointers need; a cast and dereference would not.
inline uint32_t Load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline uint64_t Load64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// k must lie in 1 to 63: with 0 the right shift would be by 64, which is undefined.
inline uint64_t Rot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

constexpr uint32_t kMurmurM = 0x5bd1e995u;
constexpr int kMurmurR = 24;

// The word k is scrambled by itself before it touches h, and h is multiplied before the xor, so
// swapping two words changes the result. All products wrap modulo 2^32.
inline void MurmurMix(uint32_t& h, uint32_t k)
{
    k *= kMurmurM;
    k ^= k >> kMurmurR;
    k *= kMurmurM;
    h *= kMurmurM;
    h ^= k;
}

// SpookyHash V2.
constexpr size_t kSpookyNumVars = 12;
constexpr size_t kSpookyBlockSize = kSpookyNumVars * 8;
// 192 bytes: input shorter than this takes the SpookyShort path in SpookyHash128.
constexpr size_t kSpookyBufferSize = 2 * kSpookyBlockSize;
constexpr uint64_t kSpookyConst = 0xdeadbeefdeadbeefULL;

// clang-format off: the published rounds, one line each.
inline void SpookyShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    // Each step is a rotation, an addition or a xor that can be undone, so a round loses none of
    // the 256 bits of state. The order and the rotation counts define the hash value; altering one
    // changes the results.
    h2 = Rot64(h2, 50);
    h2 += h3;
    h0 ^= h2;
    h3 = Rot64(h3, 52);
    h3 += h0;
    h1 ^= h3;
    h0 = Rot64(h0, 30);
    h0 += h1;
    h2 ^= h0;
    h1 = Rot64(h1, 41);
    h1 += h2;
    h3 ^= h1;
    h2 = Rot64(h2, 54);
    h2 += h3;
    h0 ^= h2;
    h3 = Rot64(h3, 48);
    h3 += h0;
    h1 ^= h3;
    h0 = Rot64(h0, 38);
    h0 += h1;
    h2 ^= h0;
    h1 = Rot64(h1, 37);
    h1 += h2;
    h3 ^= h1;
    h2 = Rot64(h2, 62);
    h2 += h3;
    h0 ^= h2;
    h3 = Rot64(h3, 34);
    h3 += h0;
    h1 ^= h3;
    h0 = Rot64(h0, 5);
    h0 += h1;
    h2 ^= h0;
    h1 = Rot64(h1, 36);
    h1 += h2;
    h3 ^= h1;
}

// Runs once after the last input has been added. The caller keeps only h0 and h1, which the
// closing steps update last.
inline void SpookyShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2;
    h2 = Rot64(h2, 15);
    h3 += h2;
    h0 ^= h3;
    h3 = Rot64(h3, 52);
    h0 += h3;
    h1 ^= h0;
    h0 = Rot64(h0, 26);
    h1 += h0;
    h2 ^= h1;
    h1 = Rot64(h1, 51);
    h2 += h1;
    h3 ^= h2;
    h2 = Rot64(h2, 28);
    h3 += h2;
    h0 ^= h3;
    h3 = Rot64(h3, 9);
    h0 += h3;
    h1 ^= h0;
    h0 = Rot64(h0, 47);
    h1 += h0;
    h2 ^= h1;
    h1 = Rot64(h1, 54);
    h2 += h1;
    h3 ^= h2;
    h2 = Rot64(h2, 32);
    h3 += h2;
    h0 ^= h3;
    h3 = Rot64(h3, 25);
    h0 += h3;
    h1 ^= h0;
    h0 = Rot64(h0, 63);
    h1 += h0;
}

// Absorbs one 96-byte block. Group i of five statements adds data[i] to s[i] and then stirs lanes
// i+2, i+11 and i, with indices wrapping at 12: group 11 changes s[1], s[10] and s[11].
inline void SpookyMix(const uint64_t* data, uint64_t (&s)[kSpookyNumVars])
{
    s[0] += data[0];
    s[2] ^= s[10];
    s[11] ^= s[0];
    s[0] = Rot64(s[0], 11);
    s[11] += s[1];
    s[1] += data[1];
    s[3] ^= s[11];
    s[0] ^= s[1];
    s[1] = Rot64(s[1], 32);
    s[0] += s[2];
    s[2] += data[2];
    s[4] ^= s[0];
    s[1] ^= s[2];
    s[2] = Rot64(s[2], 43);
    s[1] += s[3];
    s[3] += data[3];
    s[5] ^= s[1];
    s[2] ^= s[3];
    s[3] = Rot64(s[3], 31);
    s[2] += s[4];
    s[4] += data[4];
    s[6] ^= s[2];
    s[3] ^= s[4];
    s[4] = Rot64(s[4], 17);
    s[3] += s[5];
    s[5] += data[5];
    s[7] ^= s[3];
    s[4] ^= s[5];
    s[5] = Rot64(s[5], 28);
    s[4] += s[6];
    s[6] += data[6];
    s[8] ^= s[4];
    s[5] ^= s[6];
    s[6] = Rot64(s[6], 39);
    s[5] += s[7];
    s[7] += data[7];
    s[9] ^= s[5];
    s[6] ^= s[7];
    s[7] = Rot64(s[7], 57);
    s[6] += s[8];
    s[8] += data[8];
    s[10] ^= s[6];
    s[7] ^= s[8];
    s[8] = Rot64(s[8], 55);
    s[7] += s[9];
    s[9] += data[9];
    s[11] ^= s[7];
    s[8] ^= s[9];
    s[9] = Rot64(s[9], 54);
    s[8] += s[10];
    s[10] += data[10];
    s[0] ^= s[8];
    s[9] ^= s[10];
    s[10] = Rot64(s[10], 22);
    s[9] += s[11];
    s[11] += data[11];
    s[1] ^= s[9];
    s[10] ^= s[11];
    s[11] = Rot64(s[11], 46);
    s[10] += s[0];
}

// One pass of stirring without input, in the same wrapping pattern; SpookyHash128 runs three
// passes so that differences in any lane can reach h[0] and h[1].
inline void SpookyEndPartial(uint64_t (&h)[kSpookyNumVars])
{
    h[11] += h[1];
    h[2] ^= h[11];
    h[1] = Rot64(h[1], 44);
    h[0] += h[2];
    h[3] ^= h[0];
    h[2] = Rot64(h[2], 15);
    h[1] += h[3];
    h[4] ^= h[1];
    h[3] = Rot64(h[3], 34);
    h[2] += h[4];
    h[5] ^= h[2];
    h[4] = Rot64(h[4], 21);
    h[3] += h[5];
    h[6] ^= h[3];
    h[5] = Rot64(h[5], 38);
    h[4] += h[6];
    h[7] ^= h[4];
    h[6] = Rot64(h[6], 33);
    h[5] += h[7];
    h[8] ^= h[5];
    h[7] = Rot64(h[7], 10);
    h[6] += h[8];
    h[9] ^= h[6];
    h[8] = Rot64(h[8], 13);
    h[7] += h[9];
    h[10] ^= h[7];
    h[9] = Rot64(h[9], 38);
    h[8] += h[10];
    h[11] ^= h[8];
    h[10] = Rot64(h[10], 53);
    h[9] += h[11];
    h[0] ^= h[9];
    h[11] = Rot64(h[11], 42);
    h[10] += h[0];
    h[1] ^= h[10];
    h[0] = Rot64(h[0], 54);
}

// clang-format on

void SpookyShort(const unsigned char* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kSpookyConst;
    uint64_t d = kSpookyConst;
    const unsigned char* p = message;

    // Example: 50 bytes give one 32-byte step and a remainder of 18; the 16-byte step below takes
    // 16 of those, leaving 2 for the switch.
    if (length > 15)
    {
        const unsigned char* end = message + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            SpookyShortMix(a, b, c, d);
            // The second half enters after the mix; the next SpookyShortMix or the final
            // SpookyShortEnd stirs it.
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            SpookyShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0-15 bytes, and the length.
    d += static_cast<uint64_t>(length) << 56;
    // The remainder is now 0 to 15. Tail bytes fill at most bits 0 to 55 of the value added to d,
    // so they don't overlap the length in the top byte; that length fits because the caller passes
    // fewer than 192 bytes.
    switch (remainder)
    {
    case 15:
        d += static_cast<uint64_t>(p[14]) << 48;
        [[fallthrough]];
    case 14:
        d += static_cast<uint64_t>(p[13]) << 40;
        [[fallthrough]];
    case 13:
        d += static_cast<uint64_t>(p[12]) << 32;
        [[fallthrough]];
    case 12:
        // Bytes 8 to 11 are loaded as one word and bytes 0 to 7 as another, so this case ends here
        // instead of falling through and adding them twice.
        d += Load32(p + 8);
        c += Load64(p);
        break;
    case 11:
        d += static_cast<uint64_t>(p[10]) << 16;
        [[fallthrough]];
    case 10:
        d += static_cast<uint64_t>(p[9]) << 8;
        [[fallthrough]];
    case 9:
        d += static_cast<uint64_t>(p[8]);
        [[fallthrough]];
    case 8:
        c += Load64(p);
        break;
    case 7:
        c += static_cast<uint64_t>(p[6]) << 48;
        [[fallthrough]];
    case 6:
        c += static_cast<uint64_t>(p[5]) << 40;
        [[fallthrough]];
    case 5:
        c += static_cast<uint64_t>(p[4]) << 32;
        [[fallthrough]];
    case 4:
        c += Load32(p);
        break;
    case 3:
        c += static_cast<uint64_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        c += static_cast<uint64_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        c += static_cast<uint64_t>(p[0]);
        break;
    case 0:
        c += kSpookyConst;
        d += kSpookyConst;
        break;
    }
    SpookyShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}
} // namespace

// An FNV-1a loop with extra final mixing. The text must be non-null and zero-terminated.
uint32_t HashCString32(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // Sign extension makes bytes from 0x80 up flip the high 24 bits too: 0xE9 enters as
        // 0xFFFFFFE9. The signed char cast keeps this the same where plain char is unsigned.
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        h = (h ^ c) * 0x01000193u;
    }
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}

uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Saved before the loop consumes length, and reduced to its low 32 bits.
    const uint32_t totalLength = static_cast<uint32_t>(length);
    uint32_t h = seed;
    while (length >= 4)
    {
        MurmurMix(h, Load32(p));
        p += 4;
        length -= 4;
    }
    uint32_t tail = 0;
    switch (length)
    {
    case 3:
        tail ^= static_cast<uint32_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        tail ^= static_cast<uint32_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        tail ^= p[0];
        break;
    default:
        break;
    }
    // Mixed even when no bytes remain, as a zero word. The length that follows separates inputs
    // with equal tails, such as one byte 'a' and 'a' followed by a zero byte.
    MurmurMix(h, tail);
    MurmurMix(h, totalLength);
    h ^= h >> 13;
    h *= kMurmurM;
    h ^= h >> 15;
    return h;
}

uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed)
{
    constexpr uint64_t m = 0xc6a4a7935bd1e995ULL;
    constexpr int r = 47;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Here the length enters at the start, together with the seed, not at the end as in
    // MurmurHash2A.
    uint64_t h = seed ^ (static_cast<uint64_t>(length) * m);
    const unsigned char* end = p + (length / 8) * 8;
    for (; p != end; p += 8)
    {
        uint64_t k = Load64(p);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    // With 11 bytes, one word is consumed above and three bytes land in bits 0 to 23. Each nonzero
    // case falls through to the multiplication in case 1; a multiple of 8 skips it.
    switch (length & 7)
    {
    case 7:
        h ^= static_cast<uint64_t>(p[6]) << 48;
        [[fallthrough]];
    case 6:
        h ^= static_cast<uint64_t>(p[5]) << 40;
        [[fallthrough]];
    case 5:
        h ^= static_cast<uint64_t>(p[4]) << 32;
        [[fallthrough]];
    case 4:
        h ^= static_cast<uint64_t>(p[3]) << 24;
        [[fallthrough]];
    case 3:
        h ^= static_cast<uint64_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= static_cast<uint64_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= static_cast<uint64_t>(p[0]);
        h *= m;
        break;
    default:
        break;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

void SpookyHash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2)
{
    const unsigned char* message = static_cast<const unsigned char*>(data);
    if (length < kSpookyBufferSize)
    {
        SpookyShort(message, length, seed1, seed2);
        return;
    }

    uint64_t h[kSpookyNumVars];
    h[0] = h[3] = h[6] = h[9] = *seed1;
    h[1] = h[4] = h[7] = h[10] = *seed2;
    h[2] = h[5] = h[8] = h[11] = kSpookyConst;

    uint64_t block[kSpookyNumVars];
    const size_t wholeBlocks = length / kSpookyBlockSize;
    const unsigned char* p = message;
    for (size_t i = 0; i < wholeBlocks; ++i, p += kSpookyBlockSize)
    {
        // The copy gives SpookyMix aligned words whatever the alignment of the input.
        std::memcpy(block, p, kSpookyBlockSize);
        SpookyMix(block, h);
    }

    // The last partial block, zero-padded, with its length in the final byte.
    const size_t remainder = length - wholeBlocks * kSpookyBlockSize;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(block);
    // The remainder is 0 to 95, so the last byte is free for the count. For 200 bytes, two blocks
    // are mixed, 8 bytes are copied, bytes 8 to 94 stay zero and byte 95 holds 8. Without the
    // clearing, bytes of the previous block would enter the hash.
    std::memcpy(bytes, p, remainder);
    std::memset(bytes + remainder, 0, kSpookyBlockSize - remainder);
    bytes[kSpookyBlockSize - 1] = static_cast<unsigned char>(remainder);

    // The padded block is only added to the lanes, without SpookyMix; the three passes below do
    // its mixing.
    for (size_t i = 0; i < kSpookyNumVars; ++i)
        h[i] += block[i];
    SpookyEndPartial(h);
    SpookyEndPartial(h);
    SpookyEndPartial(h);
    *seed1 = h[0];
    *seed2 = h[1];
}
