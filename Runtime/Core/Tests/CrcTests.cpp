/*
 * The CRC-32 routines are checked against known values and against the system's zlib. A checksum
 * runs through begin, any number of updates and finish, with the running state passed by value.
 * The zlib comparison is skipped where the library cannot be loaded.
 */
#include "Runtime/Core/Utilities/Crc32.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
uint32_t Crc(const void* data, size_t size)
{
    return CrcFinish(CrcUpdate(CrcBegin(), data, size));
}

// zlib's crc32, loaded from the system library as the reference.
using ZlibCrc32 = unsigned long (*)(unsigned long crc, const unsigned char* data, unsigned int length);
// The handle is left open on purpose of use: closing it could unload the code that the returned
// pointer refers to. Null means that the library or the symbol was not found.
ZlibCrc32 LoadZlibCrc32()
{
    void* zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    return zlib ? reinterpret_cast<ZlibCrc32>(dlsym(zlib, "crc32")) : nullptr;
}
} // namespace

TEST(Crc32, KnownValues)
{
    EXPECT_EQ(Crc("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc("", 0), 0u);
    // An update of zero bytes returns the state as it came in and accepts a null pointer.
    EXPECT_EQ(CrcUpdate(0x12345678u, nullptr, 0), 0x12345678u);
    EXPECT_EQ(CRC32Finish(CRC32Update(CRC32Begin(), "123456789", 9)), 0xCBF43926u);

    // Updating over pieces gives the CRC of the whole.
    uint32_t crc = CrcBegin();
    crc = CrcUpdate(crc, "1234", 4);
    crc = CrcUpdate(crc, "56789", 5);
    EXPECT_EQ(CrcFinish(crc), 0xCBF43926u);
}

TEST(Crc32, MatchesZlib)
{
    const ZlibCrc32 zlibCrc32 = LoadZlibCrc32();
    if (zlibCrc32 == nullptr)
        GTEST_SKIP() << "libz.so.1 not found";
    // The fixed seed gives the same bytes on each run, so a mismatch can be reproduced.
    std::mt19937 random(12345);
    std::vector<unsigned char> data(70000);
    for (unsigned char& byte : data)
        byte = static_cast<unsigned char>(random());
    for (size_t size : {1u, 3u, 255u, 4096u, 70000u})
        EXPECT_EQ(Crc(data.data(), size), zlibCrc32(0, data.data(), static_cast<unsigned>(size))) << size;
}
