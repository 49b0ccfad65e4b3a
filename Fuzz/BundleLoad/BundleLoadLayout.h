#pragma once

#include <cstdint>

// The first input byte steers the load; the archive follows it.
namespace bundle_load_fuzz
{
// Bits 0-2: the compatibility checks to run.
constexpr uint8_t kChecksMask = 0x7;
// A CRC is given, so the CRC pass reads all the data.
constexpr uint8_t kCheckCRC = 0x8;
// Unload keeping the loaded objects (the bundle object is destroyed after).
constexpr uint8_t kKeepObjects = 0x10;
} // namespace bundle_load_fuzz
