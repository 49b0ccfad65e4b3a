#pragma once

// One fuzz input of the archived-block target: a name byte count and the
// folder name, a 16-bit little-endian count and the "e" bytes, then the "s"
// bytes to the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cloud_archive_fuzz
{
struct ArchiveSeed
{
    std::string name;
    std::string events;
    std::string header;
};

inline std::vector<uint8_t> PackArchiveSeed(const ArchiveSeed& seed)
{
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(seed.name.size()));
    bytes.insert(bytes.end(), seed.name.begin(), seed.name.end());
    bytes.push_back(static_cast<uint8_t>(seed.events.size() & 0xFF));
    bytes.push_back(static_cast<uint8_t>(seed.events.size() >> 8));
    bytes.insert(bytes.end(), seed.events.begin(), seed.events.end());
    bytes.insert(bytes.end(), seed.header.begin(), seed.header.end());
    return bytes;
}

// False when the input is too short for its counts.
inline bool UnpackArchiveSeed(const uint8_t* data, size_t size, ArchiveSeed& seed)
{
    if (size < 1)
        return false;
    const size_t nameLength = data[0];
    if (size < 1 + nameLength + 2)
        return false;
    seed.name.assign(reinterpret_cast<const char*>(data + 1), nameLength);
    const size_t at = 1 + nameLength;
    const size_t eventsLength = data[at] | (static_cast<size_t>(data[at + 1]) << 8);
    if (size < at + 2 + eventsLength)
        return false;
    seed.events.assign(reinterpret_cast<const char*>(data + at + 2), eventsLength);
    seed.header.assign(reinterpret_cast<const char*>(data + at + 2 + eventsLength), size - at - 2 - eventsLength);
    return true;
}
} // namespace cloud_archive_fuzz
