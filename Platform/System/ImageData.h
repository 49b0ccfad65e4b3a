#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sys
{
// A picture decoded from encoded bytes: its size in points (one point per
// pixel here) and its pixels, four bytes each (RGBA), rows top to bottom.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    std::string rgba;
};

// Decodes PNG or JPEG bytes; null for anything else or for damaged data.
std::shared_ptr<DecodedImage> ImageWithData(const std::string& bytes);
// The PNG encoding of the picture; empty when it cannot be encoded.
std::string ImagePNGRepresentation(const DecodedImage& image);
} // namespace sys
