#pragma once

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Textures/Image/Image.h"

#include <cstddef>
#include <cstdint>

// Fills mip levels 1... of a chain whose level 0 is filled; levels follow
// one another, each width x height x depth pixels. Volume levels average
// pairs of bilinearly reduced slices.
void CreateMipMapChain(uint8_t* data, int width, int height, int depth, TextureFormat format);

// Copies the blocks of a compressed image into another block grid: as many
// block rows and blocks per row as both have. With zeroPad the rest of the
// destination's grid is zeroed.
void CopyCompressedImageBlocks(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                               uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroPad);

// The bytes CopyCompressedImageBlocks addresses in an image of these sides:
// its whole block grid. A format whose levels are not stored as that grid
// (PVRTC) has levels of other sizes, and cannot be copied so.
size_t CompressedImageBlocksSize(TextureFormat format, int width, int height);

// Replicates the last valid column and row over the rest of the image.
void ExtendImageEdges(const ImageReference& image, int validWidth, int validHeight);

// Rebuilds x, y and z of a normal map stored with x in alpha and y in green
// (four bytes a pixel).
void ConvertDXT5nmToNormalMap(const ImageReference& image);

// The shader constants that decode a texture of the usage mode.
Vector4f GetTextureDecodeValues(int usageMode, bool linearColorSpace);
Vector4f GetTextureDecodeValuesForIntensity(int usageMode, bool linearColorSpace, float intensity);
