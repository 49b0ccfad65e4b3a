#pragma once

#include <cstddef>
#include <cstdint>

// FNV-1a over the characters (each sign-extended from a signed byte), then a
// final avalanche: the engine's hash of C strings.
uint32_t HashCString32(const char* text);

// The published MurmurHash2A (incremental Merkle-Damgard form) and MurmurHash64A.
uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed);
uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed);

// SpookyHash V2, 128-bit: the two seeds go in and the hash comes back in them.
void SpookyHash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2);
