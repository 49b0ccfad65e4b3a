/*
 * Computes the SHA-1 digest of a memory range and returns it as 40 lowercase hex characters. Whole
 * 64-byte blocks are hashed straight from the caller's memory; the remainder is padded in a local
 * buffer and goes through the same block function. The five-word state carries over from block to
 * block, so blocks must be fed in order.
 */
#include "Runtime/Player/SHA1.h"

#include <cstdint>
#include <cstring>

namespace
{
uint32_t Sha1RotateLeft(uint32_t value, int bits)
{
    // Needs bits from 1 to 31: with 0 the right shift would be by 32, which is undefined.
    return (value << bits) | (value >> (32 - bits));
}

void Sha1Block(uint32_t state[5], const uint8_t block[64])
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(block[i * 4]) << 24) | (uint32_t(block[i * 4 + 1]) << 16) | (uint32_t(block[i * 4 + 2]) << 8) |
               uint32_t(block[i * 4 + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = Sha1RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i)
    {
        uint32_t f, k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t t = Sha1RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Sha1RotateLeft(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}
} // namespace

std::string SHA1HexDigest(const void* data, size_t length)
{
    uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    for (; length - done >= 64; done += 64)
        Sha1Block(state, bytes + done);

    // The tail, the 0x80 marker and the bit length fill one or two blocks.
    uint8_t tail[128] = {};
    const size_t rest = length - done;
    // Empty input may come with a null pointer, which memcpy must not get even for zero bytes.
    if (rest != 0)
        std::memcpy(tail, bytes + done, rest);
    tail[rest] = 0x80;
    // The marker takes 1 byte and the length 8, so up to 55 left-over bytes fit one block; 56 need
    // two.
    const size_t tailLength = rest < 56 ? 64 : 128;
    const uint64_t bitLength = static_cast<uint64_t>(length) * 8;
    // Big-endian, ending at the last byte: 3 input bytes give 24 bits, so tail[63] becomes 0x18.
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 1 - i] = static_cast<uint8_t>(bitLength >> (i * 8));
    for (size_t offset = 0; offset < tailLength; offset += 64)
        Sha1Block(state, tail + offset);

    static const char kDigits[] = "0123456789abcdef";
    std::string text(40, '0');
    for (int i = 0; i < 20; ++i)
    {
        const uint8_t byte = static_cast<uint8_t>(state[i / 4] >> (24 - (i % 4) * 8));
        text[i * 2] = kDigits[byte >> 4];
        text[i * 2 + 1] = kDigits[byte & 15];
    }
    return text;
}
