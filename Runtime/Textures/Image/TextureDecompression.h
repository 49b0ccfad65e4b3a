#pragma once

#include "Runtime/Textures/Image/TextureFormat.h"

#include <cstddef>
#include <cstdint>

// Software decoding of the block-compressed formats the device may lack into
// RGBA32 pixels (R, G, B, A bytes). The destination pitch is in pixels; rows
// is its row count. Nothing is written outside pitch x rows.
//
// Returns false and writes nothing for a format without a decoder (DXT,
// Crunch, ATC, EAC single and dual channel, anything unknown), for a source
// shorter than the blocks the size needs, for negative sizes, and for PVRTC
// sizes that are not powers of two. Any thread may decode.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const void* source,
                                   size_t sourceBytes, int destPitch, int destRows, uint8_t* dest);
// The same; the mip level is not needed by any decoder.
bool DecompressNativeTextureFormatForLevel(TextureFormat format, int width, int height, int mipLevel,
                                           const void* source, size_t sourceBytes, int destPitch, int destRows,
                                           uint8_t* dest);

// The console line telling that a device lacks a format and it is decoded.
void PrintUnsupportedCompressedFormatWarning(TextureFormat format);

// Reports an error of the ASTC codec with the place it was noticed.
void ASTCencInternalError(const char* file, int line);

