#pragma once

#include <cstddef>
#include <string>

// The SHA-1 digest of the bytes as 40 lower-case hex digits.
std::string SHA1HexDigest(const void* data, size_t length);
