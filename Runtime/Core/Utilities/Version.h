#pragma once

#include <cstdint>

// An engine version: major.minor.revision, release type letter, release number.
// Release types: 0 'a', 1 'b', 2 'f', 3 'p', 4 'x'.
struct Version
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    int32_t releaseType = 0;
    int32_t releaseNumber = 0;
};

// Parses text such as "5.4.1f1". Malformed text is logged ("Invalid version
// provided - ...") and gives the fields read so far, the rest 0.
void ParseVersion(Version& version, const char* text);
// Compares the five fields in order, as signed integers.
bool VersionLess(const Version& a, const Version& b);
