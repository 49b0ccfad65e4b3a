/*
 * Feeds the whole buffer to nettle's SHA-1 in one update and spells the 20 digest bytes as hex
 * text.
 */
#include "Runtime/Core/Utilities/SHA1.h"

#include "Runtime/Core/Strings/Hex.h"

#include <nettle/sha1.h>

std::string SHA1HexDigest(const void* data, size_t length)
{
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, length, static_cast<const uint8_t*>(data));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
    return BytesToHexString(digest, SHA1_DIGEST_SIZE);
}
